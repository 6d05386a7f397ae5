/*
 * Forwards the mapping properties to the wrapped image and the pixel transfers to that image's
 * buffer. Buffer() goes through Image(), so a pixel call raises an error both when the component
 * is no image and when the image has no buffer.
 */
#include "components/wrappers/ImageInterface.h"

#include "components/media/ImageBase.h"
#include "components/wrappers/WrapperForwards.h"
#include "media/buffers/ImageBuffer.h"

// The component itself says whether it is an image, through AsImage. That is a member call, so
// null has to be tested first.
IImage::IImage(CAsset* component)
    : CPropertyAccessorBase(component), m_Image(component ? component->AsImage() : nullptr)
{
}

CImageBase& IImage::Image() const
{
    return RequireWrapped(m_Image);
}

CImageBuffer& IImage::Buffer() const
{
    // Looked up on each call, so the wrapper keeps no buffer pointer that could go stale.
    return RequireWrapped(Image().GetImageBuffer());
}

// clang-format off
ZM_WRAP_SCALAR(IImage, float, PivotU, Image)
ZM_WRAP_SCALAR(IImage, float, PivotV, Image)
ZM_WRAP_SCALAR(IImage, float, PositionU, Image)
ZM_WRAP_SCALAR(IImage, float, PositionV, Image)
ZM_WRAP_SCALAR(IImage, float, ScaleU, Image)
ZM_WRAP_SCALAR(IImage, float, ScaleV, Image)
ZM_WRAP_SCALAR(IImage, int32_t, MappingMode, Image)
ZM_WRAP_SCALAR(IImage, int32_t, MappingType, Image)
ZM_WRAP_SCALAR(IImage, bool, Visible, Image)
ZM_WRAP_SCALAR(IImage, float, Rotation, Image)
ZM_WRAP_SCALAR(IImage, int32_t, TilingModeHorz, Image)
ZM_WRAP_SCALAR(IImage, int32_t, TilingModeVert, Image)
ZM_WRAP_SCALAR(IImage, int32_t, OpacityPropagate, Image)
// clang-format on

void IImage::WriteRawPixels(const ImagePixelFormat& format, const uint8_t* pixels)
{
    Buffer().WriteRawPixels(format, pixels);
}

void IImage::GetRawBuffer(std::vector<uint8_t>& pixels, ImagePixelFormat& format)
{
    Buffer().GetRawBuffer(pixels, format);
}

void IImage::SetPixels(const ImagePixelFormat& format, const uint8_t* pixels, bool computeFlags)
{
    Buffer().SetPixels(format, pixels, computeFlags);
}

void IImage::GetPureBuffer(std::vector<uint8_t>& pixels, ImagePixelFormat& format)
{
    Buffer().GetPureBuffer(pixels, format);
}
