/*
 * Moves image block headers and whole blocks between streams and memory, field by field, in one
 * order shared by reader and writer. A block read from a stream is rebuilt by parsing its header,
 * writing that back into a new vector and appending the codec bytes uninterpreted.
 */
#include "zmfile/image/ImageBlockHeader.h"

#include "foundation/bytes/BufferStream.h"
#include "foundation/errors/ZVException.h"
#include "zmfile/image/ImageErrors.h"
#include "zmfile/reader/ReadByteBlock.h"

void ReadImageDataHeader(CDataInputStream& in, ImageBlockHeader& header)
{
    // This order must match WriteImageHeader: four 4-byte fields take 16 bytes, which leaves 48 of
    // the 64 to the format record.
    in.Read(header.blockSize).Read(header.tag).Read(header.version).Read(header.codec);
    ReadImageFormatRecord(in, header.format);
}

void WriteImageHeader(CDataOutputStream& out, const ImageBlockHeader& header)
{
    out.Write(header.blockSize).Write(header.tag).Write(header.version).Write(header.codec);
    WriteImageFormatRecord(out, header.format);
}

std::vector<uint8_t> ReadImageDataBlock(CDataInputStream& in, int32_t length)
{
    if (length < kImageBlockHeaderBytes)
        ZV_THROW(kErrorImageBlockTag, "an encoded block shorter than its header");
    ImageBlockHeader header;
    ReadImageDataHeader(in, header);

    // The header goes back in as read, so the block holds exactly the bytes
    // of the stream.
    std::vector<uint8_t> block(static_cast<size_t>(kImageBlockHeaderBytes));
    CFixedByteBuffer buffer;
    CByteBufferOutputStream sink(&buffer);
    // The sink writes into the vector's own storage, so the vector may grow only after the header
    // is written.
    sink.SetData(block.data(), kImageBlockHeaderBytes);
    CDataOutputStream out(&sink);
    WriteImageHeader(out, header);

    AppendByteBlock(in, static_cast<uint32_t>(length - kImageBlockHeaderBytes), block);
    return block;
}

void WriteRawImageDataBlock(CDataOutputStream& out, const ImagePixelFormat& format, const uint8_t* pixels,
                            size_t pixelBytes)
{
    // The cap keeps pitch x height + 64 far inside 32 bits.
    ZV_CHECK(IsImageShapeAllowed(format.pitch, format.height, 1), kErrorGeneric, "raw pixels of an impossible shape");
    // A pitch of 400 and a height of 100 give 40000 bytes and a block size of 40064.
    const int32_t bytes = format.pitch * format.height;
    ZV_CHECK(pixels != nullptr && pixelBytes >= size_t(bytes), kErrorGeneric, "raw pixels shorter than their shape");
    ImageBlockHeader header;
    header.blockSize = uint32_t(bytes + kImageBlockHeaderBytes);
    header.codec = kImageCodecRawPixels;
    header.format = format;
    WriteImageHeader(out, header);
    out.WriteExact(pixels, bytes);
}
