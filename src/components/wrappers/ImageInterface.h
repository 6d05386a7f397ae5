// The Image wrapper: the texture-mapping properties and the pixels of the
// image's buffer. The Video wrapper builds on it.
#pragma once

#include <cstdint>
#include <vector>

#include "components/wrappers/PropertyAccessorBase.h"
#include "zmfile/image/ImagePixelFormat.h"

class CImageBase;
class CImageBuffer;

// IVideo derives from this class, so its own virtual functions follow these. Inserting or
// reordering one here shifts the later ones, and callers built against the old order would need
// rebuilding.
class IImage : public CPropertyAccessorBase {
public:
    explicit IImage(CAsset* component);
    // Only resets the pointer. Destroy deletes the component before the wrapper, so the image may
    // be gone already and must not be touched here.
    ~IImage() override { m_Image = nullptr; }

    virtual float GetPivotU();
    virtual void SetPivotU(float value);
    virtual float GetPivotV();
    virtual void SetPivotV(float value);
    virtual float GetPositionU();
    virtual void SetPositionU(float value);
    virtual float GetPositionV();
    virtual void SetPositionV(float value);
    virtual float GetScaleU();
    virtual void SetScaleU(float value);
    virtual float GetScaleV();
    virtual void SetScaleV(float value);
    virtual int32_t GetMappingMode();
    virtual void SetMappingMode(int32_t mode);
    virtual int32_t GetMappingType();
    virtual void SetMappingType(int32_t type);
    virtual bool GetVisible();
    virtual void SetVisible(bool visible);
    virtual float GetRotation();
    virtual void SetRotation(float value);
    virtual int32_t GetTilingModeHorz();
    virtual void SetTilingModeHorz(int32_t mode);
    virtual int32_t GetTilingModeVert();
    virtual void SetTilingModeVert(int32_t mode);
    virtual int32_t GetOpacityPropagate();
    virtual void SetOpacityPropagate(int32_t mode);

    // On the image's buffer; a component without one raises the generic failure.
    virtual void WriteRawPixels(const ImagePixelFormat& format, const uint8_t* pixels);
    // The vector belongs to the caller, so the pixels in it stay valid whatever happens to the
    // image later.
    virtual void GetRawBuffer(std::vector<uint8_t>& pixels, ImagePixelFormat& format);
    // No byte count is passed, so format has to describe the memory behind pixels correctly.
    virtual void SetPixels(const ImagePixelFormat& format, const uint8_t* pixels, bool computeFlags);
    virtual void GetPureBuffer(std::vector<uint8_t>& pixels, ImagePixelFormat& format);

private:
    CImageBase& Image() const;
    CImageBuffer& Buffer() const;

    // Null when the component is no image; the calls above then raise an error.
    CImageBase* m_Image;
};
