#include "zmfile/image/JPEGDecompressor.h"

#include "foundation/errors/ZVException.h"
#include "zmfile/image/ImageErrors.h"
#include "zmfile/image/ImagePixelFormat.h"
#include "zmfile/image/JpegCodec.h"
#include "zmfile/reader/ReadByteBlock.h"

CDecodedImage JPEGDecompressor::Decompress(const uint8_t* data, size_t size) const
{
    CJpegStreamReader reader(data, size);
    const JpegStreamInfo info = reader.ReadHeader();
    ZV_CHECK(IsImageShapeAllowed(info.width, info.height, 4), kErrorJpegCodec, "a JPEG shape beyond the image cap");
    const bool grey = info.components == 1;

    CDecodedImage image;
    image.width = static_cast<int32_t>(info.width);
    image.height = static_cast<int32_t>(info.height);
    image.pixels.resize(size_t{info.width} * info.height * 4);
    reader.Decode(grey ? 1 : 3, image.pixels.data(), image.pixels.size(), 4, 0);
    for (size_t at = 0; at < image.pixels.size(); at += 4) {
        if (grey)
            image.pixels[at + 1] = image.pixels[at + 2] = image.pixels[at];
        image.pixels[at + 3] = 0xFF;
    }
    return image;
}

CDecodedImage JPEGDecompressor::Decompress(CDataInputStream& in, uint32_t length) const
{
    const std::vector<uint8_t> bytes = ReadByteBlock(in, length);
    return Decompress(bytes.data(), bytes.size());
}
