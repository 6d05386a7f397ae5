/*
 * Builds format records from a bytes-per-pixel count and moves them to and from streams field by
 * field. The reader and the writer must keep the same field order, and both leave the three flag
 * words to a separate pair of functions that turns them into bools and back.
 */
#include "zmfile/image/ImagePixelFormat.h"

ImagePixelFormat PixelFormatForBytesPerPixel(int32_t bytesPerPixel, int32_t width, int32_t height)
{
    ImagePixelFormat format;
    format.width = width;
    format.height = height;
    switch (bytesPerPixel) {
        case 1:
            format.formatCode = kImageFormatGrey;
            format.luminanceIsAlpha = true;
            format.luminance = true;
            break;
        case 2:
            format.formatCode = kImageFormatGreyAlpha;
            format.luminance = true;
            format.alpha = true;
            break;
        case 3:
            format.formatCode = kImageFormatRGB;
            break;
        case 4:
            format.formatCode = kImageFormatRGBA;
            format.alpha = true;
            break;
        // The record keeps its width and height here, so a caller detects an unknown layout by the
        // format code 0.
        default:
            break;
    }
    return format;
}

void ReadImageFormatRecord(CDataInputStream& in, ImagePixelFormat& format)
{
    in.Read(format.formatCode).Read(format.width).Read(format.height).Read(format.pitch).Read(format.reserved);
    ReadImageFlags(in, format);
    for (int32_t& field : format.extra)
        in.Read(field);
}

void WriteImageFormatRecord(CDataOutputStream& out, const ImagePixelFormat& format)
{
    out.Write(format.formatCode).Write(format.width).Write(format.height).Write(format.pitch).Write(format.reserved);
    WriteImageFlags(out, format);
    for (int32_t field : format.extra)
        out.Write(field);
}

void ReadImageFlags(CDataInputStream& in, ImagePixelFormat& format)
{
    uint32_t luminanceIsAlpha = 0, luminance = 0, opaque = 0;
    in.Read(luminanceIsAlpha).Read(luminance).Read(opaque);
    format.luminanceIsAlpha = luminanceIsAlpha != 0;
    format.luminance = luminance != 0;
    // The stored word means opaque, so 0 sets alpha and 5 clears it. A nonzero word is not kept as
    // read: 5 is written back as 1.
    format.alpha = opaque == 0;
}

void WriteImageFlags(CDataOutputStream& out, const ImagePixelFormat& format)
{
    out.Write(uint32_t{format.luminanceIsAlpha ? 1u : 0u});
    out.Write(uint32_t{format.luminance ? 1u : 0u});
    out.Write(uint32_t{format.alpha ? 0u : 1u});
}
