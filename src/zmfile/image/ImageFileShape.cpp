/*
 * Dispatches on the codec to a PNG or a JPEG scan, both of which work on a prefix of the file and
 * keep no state between calls. A caller that gets kNeedMore therefore scans again from the first
 * byte once it holds more. Each read is preceded by a test against size, and both scans end in
 * Found, which vets the two values and writes them out.
 */
#include "zmfile/image/ImageFileShape.h"

#include "zmfile/image/ImageBlockHeader.h"

namespace {

uint32_t BigEndian16(const uint8_t* at)
{
    return (uint32_t{at[0]} << 8) | at[1];
}

uint32_t BigEndian32(const uint8_t* at)
{
    return (BigEndian16(at) << 16) | BigEndian16(at + 2);
}

EImageShapeScan Found(uint32_t w, uint32_t h, int32_t& width, int32_t& height)
{
    // The outputs are written only after both values pass, so on any other result the caller's
    // width and height keep what they held. The INT32_MAX bound makes the signed casts below
    // exact.
    if (w == 0 || h == 0 || w > INT32_MAX || h > INT32_MAX)
        return EImageShapeScan::kInvalid;
    width = static_cast<int32_t>(w);
    height = static_cast<int32_t>(h);
    return EImageShapeScan::kFound;
}

// The signature, then the header chunk, always first.
EImageShapeScan ScanPng(const uint8_t* bytes, size_t size, int32_t& width, int32_t& height)
{
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    const size_t known = size < 16 ? size : 16;
    static const uint8_t kHeaderTag[4] = {'I', 'H', 'D', 'R'};
    // A short prefix is judged on what it has: three matching bytes go on to kNeedMore, while a
    // wrong first byte is refused at once. Bytes 8 to 11, the chunk length, are compared with
    // themselves and so pass whatever they hold.
    for (size_t i = 0; i < known; ++i) {
        const uint8_t expected = i < 8 ? kSignature[i] : i < 12 ? bytes[i] : kHeaderTag[i - 12];
        if (bytes[i] != expected)
            return EImageShapeScan::kInvalid;
    }
    if (size < 24)
        return EImageShapeScan::kNeedMore;
    return Found(BigEndian32(bytes + 16), BigEndian32(bytes + 20), width, height);
}

bool IsFrameMarker(uint8_t marker)
{
    // Start of frame, of every coding; C4 (tables), C8 (reserved) and CC
    // (arithmetic conditioning) share the range.
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

bool StandsAlone(uint8_t marker)
{
    return marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7);
}

// The start-of-image marker, then segments up to the frame header.
EImageShapeScan ScanJpeg(const uint8_t* bytes, size_t size, int32_t& width, int32_t& height)
{
    if (size < 2)
        return size == 1 && bytes[0] != 0xFF ? EImageShapeScan::kInvalid : EImageShapeScan::kNeedMore;
    if (bytes[0] != 0xFF || bytes[1] != 0xD8)
        return EImageShapeScan::kInvalid;
    size_t at = 2;
    for (;;) {
        if (at >= size)
            return EImageShapeScan::kNeedMore;
        if (bytes[at] != 0xFF)
            return EImageShapeScan::kInvalid;
        while (at < size && bytes[at] == 0xFF)
            ++at;  // fill bytes
        if (at >= size)
            return EImageShapeScan::kNeedMore;
        const uint8_t marker = bytes[at++];
        if (StandsAlone(marker))
            continue;
        // The image data or its end before any frame header.
        if (marker == 0xDA || marker == 0xD9 || marker == 0x00)
            return EImageShapeScan::kInvalid;
        if (size - at < 2)
            return EImageShapeScan::kNeedMore;
        // The length counts its own two bytes, so a value below 2 is impossible. With at on the
        // length field and a length of 16, the next marker is expected at at + 16.
        const uint32_t length = BigEndian16(bytes + at);
        if (length < 2)
            return EImageShapeScan::kInvalid;
        if (IsFrameMarker(marker)) {
            // Length, precision, then height and width.
            if (length < 7)
                return EImageShapeScan::kInvalid;
            if (size - at < 7)
                return EImageShapeScan::kNeedMore;
            // Height is stored before width, at offsets 3 and 5, hence the swapped order of the
            // arguments.
            return Found(BigEndian16(bytes + at + 5), BigEndian16(bytes + at + 3), width, height);
        }
        // This may step past size; the test at the top of the loop then asks for more bytes before
        // anything is read.
        at += length;
    }
}

}  // namespace

EImageShapeScan ScanImageFileShape(int32_t codec, const uint8_t* bytes, size_t size, int32_t& width, int32_t& height)
{
    if (codec == kImageCodecPngFile)
        return ScanPng(bytes, size, width, height);
    if (codec == kImageCodecJpegFile)
        return ScanJpeg(bytes, size, width, height);
    return EImageShapeScan::kInvalid;
}
