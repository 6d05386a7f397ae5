/*
 * Parses the framework's identifiers from text, each once on first use, fills a 32-bit RGB type
 * from them, and holds the default row copy of a sample.
 */
#include "media/video/VideoMediaType.h"

#include <cstring>

const CGUID& MediaTypeVideo()
{
    static const CGUID id = CGUID::FromText(u"{73646976-0000-0010-8000-00AA00389B71}");
    return id;
}

const CGUID& FormatVideoInfo()
{
    static const CGUID id = CGUID::FromText(u"{05589F80-C356-11CE-BF01-00AA0055595A}");
    return id;
}

const CGUID& MediaSubtypeRGB32()
{
    static const CGUID id = CGUID::FromText(u"{E436EB7E-524F-11CE-9F53-0020AF0BA770}");
    return id;
}

const CGUID& MediaSubtypeRGB24()
{
    static const CGUID id = CGUID::FromText(u"{E436EB7D-524F-11CE-9F53-0020AF0BA770}");
    return id;
}

CVideoMediaType CVideoMediaType::RGB32(int32_t width, int32_t height)
{
    CVideoMediaType type;
    type.majorType = MediaTypeVideo();
    type.subtype = MediaSubtypeRGB32();
    type.formatType = FormatVideoInfo();
    type.width = width;
    type.height = height;
    type.bitCount = 32;
    return type;
}

bool IVideoMediaSample::WriteRows(uint8_t* target, int32_t pitch, int32_t rowBytes, int32_t rows)
{
    const uint8_t* bytes = nullptr;
    // The size needed is multiplied in 64 bits: 40000 bytes by 60000 rows is 2400000000, more than
    // an int32_t holds.
    if (!target || rowBytes <= 0 || rows <= 0 || pitch < rowBytes || GetPointer(&bytes) < 0 || !bytes ||
        GetSize() < int64_t{rowBytes} * rows)
        return false;
    // Source rows lie rowBytes apart, target rows pitch apart: with 8 and 12, row 2 goes from
    // offset 16 to 24, and the gap after each row stays untouched.
    for (int32_t row = 0; row < rows; ++row)
        std::memcpy(target + static_cast<size_t>(row) * static_cast<size_t>(pitch),
                    bytes + static_cast<size_t>(row) * static_cast<size_t>(rowBytes), static_cast<size_t>(rowBytes));
    return true;
}
