// Reads the size a JPEG or PNG file declares from arbitrary bytes, as a
// remote image's download does while it comes in: never a crash or an
// over-read; every shorter piece of the bytes needs more or gives the very
// same answer (the download judges each piece as it arrives); and a size
// found is the one the decoder reads from the same bytes when it reads them.
#include <cstdint>
#include <cstdlib>

#include "foundation/errors/ZVException.h"
#include "zmfile/image/ImageBlockHeader.h"
#include "zmfile/image/ImageFileShape.h"
#include "zmfile/image/JpegCodec.h"
#include "zmfile/image/PngCodec.h"

namespace {

struct CShape {
    EImageShapeScan scan;
    int32_t width = 0;
    int32_t height = 0;
};

CShape Scan(int32_t codec, const uint8_t* data, size_t size)
{
    CShape shape;
    shape.scan = ScanImageFileShape(codec, data, size, shape.width, shape.height);
    return shape;
}

bool DecoderSize(int32_t codec, const uint8_t* data, size_t size, uint32_t& width, uint32_t& height)
{
    try {
        if (codec == kImageCodecPngFile) {
            const PngStreamInfo info = CPngReader(data, size).ReadInfo();
            width = info.width;
            height = info.height;
        } else {
            const JpegStreamInfo info = CJpegStreamReader(data, size).ReadHeader();
            width = info.width;
            height = info.height;
        }
        return true;
    } catch (const CZevroException&) {
        return false;
    }
}

void Check(int32_t codec, const uint8_t* data, size_t size)
{
    const CShape whole = Scan(codec, data, size);
    if (whole.scan == EImageShapeScan::kFound && (whole.width <= 0 || whole.height <= 0))
        std::abort();
    for (size_t piece = 0; piece < size; ++piece) {
        const CShape part = Scan(codec, data, piece);
        if (part.scan == EImageShapeScan::kNeedMore)
            continue;
        if (part.scan != whole.scan || part.width != whole.width || part.height != whole.height)
            std::abort();
    }
    uint32_t width = 0;
    uint32_t height = 0;
    if (whole.scan == EImageShapeScan::kFound && DecoderSize(codec, data, size, width, height) &&
        (width != static_cast<uint32_t>(whole.width) || height != static_cast<uint32_t>(whole.height)))
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Every piece is scanned again: keep the inputs short.
    if (size > 4096)
        return 0;
    Check(kImageCodecPngFile, data, size);
    Check(kImageCodecJpegFile, data, size);
    return 0;
}
