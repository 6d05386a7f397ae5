// Synthetic images and encoded-block plumbing for the image codec tests and
// the fuzz seed generator.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <jpeglib.h>

#include "foundation/bytes/BufferStream.h"
#include "foundation/bytes/DataStream.h"
#include "foundation/bytes/MemoryIOStream.h"
#include "zmfile/image/ImageBlockHeader.h"
#include "zmfile/image/ImageCompressor.h"
#include "zmfile/image/ImageTrans.h"
#include "zmfile/payloads/CFImageBufferNode.h"

namespace imagetest {

// Smooth gradients (so that JPEG stays close) with a different ramp per channel.
inline std::unique_ptr<CCFImageBufferNode> MakeImage(int32_t width, int32_t height, int32_t bytesPerPixel)
{
    auto node = std::make_unique<CCFImageBufferNode>();
    node->SetDimensions(width, height);
    std::vector<uint8_t> pixels;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const int32_t channels[4] = {20 + x * 200 / width, 20 + y * 200 / height,
                                         60 + (x + y) * 120 / (width + height), 240 - x * 150 / width};
            for (int32_t c = 0; c < bytesPerPixel; ++c)
                pixels.push_back(static_cast<uint8_t>(channels[bytesPerPixel == 2 && c == 1 ? 3 : c]));
        }
    }
    node->AdoptPixels(std::move(pixels), bytesPerPixel);
    return node;
}

inline std::vector<uint8_t> Compress(CCFImageBufferNode& node, int32_t type, float quality)
{
    ImageCompressor compressor;
    compressor.SetQuality(type, quality);
    CMemoryStream memory;
    CDataOutputStream out(memory.GetOutputStream());
    compressor.CompressCFImage(node, out);
    uint8_t* data = nullptr;
    int32_t size = 0;
    memory.GetDataAndSize(data, size);
    return std::vector<uint8_t>(data, data + size);
}

// A whole JPEG file at quality 100 of width x height samples of the input
// colour space (components bytes each, rows from the top), stored in another
// colour space (grey, YCbCr, RGB, CMYK, YCCK, unknown).
inline std::vector<uint8_t> JpegFile(int32_t width, int32_t height, J_COLOR_SPACE input, int components,
                                     J_COLOR_SPACE stored, const std::vector<uint8_t>& samples)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* memory = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &memory, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = components;
    info.in_color_space = input;
    jpeg_set_defaults(&info);
    jpeg_set_colorspace(&info, stored);
    jpeg_set_quality(&info, 100, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<uint8_t> row;
    while (info.next_scanline < info.image_height) {
        const size_t rowBytes = static_cast<size_t>(width) * static_cast<size_t>(components);
        row.assign(samples.begin() + static_cast<std::ptrdiff_t>(info.next_scanline * rowBytes),
                   samples.begin() + static_cast<std::ptrdiff_t>((info.next_scanline + 1) * rowBytes));
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    std::vector<uint8_t> file(memory, memory + size);
    std::free(memory);
    jpeg_destroy_compress(&info);
    return file;
}

// Reads bytes in place through a fixed buffer.
struct BytesReader {
    explicit BytesReader(std::vector<uint8_t> data) : bytes(std::move(data))
    {
        stream.SetData(bytes.data(), static_cast<int32_t>(bytes.size()));
    }
    std::vector<uint8_t> bytes;
    CFixedByteBuffer buffer;
    CByteBufferInputStream stream{&buffer};
    CDataInputStream in{&stream};
};

// Gives the first limit bytes of its data, then raises CIOException.
class CFailingInputStream : public CInputStream {
public:
    CFailingInputStream(std::vector<uint8_t> data, size_t limit) : m_Data(std::move(data)), m_Limit(limit) {}
    int32_t Read(void* buffer, int32_t count) override
    {
        ThrowIOExceptionIf(m_Position >= m_Limit);
        const size_t given = std::min(size_t(count), m_Limit - m_Position);
        std::memcpy(buffer, m_Data.data() + m_Position, given);
        m_Position += given;
        return static_cast<int32_t>(given);
    }
    void Close() override {}
    bool IsOpen() override { return true; }
    CString GetContentType() override { return CString(); }
    CString GetPath() override { return CString(); }

private:
    std::vector<uint8_t> m_Data;
    size_t m_Limit;
    size_t m_Position = 0;
};

inline std::unique_ptr<CCFImageBufferNode> Decompress(const std::vector<uint8_t>& block)
{
    BytesReader reader(block);
    auto node = std::make_unique<CCFImageBufferNode>();
    ImageCompressor().DecompressCFImage(reader.in, *node);
    return node;
}

// The node's pixels expanded to 4 bytes each.
inline std::vector<uint8_t> ExpandPixels(const CCFImageBufferNode& node)
{
    ImagePixelFormat format;
    std::vector<uint8_t> pixels;
    CImageTrans::CFImageToPixels(node, format, pixels);
    return pixels;
}

// The block's index-th little-endian 32-bit word (0 size, 1 tag, 2 version,
// 3 codec, 4..15 the pixel-format record).
inline uint32_t Word(const std::vector<uint8_t>& block, size_t index)
{
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i)
        value |= uint32_t{block.at(index * 4 + i)} << (8 * i);
    return value;
}

inline void SetWord(std::vector<uint8_t>& block, size_t index, uint32_t value)
{
    for (size_t i = 0; i < 4; ++i)
        block.at(index * 4 + i) = static_cast<uint8_t>(value >> (8 * i));
}

// A block of the given codec around codec bytes, with a pixel-format record.
inline std::vector<uint8_t> MakeBlock(int32_t codec, const ImagePixelFormat& format, const std::vector<uint8_t>& body)
{
    CMemoryStream memory;
    CDataOutputStream out(memory.GetOutputStream());
    ImageBlockHeader header;
    header.blockSize = static_cast<uint32_t>(64 + body.size());
    header.codec = codec;
    header.format = format;
    WriteImageHeader(out, header);
    out.WriteExact(body.data(), static_cast<int32_t>(body.size()));
    uint8_t* data = nullptr;
    int32_t size = 0;
    memory.GetDataAndSize(data, size);
    return std::vector<uint8_t>(data, data + size);
}

}  // namespace imagetest
