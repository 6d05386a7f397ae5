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
        default:
            break;
    }
    return format;
}

void ReadImageHeader(CDataInputStream& in, ImagePixelFormat& format)
{
    uint32_t luminanceIsAlpha = 0, luminance = 0, alphaClear = 0;
    in.Read(format.formatCode).Read(format.width).Read(format.height).Read(format.pitch).Read(format.reserved);
    in.Read(luminanceIsAlpha).Read(luminance).Read(alphaClear);
    for (int32_t& field : format.extra)
        in.Read(field);
    format.luminanceIsAlpha = luminanceIsAlpha != 0;
    format.luminance = luminance != 0;
    format.alpha = alphaClear == 0;
}

void WriteImageFormat(CDataOutputStream& out, const ImagePixelFormat& format)
{
    out.Write(format.formatCode).Write(format.width).Write(format.height).Write(format.pitch).Write(format.reserved);
    out.Write(uint32_t{format.luminanceIsAlpha ? 1u : 0u});
    out.Write(uint32_t{format.luminance ? 1u : 0u});
    out.Write(uint32_t{format.alpha ? 0u : 1u});
    for (int32_t field : format.extra)
        out.Write(field);
}
