#include "render/dx7/DX7TextureManager.h"

#include <cstring>
#include <vector>

#include "foundation/errors/ZVException.h"
#include "media/buffers/ImageBuffer.h"
#include "render/dx7/D3DXStandIn.h"
#include "render/dx7/DeviceEnumerator.h"

void CDX7Texture::Create(CImageBuffer& image, int32_t /*kind*/)
{
    ZV_CHECK(m_DeviceSet != nullptr && m_DeviceSet->directDraw != nullptr, kErrorNoDevice, "no device for textures");
    ReadImageSettings(image);
    std::vector<uint8_t> pixels;
    ImagePixelFormat format;
    image.GetRawBuffer(pixels, format);
    const int32_t width = format.width;
    const int32_t height = format.height;
    ZV_CHECK(width > 0 && height > 0 && width <= GetMaxWidth() && height <= GetMaxHeight(), kErrorBadImage,
             "texture size the device does not take");
    ZV_CHECK(pixels.size() >= static_cast<size_t>(width) * static_cast<size_t>(height) * 4u, kErrorBadImage,
             "texture pixels shorter than their shape");
    DX7SurfaceDesc desc;
    desc.flags = kDDSDCaps | kDDSDWidth | kDDSDHeight | kDDSDPixelFormat;
    desc.caps = kDDSCapsTexture | kDDSCapsSystemMemory;
    desc.width = static_cast<uint32_t>(width);
    desc.height = static_cast<uint32_t>(height);
    D3DXMakeDDPixelFormat(kSFA8R8G8B8, desc.format);
    std::shared_ptr<IDX7Surface> surface;
    DX7_CHECK(m_DeviceSet->directDraw->CreateSurface(desc, surface), kErrorCreateSurface);
    DX7SurfaceDesc locked;
    DX7_CHECK(surface->Lock(nullptr, locked, kDDLockWait), kErrorLock);
    // Image pixels are blue, green, red, alpha bytes: the surface's
    // little-endian A8R8G8B8 words.
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    const size_t sourcePitch =
        format.pitch >= static_cast<int32_t>(rowBytes) ? static_cast<size_t>(format.pitch) : rowBytes;
    for (int32_t y = 0; y < height; ++y) {
        const size_t from = static_cast<size_t>(y) * sourcePitch;
        if (from + rowBytes > pixels.size())
            break;
        std::memcpy(static_cast<uint8_t*>(locked.surface) + static_cast<size_t>(y) * locked.pitch, pixels.data() + from,
                    rowBytes);
    }
    surface->Unlock(nullptr);
    m_Surface = std::move(surface);
    m_SourceWidth = width;
    m_SourceHeight = height;
    m_LevelCount = 1;
    if (image.GetKind() == kBufferKindImage)
        image.ReleaseDisplayPixels();
}

void CDX7Texture::Release()
{
    m_Surface.reset();
    m_LevelCount = 0;
}

void CDX7Texture::Apply(int32_t stage)
{
    if (m_DeviceSet == nullptr || !m_DeviceSet->device || stage < 0)
        return;
    IDX7Device& device = *m_DeviceSet->device;
    const auto unit = static_cast<uint32_t>(stage);
    device.SetTexture(unit, m_Surface);
    device.SetTextureStageState(unit, kTSSMagFilter, kTFilterLinear);
    device.SetTextureStageState(unit, kTSSMinFilter, kTFilterLinear);
}

void CDX7Texture::Disable(int32_t stage)
{
    if (m_DeviceSet != nullptr && m_DeviceSet->device && stage >= 0)
        m_DeviceSet->device->SetTexture(static_cast<uint32_t>(stage), nullptr);
}

int32_t CDX7Texture::GetMaxWidth() const
{
    if (m_DeviceSet == nullptr || m_DeviceSet->deviceRecord == nullptr)
        return 0;
    return static_cast<int32_t>(m_DeviceSet->deviceRecord->deviceDesc.maxTextureWidth);
}

int32_t CDX7Texture::GetMaxHeight() const
{
    if (m_DeviceSet == nullptr || m_DeviceSet->deviceRecord == nullptr)
        return 0;
    return static_cast<int32_t>(m_DeviceSet->deviceRecord->deviceDesc.maxTextureHeight);
}
