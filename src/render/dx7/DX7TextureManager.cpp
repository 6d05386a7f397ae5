/*
 * Turns image buffers into DirectDraw texture surfaces and binds them to the device's texture
 * stages. Create notes the image's size and the device's limits, then Upload either packs a bump
 * map or settles a surface format and size, makes the surface and fills its mip levels. The
 * image's own format and the surface's are kept apart, so the copy can convert and scale between
 * them. Apply and Disable reach the device through the shared device set and do nothing while it
 * has none.
 */
#include "render/dx7/DX7TextureManager.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "foundation/errors/ZVException.h"
#include "media/buffers/ImageBuffer.h"
#include "media/image/ImageResampling.h"
#include "render/dx7/D3DXStandIn.h"
#include "render/dx7/DX7Pixels.h"
#include "render/dx7/DX7TextureType.h"
#include "render/dx7/DeviceEnumerator.h"

namespace {

constexpr uint32_t kDDSDTextureStage = 0x100000;
constexpr uint32_t kTFilterAnisotropicMin = 3;
constexpr uint32_t kTFilterAnisotropicMag = 4;
// Image buffers keep their rounding choice in bit 0x2 of the record's reserved word.
constexpr int32_t kRoundUpFlag = 0x2;

// The pixel format of an image record's code; image buffers hold 4-byte
// blue, green, red, alpha pixels under the A8R8G8B8 code.
DX7PixelFormat SourceFormat(int32_t code)
{
    DX7PixelFormat format;
    // A code the helper rejects is read as A8R8G8B8, so callers have a format to measure pixels
    // with.
    if (D3DXMakeDDPixelFormat(code, format) != kDDOk)
        D3DXMakeDDPixelFormat(kSFA8R8G8B8, format);
    return format;
}

}  // namespace

// No device record counts as software. The answer decides where a surface lives: managed by
// Direct3D for the two HAL devices, in system memory for the others.
bool CDX7Texture::IsHardwareDevice() const
{
    const CDeviceRecord* record = m_DeviceSet != nullptr ? m_DeviceSet->deviceRecord : nullptr;
    return record != nullptr && (record->deviceGUID == kHalDeviceGuid || record->deviceGUID == kTnLHalDeviceGuid);
}

void CDX7Texture::Create(CImageBuffer& image, int32_t kind)
{
    ZV_CHECK(m_DeviceSet != nullptr && m_DeviceSet->directDraw != nullptr, kErrorNoDevice, "no device for textures");
    ReadImageSettings(image);
    const ImagePixelFormat raw = image.GetRawFormat();
    m_SourceWidth = raw.width;
    m_SourceHeight = raw.height;
    const DX7DeviceDesc desc = DX7TextureType::GetDeviceDesc();
    // The smallest side is at least 64 even when the device allows less: a reported 1 gives 64, a
    // reported 256 stays 256. The largest side is taken as reported.
    m_MinWidth = std::max<int32_t>(static_cast<int32_t>(desc.minTextureWidth), 64);
    m_MaxWidth = static_cast<int32_t>(desc.maxTextureWidth);
    m_MinHeight = std::max<int32_t>(static_cast<int32_t>(desc.minTextureHeight), 64);
    m_MaxHeight = static_cast<int32_t>(desc.maxTextureHeight);
    Upload(image, kind);
    // Has to follow Upload, which still reads the image. A failed check in Upload throws past
    // this, so the image then keeps its pixels.
    if (image.GetKind() == kBufferKindImage)
        image.ReleaseDisplayPixels();
}

void CDX7Texture::Upload(CImageBuffer& image, int32_t kind)
{
    std::vector<uint8_t> pixels;
    ImagePixelFormat format;
    image.GetRawBuffer(pixels, format);
    // A side must equal its own rounding up to a power of two: 256 passes, 100 becomes 128 and
    // throws. Checking before m_Format is set leaves the earlier format in place for a refused
    // image.
    ZV_CHECK(format.width >= 2 && format.height >= 2 && RoundUpPow2(format.width) == format.width &&
                 RoundUpPow2(format.height) == format.height,
             kErrorBadSize, "texture sides are not powers of two");
    m_Format = format;
    if (kind == kKindBump) {
        CreateBumpSurface(pixels, format.width, format.height);
        return;
    }
    // CreateSurface may change this copy's format and size to suit the device, while FillLevels
    // still needs the untouched original to read the pixels. The pitch is restated without
    // padding: 256 pixels of 4 bytes give 1024.
    ImagePixelFormat record = format;
    record.pitch = static_cast<int32_t>(BytesPerPixel(SourceFormat(format.formatCode))) * format.width;
    CreateSurface(record);
    FillLevels(pixels, format);
}

void CDX7Texture::CreateSurface(ImagePixelFormat& record)
{
    DX7TextureType::ChooseSupportedFormat(record);
    DX7TextureType::AdjustSize(record.width, record.height, (record.reserved & kRoundUpFlag) != 0 ? 1 : 2);
    // A surface from an earlier upload is kept and merely refilled; CopyImageInto scales and
    // converts when the new image differs from it. Release must come first if a new surface is
    // wanted.
    if (m_Surface)
        return;
    DX7SurfaceDesc desc;
    desc.flags = kDDSDCaps | kDDSDHeight | kDDSDWidth | kDDSDPixelFormat;
    desc.width = static_cast<uint32_t>(record.width);
    desc.height = static_cast<uint32_t>(record.height);
    desc.caps = kDDSCapsTexture;
    // Asking for a complex mip-map surface makes the whole chain in one call; FillLevels later
    // walks it through the attached surfaces.
    if (HasMipMaps())
        desc.caps |= kDDSCapsMipMap | kDDSCapsComplex;
    // Counts the top level alone: 256 rows of 1024 bytes give 262144, with nothing added for
    // smaller levels.
    m_ByteSize = record.height * record.pitch;
    if (IsHardwareDevice())
        desc.caps2 = kDDSCaps2TextureManage;
    else
        desc.caps |= kDDSCapsSystemMemory;
    ThrowIfFailed(D3DXMakeDDPixelFormat(record.formatCode, desc.format), __FILE__, __LINE__, kErrorPixelFormat);
    DX7_CHECK(m_DeviceSet->directDraw->CreateSurface(desc, m_Surface), kErrorCreateSurface);
    m_SurfaceFormat = record;
}

namespace {

// The image (rows of pitch bytes in its own format) into a locked surface:
// row by row when format and size agree, else each surface pixel takes the
// nearest image pixel, converted. Only rows the image really holds are read.
void CopyImageInto(const DX7SurfaceDesc& desc, const DX7SurfaceDesc& locked, const uint8_t* pixels, size_t byteCount,
                   const DX7PixelFormat& source, int32_t width, int32_t height, size_t pitch)
{
    const uint32_t sourceBytes = BytesPerPixel(source);
    // A pitch that is missing or too small is raised to one full row, so the division below counts
    // whole rows: 200000 bytes at a pitch of 1024 hold 195.
    pitch = std::max<size_t>(pitch, size_t{sourceBytes} * width);
    const int32_t rows = static_cast<int32_t>(std::min<size_t>(static_cast<size_t>(height), byteCount / pitch));
    auto* target = static_cast<uint8_t*>(locked.surface);
    const uint32_t targetBytes = BytesPerPixel(desc.format);
    const bool sameShape = desc.width == static_cast<uint32_t>(width) && desc.height == static_cast<uint32_t>(height) &&
                           targetBytes == sourceBytes && desc.format == source;
    // The direct copy reads every row of the image, so a short buffer must take the slower path
    // even when the shapes agree.
    if (sameShape && rows == height) {
        const size_t rowBytes = size_t{sourceBytes} * width;
        // Rows are stepped separately on each side because the locked pitch may be wider than the
        // pixels it holds.
        for (uint32_t y = 0; y < desc.height; ++y)
            std::memcpy(target + y * static_cast<size_t>(locked.pitch), pixels + y * pitch, rowBytes);
        return;
    }
    if (rows <= 0)
        return;
    for (uint32_t y = 0; y < desc.height; ++y) {
        // Rounding down keeps the index below rows: 128 rows on a 256-high surface map y 255 to
        // row 127. When the image is short, the rows it has are stretched over the full height.
        const auto sy = static_cast<size_t>(y) * static_cast<size_t>(rows) / desc.height;
        uint8_t* row = target + y * static_cast<size_t>(locked.pitch);
        for (uint32_t x = 0; x < desc.width; ++x) {
            const auto sx = static_cast<size_t>(x) * static_cast<size_t>(width) / desc.width;
            // Going through 32-bit ARGB lets each format pair work with one reader and one writer.
            const uint32_t argb = PixelToArgb(source, ReadPixel(source, &pixels[sy * pitch + sx * sourceBytes]));
            WritePixel(desc.format, row + x * size_t{targetBytes}, ArgbToPixel(desc.format, argb));
        }
    }
}

}  // namespace

// The description supplies size and format, the lock supplies the address and pitch.
// CopyImageInto's early returns come back here, so the surface is still unlocked. A negative image
// pitch is passed as 0, which the copy then raises to a full row.
void CDX7Texture::FillLevel(IDX7Surface& surface, const uint8_t* pixels, size_t byteCount,
                            const ImagePixelFormat& image)
{
    DX7SurfaceDesc desc;
    DX7_CHECK(surface.GetSurfaceDesc(desc), kErrorDescribe);
    DX7SurfaceDesc locked;
    DX7_CHECK(surface.Lock(nullptr, locked, kDDLockWait), kErrorLock);
    CopyImageInto(desc, locked, pixels, byteCount, SourceFormat(image.formatCode), image.width, image.height,
                  static_cast<size_t>(std::max(image.pitch, 0)));
    DX7_CHECK(surface.Unlock(nullptr), kErrorUnlock);
}

void CDX7Texture::FillLevels(const std::vector<uint8_t>& pixels, const ImagePixelFormat& image)
{
    FillLevel(*m_Surface, pixels.data(), pixels.size(), image);
    m_LevelCount = 1;
    if (!HasMipMaps())
        return;
    // Each level of the chain is the whole image made smaller with the
    // smooth filter, as 4-byte pixels.
    const uint32_t sourceBytes = BytesPerPixel(SourceFormat(image.formatCode));
    // The scaler is run on 4-byte pixels, so an image of another pixel size, or one with too few
    // bytes, ends with the top level.
    if (sourceBytes != 4 || pixels.size() < static_cast<size_t>(image.width) * image.height * 4u)
        return;
    const ImageBlockView whole{pixels, image.width, image.height};
    std::vector<uint8_t> scaled;
    std::shared_ptr<IDX7Surface> level;
    // Each level hangs from the one above it, so the level just filled is asked for the next,
    // until none answers. m_Surface holds the head of the chain throughout.
    for (IDX7Surface* above = m_Surface.get();
         above->GetAttachedSurface(kDDSCapsTexture | kDDSCapsMipMap, level) == kDDOk && level; above = level.get()) {
        DX7SurfaceDesc desc;
        DX7_CHECK(level->GetSurfaceDesc(desc), kErrorDescribe);
        const auto width = static_cast<int32_t>(desc.width);
        const auto height = static_cast<int32_t>(desc.height);
        ScaleImagePixelsAlloc(kScaleFilterSmooth, whole, scaled, width, height, 4);
        ImagePixelFormat levelFormat = image;
        levelFormat.width = width;
        levelFormat.height = height;
        // The scaled pixels are packed without padding, so the image's own pitch no longer
        // applies: a level 128 wide has rows of 512 bytes.
        levelFormat.pitch = width * 4;
        FillLevel(*level, scaled.data(), scaled.size(), levelFormat);
        ++m_LevelCount;
    }
}

// Unlike CreateSurface, this makes a new surface on each upload, at the image's own size and
// without mip levels.
void CDX7Texture::CreateBumpSurface(const std::vector<uint8_t>& pixels, int32_t width, int32_t height)
{
    DX7SurfaceDesc desc;
    desc.flags = kDDSDCaps | kDDSDHeight | kDDSDWidth | kDDSDPixelFormat | kDDSDTextureStage;
    desc.width = static_cast<uint32_t>(width);
    desc.height = static_cast<uint32_t>(height);
    desc.caps = kDDSCapsTexture;
    if (IsHardwareDevice())
        desc.caps2 = kDDSCaps2TextureManage;
    else
        desc.caps |= kDDSCapsSystemMemory;
    D3DXMakeDDPixelFormat(kSFU8V8, desc.format);
    DX7_CHECK(m_DeviceSet->directDraw->CreateSurface(desc, m_Surface), kErrorCreateSurface);
    DX7SurfaceDesc locked;
    // Starting as busy gets the loop its first attempt; after 100 busy answers it gives up. A
    // failed lock is not thrown here, so the surface stays bound to the texture unfilled.
    DX7Result result = kDDErrSurfaceBusy;
    // A surface still being drawn is asked again; any other answer ends it.
    for (int attempt = 0; attempt < 100 && result == kDDErrSurfaceBusy; ++attempt)
        result = m_Surface->Lock(nullptr, locked, 0);
    if (result != kDDOk)
        return;
    // The image's bump-map conversion packs the du/dv pairs, two bytes a
    // pixel, at the start of its pixels; rows the pixels do not hold stay as
    // the surface was made.
    const size_t rowBytes = size_t{2} * static_cast<size_t>(width);
    // A 64 x 64 image of 4-byte pixels has 16384 bytes, room for 128 rows of 128 bytes, so the
    // limit is the height of 64 and the second half goes unread.
    const size_t rows = std::min<size_t>(static_cast<size_t>(height), pixels.size() / rowBytes);
    for (size_t y = 0; y < rows; ++y)
        std::memcpy(static_cast<uint8_t*>(locked.surface) + y * static_cast<size_t>(locked.pitch),
                    &pixels[y * rowBytes], std::min<size_t>(rowBytes, static_cast<size_t>(std::max(locked.pitch, 0))));
    m_Surface->Unlock(nullptr);
    m_SurfaceFormat = m_Format;
    m_SurfaceFormat.formatCode = kSFU8V8;
    m_LevelCount = 1;
}

// Dropping the surface is what lets CreateSurface make another. Filter settings and size limits
// are left as they were.
void CDX7Texture::Release()
{
    m_Surface.reset();
    m_Format = ImagePixelFormat();
    m_SurfaceFormat = ImagePixelFormat();
    m_ByteSize = 0;
    m_SourceWidth = 0;
    m_SourceHeight = 0;
}

void CDX7Texture::Apply(int32_t stage)
{
    if (m_DeviceSet == nullptr || !m_DeviceSet->device || stage < 0)
        return;
    IDX7Device& device = *m_DeviceSet->device;
    const auto unit = static_cast<uint32_t>(stage);
    device.SetTexture(unit, m_Surface);
    // Stage states persist on the device, so these are set afresh to clear the anisotropic filters
    // a previous texture may have left.
    device.SetTextureStageState(unit, kTSSMinFilter, kTFilterLinear);
    device.SetTextureStageState(unit, kTSSMagFilter, kTFilterLinear);
    device.SetTextureStageState(unit, kTSSMaxAnisotropy, 1);
    // Mode 1 takes the nearest mip level, 2 blends two levels, 3 adds anisotropic filtering to
    // that, and other values use the top level alone.
    switch (m_MipMapMode) {
        case 1:
            device.SetTextureStageState(unit, kTSSMipFilter, kMipFilterPoint);
            break;
        case 2:
            device.SetTextureStageState(unit, kTSSMipFilter, kMipFilterLinear);
            break;
        case 3:
            device.SetTextureStageState(unit, kTSSMinFilter, kTFilterAnisotropicMin);
            device.SetTextureStageState(unit, kTSSMagFilter, kTFilterAnisotropicMag);
            device.SetTextureStageState(unit, kTSSMaxAnisotropy, static_cast<uint32_t>(m_Anisotropy));
            device.SetTextureStageState(unit, kTSSMipFilter, kMipFilterLinear);
            break;
        default:
            device.SetTextureStageState(unit, kTSSMipFilter, kTFilterNone);
            break;
    }
    if (HasMipMaps())
        device.SetTextureStageState(unit, kTSSMipMapLodBias, std::bit_cast<uint32_t>(m_LodBias));
}

void CDX7Texture::Disable(int32_t stage)
{
    if (m_DeviceSet == nullptr || !m_DeviceSet->device || stage < 0)
        return;
    // Direct3D ends its texture cascade at the first disabled stage, so the stages after this one
    // stop contributing too. Clearing the texture then takes the surface off the stage.
    m_DeviceSet->device->SetTextureStageState(static_cast<uint32_t>(stage), kTSSColorOp, kTopDisable);
    m_DeviceSet->device->SetTexture(static_cast<uint32_t>(stage), nullptr);
}
