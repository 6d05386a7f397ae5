/*
 * Keeps an image in three forms: pure pixels as given, a compressed record, and display pixels
 * decoded from that record. A change to the pure pixels or the record drops the display pixels,
 * and MakeDisplayPixels rebuilds them through Encode and Decode. A second record holds the earlier
 * compressed bytes while SetCompressedData has put others in place. m_PixelLock guards pixels and
 * records and is recursive, since methods call each other under it; m_RemoteLock guards the
 * background load, m_SinkLock the sinks. Where pixel and remote locks are both held, the pixel
 * lock is taken first.
 */
#include "media/buffers/ImageBuffer.h"

#include <cstring>
#include <utility>

#include "foundation/bytes/DataStream.h"
#include "foundation/bytes/MemoryIOStream.h"
#include "foundation/errors/ZVException.h"
#include "foundation/math/FloatToInt.h"
#include "foundation/objects/TrackedCallbacks.h"
#include "foundation/threads/Thread.h"
#include "media/buffers/ImageBufferLoader.h"
#include "media/image/ImageResampling.h"
#include "properties/containers/ClientMode.h"
#include "properties/events/EventDispatch.h"
#include "zmfile/image/ImageBlockHeader.h"
#include "zmfile/image/ImageCompressor.h"
#include "zmfile/image/ImageErrors.h"
#include "zmfile/image/ImageTrans.h"

namespace {

// Both limits are powers of two, so clamping a power of two to them gives a power of two again.
constexpr int32_t kMaxDisplaySide = 2048;
constexpr int32_t kMinDisplaySide = 8;
constexpr int32_t kPlaceholderSide = 16;

// Rounds up: 300 gives 512, 512 stays, and zero or less gives 1. The check keeps the doubling
// within int32_t, as the step after 2^30 would overflow.
int32_t NextPowerOfTwo(int32_t side)
{
    ZV_CHECK(side <= (1 << 30), kErrorImageBadFormat, "image side above 2^30");
    int32_t power = 1;
    while (power < side)
        power <<= 1;
    return power;
}

int32_t ClampDisplaySide(int32_t side)
{
    if (side <= kMinDisplaySide)
        return kMinDisplaySide;
    return side > kMaxDisplaySide - 1 ? kMaxDisplaySide : side;
}

size_t BlockBytes(const ImagePixelFormat& format)
{
    return static_cast<size_t>(format.pitch) * static_cast<size_t>(format.height);
}

// Derives three flags from 4-byte pixels: grey when the first three bytes agree in every pixel,
// intensity when the fourth agrees with them too, alpha when some fourth byte is not 255. A pixel
// of 90, 90, 90, 90 keeps grey and intensity and sets alpha.
void ScanFlags(const std::vector<uint8_t>& pixels, ImagePixelFormat& format)
{
    bool grey = true, intensity = true, alpha = false;
    for (size_t i = 0; i + 4 <= pixels.size(); i += 4) {
        // Each flag can change just once, so when all three have changed the remaining pixels
        // cannot alter the result.
        if (!grey && !intensity && alpha)
            break;
        const uint8_t* p = &pixels[i];
        grey = grey && p[0] == p[1] && p[0] == p[2];
        intensity = intensity && grey && p[0] == p[3];
        alpha = alpha || p[3] != 255;
    }
    format.luminance = grey;
    format.luminanceIsAlpha = intensity;
    format.alpha = alpha;
}

// Copies the bytes out, so the result outlives the stream they were written to.
std::vector<uint8_t> TakeBytes(CMemoryStream& memory)
{
    uint8_t* data = nullptr;
    int32_t size = 0;
    memory.GetDataAndSize(data, size);
    return std::vector<uint8_t>(data, data + size);
}

}  // namespace

// Both records exist from here on and are replaced, not set to null; the other methods call
// through m_Current and m_Backup without a test. The starting settings are JPEG at quality 75,
// full size and scale factor 1.
CImageBuffer::CImageBuffer(int32_t kind)
    : CSharedBuffer(kind, "ImageBuffer", static_cast<int32_t>(sizeof(CImageBuffer))),
      m_Current(new CImageBufferData),
      m_Backup(new CImageBufferData)
{
    ImageCompressionSettings& settings = m_Current->Settings();
    settings.type = kImageCompressionJpeg;
    settings.quality = 75.0f;
    settings.size = 100.0f;
    settings.scaleFactor = 1;
    m_TrackedObject.SetInfoProvider(new CMemberCallback<CImageBuffer>(this, &CImageBuffer::ReportMembers));
}

CImageBuffer::CImageBuffer(CImageBuffer& other) : CImageBuffer(other.GetKind())
{
    Assign(other);
}

CImageBuffer::~CImageBuffer()
{
    // The loader writes into this buffer: end it before anything goes.
    StopLoader();
    AnnounceRelease();
    // The tracked object's callback leads to ReportMembers, which reads the pixels and records, so
    // it is released while those members still exist.
    m_TrackedObject.Release();
}

// Takes over pixels, formats, both records and the texture parameters. The remote load, the sinks
// and the pending content id flag of the target stay as they are.
void CImageBuffer::Assign(CImageBuffer& other)
{
    if (&other == this)
        return;
    // One fixed order, whichever side is the target, so that two buffers
    // assigned to each other on two threads cannot deadlock.
    CImageBuffer* first = this < &other ? this : &other;
    CImageBuffer* second = this < &other ? &other : this;
    std::lock_guard<std::recursive_mutex> lockFirst(first->m_PixelLock);
    std::lock_guard<std::recursive_mutex> lockSecond(second->m_PixelLock);
    m_PurePixels = other.m_PurePixels;
    m_RawPixels = other.m_RawPixels;
    m_PureFormat = other.m_PureFormat;
    m_RawFormat = other.m_RawFormat;
    // The records are copied, not shared: each buffer owns its bytes.
    auto copyRecord = [this](const ZVSharedPtr<CImageBufferData>& from) {
        ZVSharedPtr<CImageBufferData> record(new CImageBufferData);
        record->Settings() = from->Settings();
        record->SetBytes(from->GetBytes());
        // Set after SetBytes so that the source's count stands, whatever SetBytes does to the
        // settings.
        record->Settings().compressedBytes = from->Settings().compressedBytes;
        // The copy reports to the host of this buffer, not to that of the source.
        record->SetEventHost(GetEventHost());
        return record;
    };
    m_Current = copyRecord(other.m_Current);
    m_Backup = copyRecord(other.m_Backup);
    m_MipMapMode.store(other.m_MipMapMode.load());
    m_MipMapLODBias.store(other.m_MipMapLODBias.load());
    m_AnisotropyDegree.store(other.m_AnisotropyDegree.load());
    m_Dirty.store(other.m_Dirty.load());
    m_TextureParamsChanged.store(other.m_TextureParamsChanged.load());
}

void CImageBuffer::ValidatePixelFormat(const ImagePixelFormat& format) const
{
    // Width, height and pitch are multiplied later to size copies, so the shape is settled here.
    // Products are formed in 64 bits because width times 4 can exceed int32_t. A pitch may be
    // larger than the row, so width 10 needs at least 40 and 48 passes; the last test counts that
    // padding against the cap too.
    ZV_CHECK(format.width != 0 && format.height != 0 && format.pitch != 0, kErrorImageBadFormat, "zero image side");
    ZV_CHECK(format.formatCode == kImageFormatRGBA, kErrorImageBadFormat, "image format not 32-bit");
    ZV_CHECK(format.extra[1] == 0 && format.extra[2] == 0 && format.extra[3] == 0, kErrorImageBadSettings,
             "image format reserved words not zero");
    ZV_CHECK(format.width > 0 && format.height > 0 && IsImageShapeAllowed(format.width, format.height, 4) &&
                 int64_t{format.pitch} >= int64_t{format.width} * 4 &&
                 IsImageShapeAllowed(format.pitch, format.height, 1),
             kErrorImageBadFormat, "image shape not 4 bytes a pixel within the cap");
}

// The caller must supply pitch times height bytes, padding included. Without computeFlags the
// flags in the format are taken as given.
void CImageBuffer::SetPixels(const ImagePixelFormat& format, const uint8_t* pixels, bool computeFlags)
{
    ValidatePixelFormat(format);
    ZV_CHECK(pixels != nullptr, kErrorImageBadFormat, "image pixels missing");
    std::lock_guard<std::recursive_mutex> lock(m_PixelLock);
    m_PurePixels.assign(pixels, pixels + BlockBytes(format));
    m_PureFormat = format;
    if (computeFlags)
        ScanFlags(m_PurePixels, m_PureFormat);
    // The compressed bytes and display pixels came from the former pure pixels. With both gone,
    // the next use encodes and decodes the new ones.
    m_Current->FreeBytes();
    FreeDisplayPixels();
    m_Dirty.store(true);
}

void CImageBuffer::GetPureBuffer(std::vector<uint8_t>& pixels, ImagePixelFormat& format)
{
    std::lock_guard<std::recursive_mutex> lock(m_PixelLock);
    pixels = m_PurePixels;
    format = m_PureFormat;
}

void CImageBuffer::GetRawBuffer(std::vector<uint8_t>& pixels, ImagePixelFormat& format)
{
    UseRawBuffer([&](const std::vector<uint8_t>& raw, const ImagePixelFormat& rawFormat) {
        pixels = raw;
        format = rawFormat;
    });
}

// Takes no lock for its own tests, so the caller must hold m_PixelLock. Display pixels that exist
// are kept; otherwise they are built from the best form at hand.
void CImageBuffer::MakeDisplayPixels()
{
    if (!m_RawPixels.empty())
        return;
    // Compressed bytes come before pure pixels. Pure pixels are not shown directly but go through
    // Encode and Decode, so the display has the loss and scaling of the compressed form.
    if (m_Current->HasBytes()) {
        Decode();
    } else if (!m_PurePixels.empty()) {
        Encode();
        Decode();
    } else {
        MakePlaceholder(false);
    }
}

// Replaces the display pixels alone; pure pixels and records stay. A width or height of zero or
// less empties them, and then pixels may be null. As MakeDisplayPixels treats empty pixels as not
// yet built, it will make them anew after that.
void CImageBuffer::WriteRawPixels(const ImagePixelFormat& format, const uint8_t* pixels)
{
    const bool empty = format.width <= 0 || format.height <= 0;
    if (!empty) {
        ZV_CHECK(IsImageShapeAllowed(format.width, format.height, 4), kErrorGeneric, "image pixels above the cap");
        ZV_CHECK(int64_t{format.pitch} >= int64_t{format.width} * 4, kErrorGeneric,
                 "image pitch below 4 bytes a pixel");
        ZV_CHECK(IsImageShapeAllowed(format.pitch, format.height, 1), kErrorGeneric, "image rows above the cap");
        ZV_CHECK(pixels != nullptr, kErrorGeneric, "image pixels missing");
    }
    {
        std::lock_guard<std::recursive_mutex> lock(m_PixelLock);
        m_RawPixels.assign(pixels, pixels + (empty ? 0 : BlockBytes(format)));
        m_RawFormat = format;
        if (empty) {
            m_RawFormat.width = 0;
            m_RawFormat.height = 0;
        }
        m_Dirty.store(true);
    }
    // Announced after the lock is released, so listeners do not run while this call holds the
    // pixels.
    NotifyChanged();
}

// Gives the format last recorded, without building display pixels. After SetCompressedData that is
// the size in the block's header; Decode may then change it, for instance from 300 to 512.
ImagePixelFormat CImageBuffer::GetRawFormat()
{
    std::lock_guard<std::recursive_mutex> lock(m_PixelLock);
    return m_RawFormat;
}

int32_t CImageBuffer::GetWidth()
{
    return GetRawFormat().width;
}

int32_t CImageBuffer::GetHeight()
{
    return GetRawFormat().height;
}

int32_t CImageBuffer::GetPureWidth()
{
    std::lock_guard<std::recursive_mutex> lock(m_PixelLock);
    return m_PureFormat.width;
}

int32_t CImageBuffer::GetPureHeight()
{
    std::lock_guard<std::recursive_mutex> lock(m_PixelLock);
    return m_PureFormat.height;
}

void CImageBuffer::ReleaseDisplayPixels()
{
    std::lock_guard<std::recursive_mutex> lock(m_PixelLock);
    FreeDisplayPixels();
}

// The caller holds m_PixelLock. Clearing alone would keep the memory, hence the request to shrink.
// m_RawFormat is left, so width and height can still be asked for.
void CImageBuffer::FreeDisplayPixels()
{
    m_RawPixels.clear();
    m_RawPixels.shrink_to_fit();
}

// Answers whether scaling is needed. A 300 by 5 image gives 512 by 8 with a pitch of 2048 and
// true; 256 by 64 keeps its sides and gives false.
bool CImageBuffer::ComputeDisplayFormat(const ImagePixelFormat& source, ImagePixelFormat& display)
{
    display = source;
    display.width = ClampDisplaySide(NextPowerOfTwo(source.width));
    display.height = ClampDisplaySide(NextPowerOfTwo(source.height));
    display.pitch = display.width * 4;
    return display.width != source.width || display.height != source.height;
}

// Stands in when there is nothing to show: 16 by 16 pixels, either a colour ramp with full alpha
// or all zero bytes with the alpha flag set.
void CImageBuffer::MakePlaceholder(bool gradient)
{
    std::lock_guard<std::recursive_mutex> lock(m_PixelLock);
    m_RawFormat = ImagePixelFormat{};
    m_RawFormat.formatCode = kImageFormatRGBA;
    m_RawFormat.width = kPlaceholderSide;
    m_RawFormat.height = kPlaceholderSide;
    m_RawFormat.pitch = kPlaceholderSide * 4;
    m_RawPixels.assign(kPlaceholderSide * kPlaceholderSide * 4, 0);
    if (gradient) {
        for (int32_t r = 0; r < kPlaceholderSide; ++r) {
            for (int32_t c = 0; c < kPlaceholderSide; ++c) {
                uint8_t* p = &m_RawPixels[static_cast<size_t>((r * kPlaceholderSide + c) * 4)];
                p[0] = static_cast<uint8_t>(16 * r);
                // The remainder matters in row 0, where 16 times 16 is 256 and becomes 0; row 1
                // gives 240.
                p[1] = static_cast<uint8_t>(((16 - r) * 16) % 256);
                p[2] = static_cast<uint8_t>(16 * c);
                p[3] = 255;
            }
        }
    } else {
        m_RawFormat.alpha = true;
    }
    m_Dirty.store(true);
}

void CImageBuffer::MakeAlphaFromLuminance()
{
    std::lock_guard<std::recursive_mutex> lock(m_PixelLock);
    ZV_CHECK(!m_PurePixels.empty(), kErrorImageBadFormat, "no pure pixels");
    ZV_CHECK(m_PureFormat.width != 0 && m_PureFormat.height != 0, kErrorImageBadFormat, "zero image side");
    ZV_CHECK(m_PureFormat.formatCode == kImageFormatRGBA, kErrorImageBadFormat, "image format not 32-bit");
    for (size_t i = 0; i + 4 <= m_PurePixels.size(); i += 4) {
        uint8_t* p = &m_PurePixels[i];
        // The weights add up to 1, so the result stays within a byte. Bytes 100, 200, 0 give about
        // 148 as alpha, and the colour bytes are not changed.
        p[3] = static_cast<uint8_t>(FloatToInt(0.11f * p[2] + 0.59f * p[1] + 0.3f * p[0]));
    }
    m_PureFormat.alpha = true;
    m_Current->FreeBytes();
    FreeDisplayPixels();
    m_Dirty.store(true);
}

// Turns the pure pixels into brightness slopes, two signed bytes a pixel: left minus right, then
// the row above minus the row below. The pairs are packed at the front of the pixel block and its
// second half is zeroed, while width, height and format code stay.
void CImageBuffer::MakeBumpMap()
{
    std::lock_guard<std::recursive_mutex> lock(m_PixelLock);
    ZV_CHECK(!m_PurePixels.empty(), kErrorImageBadFormat, "no pure pixels");
    ZV_CHECK(m_PureFormat.width != 0 && m_PureFormat.height != 0, kErrorImageBadFormat, "zero image side");
    ZV_CHECK(m_PureFormat.formatCode == kImageFormatRGBA, kErrorImageBadFormat, "image format not 32-bit");
    const int32_t width = m_PureFormat.width, height = m_PureFormat.height, pitch = m_PureFormat.pitch;
    auto luminance = [&](int32_t x, int32_t y) {
        const uint8_t* p =
            &m_PurePixels[static_cast<size_t>(y) * static_cast<size_t>(pitch) + static_cast<size_t>(x) * 4];
        return FloatToInt(0.3f * p[0] + 0.59f * p[1] + 0.11f * p[2]);
    };
    // Collected apart from the pixels, since each slope reads neighbours that writing in place
    // would already have overwritten.
    std::vector<uint8_t> gradient(static_cast<size_t>(width) * static_cast<size_t>(height) * 2);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            // At a border the pixel itself replaces the missing neighbour, so column 0 compares
            // itself with column 1.
            const int32_t left = x > 0 ? x - 1 : x, right = x + 1 < width ? x + 1 : x;
            const int32_t previous = y > 0 ? y - 1 : y, next = y + 1 < height ? y + 1 : y;
            uint8_t* pair =
                &gradient[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 2];
            // Brightness 100 on the left and 140 on the right gives -40, stored as the byte 216.
            pair[0] = static_cast<uint8_t>(static_cast<int8_t>(luminance(left, y) - luminance(right, y)));
            pair[1] = static_cast<uint8_t>(static_cast<int8_t>(luminance(x, previous) - luminance(x, next)));
        }
    }
    const size_t half = m_PurePixels.size() / 2;
    std::memcpy(m_PurePixels.data(), gradient.data(), std::min(half, gradient.size()));
    std::memset(m_PurePixels.data() + half, 0, m_PurePixels.size() - half);
    m_PureFormat.alpha = true;
    m_PureFormat.luminance = false;
    // The default JPEG type would alter the packed slopes, which are no longer colours.
    m_Current->Settings().type = kImageCompressionLossless;
    m_Current->FreeBytes();
    FreeDisplayPixels();
    m_Dirty.store(true);
}

// Compresses the pure pixels into the current record, scaled down first if the settings or the
// side limit ask for it. The record gets its bytes in the last step, so a failure before that
// leaves the earlier ones in place.
void CImageBuffer::Encode()
{
    std::lock_guard<std::recursive_mutex> lock(m_PixelLock);
    ZV_CHECK(!m_PurePixels.empty(), kErrorImageNoPixels, "no pure pixels to encode");
    const ImageCompressionSettings settings = m_Current->Settings();
    CCFImageBufferNode node;
    // At size 100 with both sides up to 2048 the pixels are encoded as they are, with their own
    // pitch.
    if (settings.size != 100.0f || m_PureFormat.width > kMaxDisplaySide || m_PureFormat.height > kMaxDisplaySide) {
        // Size 50 with scale factor 1 turns a side of 1000 into 500. Each side is clamped by
        // itself, so 4096 by 1024 at size 100 becomes 2048 by 1024 and its proportions change.
        auto target = [&](int32_t side) {
            return ClampDisplaySide(
                FloatToInt(double{settings.size} * (static_cast<double>(settings.scaleFactor) * side) * 0.01));
        };
        ImagePixelFormat format = m_PureFormat;
        format.width = target(m_PureFormat.width);
        format.height = target(m_PureFormat.height);
        format.pitch = format.width * 4;
        // The resampler reads tight rows.
        std::vector<uint8_t> tight;
        const std::vector<uint8_t>* source = &m_PurePixels;
        if (m_PureFormat.pitch != m_PureFormat.width * 4) {
            const size_t row = static_cast<size_t>(m_PureFormat.width) * 4;
            tight.resize(row * static_cast<size_t>(m_PureFormat.height));
            for (int32_t y = 0; y < m_PureFormat.height; ++y)
                std::memcpy(&tight[row * static_cast<size_t>(y)],
                            &m_PurePixels[static_cast<size_t>(m_PureFormat.pitch) * static_cast<size_t>(y)], row);
            source = &tight;
        }
        std::vector<uint8_t> scaled;
        ScaleImagePixelsAlloc(kScaleFilterSmooth, ImageBlockView{*source, m_PureFormat.width, m_PureFormat.height},
                              scaled, format.width, format.height, 4);
        CImageTrans::PixelsToCFImage(scaled, format, node);
    } else {
        CImageTrans::PixelsToCFImage(m_PurePixels, m_PureFormat, node);
    }
    CImageTrans::SetCFImageInfo(settings, node);
    ImageCompressor compressor;
    compressor.SetQuality(settings.type, settings.quality);
    CMemoryStream memory;
    CDataOutputStream out(memory.GetOutputStream());
    compressor.CompressCFImage(node, out);
    m_Current->SetBytes(TakeBytes(memory));
}

void CImageBuffer::Decode()
{
    std::lock_guard<std::recursive_mutex> lock(m_PixelLock);
    ZV_CHECK(m_Current->HasBytes(), kErrorGeneric, "no compressed bytes to decode");
    // May put another buffer's record with equal content in place of m_Current, so it must run
    // before the reference to the bytes is taken.
    GetCompressedDataID();
    // Decoded in place from the record's bytes: a whole-file block goes
    // straight into its pixels, with no copy of the bytes and no node.
    const std::vector<uint8_t>& bytes = m_Current->GetBytes();
    ImagePixelFormat decodedFormat;
    std::vector<uint8_t> decoded;
    ImageCompressor().DecompressToPixels(bytes.data(), bytes.size(), decoded, decodedFormat);
    ImagePixelFormat display;
    // Display sides are powers of two from 8 to 2048; a decoded image that already fits is moved
    // into place without resampling.
    if (ComputeDisplayFormat(decodedFormat, display)) {
        std::vector<uint8_t> scaled;
        ScaleImagePixelsAlloc(kScaleFilterSmooth, ImageBlockView{decoded, decodedFormat.width, decodedFormat.height},
                              scaled, display.width, display.height, 4);
        decoded = std::move(scaled);
    }
    // Only now, with everything decoded, is the buffer changed.
    m_RawPixels = std::move(decoded);
    m_RawFormat = display;
    m_Dirty.store(true);
}

// Encodes first when there are no bytes, so the settings describe an existing compressed form.
// Without pure pixels as well, Encode raises kErrorImageNoPixels.
ImageCompressionSettings CImageBuffer::GetCompressionSettings()
{
    std::lock_guard<std::recursive_mutex> lock(m_PixelLock);
    if (!m_Current->HasBytes())
        Encode();
    return m_Current->Settings();
}

std::vector<uint8_t> CImageBuffer::GetCompressedData(ImageCompressionSettings& settings)
{
    std::lock_guard<std::recursive_mutex> lock(m_PixelLock);
    // Must come before the bytes are read, as it creates them when they are absent. The lock held
    // around both keeps settings and bytes from the same record.
    settings = GetCompressionSettings();
    return m_Current->GetBytes();
}

void CImageBuffer::SetCompressionSettings(const ImageCompressionSettings& settings)
{
    // Written as ranges that must hold, so a NaN is refused too.
    ZV_CHECK(settings.quality >= 0.0f && settings.quality <= 100.0f, kErrorImageBadSettings, "quality outside 0..100");
    ZV_CHECK(settings.size >= 0.0f && settings.size <= 100.0f, kErrorImageBadSettings, "size outside 0..100");
    ZV_CHECK(settings.reserved[0] == 0 && settings.reserved[1] == 0 && settings.reserved[2] == 0 &&
                 settings.reserved[3] == 0,
             kErrorImageBadSettings, "settings reserved words not zero");
    std::lock_guard<std::recursive_mutex> lock(m_PixelLock);
    const ImageCompressionSettings& current = m_Current->Settings();
    if (settings.type == current.type && settings.quality == current.quality && settings.size == current.size)
        return;
    m_Current->Settings() = settings;
    // The pixels are compressed anew at once just in client mode and with pure pixels present;
    // otherwise the new settings wait in the record for a later Encode.
    if (!m_PurePixels.empty() && IsClientModeSet()) {
        Encode();
        FreeDisplayPixels();
        m_Dirty.store(true);
    }
}

// Puts a finished compressed block in place of the current record and keeps the former one for
// RestoreCompressedBackup. Pure pixels are not touched. Null bytes are ignored; a block shorter
// than its header raises.
void CImageBuffer::SetCompressedData(int32_t count, const uint8_t* bytes, const CGUID* contentId,
                                     CMediaMemoryShare held)
{
    if (bytes == nullptr)
        return;
    ZV_CHECK(count >= kImageBlockHeaderBytes, kErrorImageBlockTag, "image block shorter than its header");
    // Read the header before anything changes: a block whose header does not
    // read leaves the buffer as it was.
    ImagePixelFormat format;
    {
        CMemoryStream memory;
        memory.GetOutputStream()->Write(bytes, kImageBlockHeaderBytes);
        CDataInputStream in(memory.GetInputStream());
        ImageCompressor().ReadFormat(in, format);
    }
    std::lock_guard<std::recursive_mutex> lock(m_PixelLock);
    // A backup that has bytes is not overwritten, so after two blocks in a row the restore still
    // leads back to the record saved before the first, provided that one had bytes.
    if (!m_Backup->HasBytes())
        m_Backup = m_Current;
    ZVSharedPtr<CImageBufferData> record(new CImageBufferData);
    record->SetEventHost(GetEventHost());
    record->Settings() = m_Backup->Settings();
    record->SetBytes(std::vector<uint8_t>(bytes, bytes + count));
    record->HoldMediaMemory(std::move(held));
    if (contentId != nullptr && !contentId->IsNull()) {
        record->SetContentID(*contentId);
        // The search for equal content is put off until GetCompressedDataID, which Decode calls.
        m_ContentIdGiven = true;
    }
    // The host registers unseen content under the record's owner, so the record must name this
    // buffer.
    record->SetOwnerID(*GetUniqueID());
    m_Current = record;
    // Gives the size before anything is decoded; Decode sets the display format later.
    m_RawFormat = format;
    FreeDisplayPixels();
    m_Dirty.store(true);
}

// Answers true and marks the buffer dirty even when there was no backup to return to.
bool CImageBuffer::RestoreCompressedBackup()
{
    {
        std::lock_guard<std::recursive_mutex> lock(m_PixelLock);
        if (m_Backup->HasBytes()) {
            m_Current = m_Backup;
            // A fresh empty record keeps the pointer valid and stops the backup from being the
            // same record as the current one.
            m_Backup = ZVSharedPtr<CImageBufferData>(new CImageBufferData);
            m_Backup->SetEventHost(GetEventHost());
            FreeDisplayPixels();
            std::lock_guard<std::mutex> remote(m_RemoteLock);
            // Forgetting the source lets LoadRemoteSource fetch the same address again.
            m_RemoteSource = CString();
        }
    }
    m_Dirty.store(true);
    return true;
}

bool CImageBuffer::HasCompressedBackup()
{
    std::lock_guard<std::recursive_mutex> lock(m_PixelLock);
    return m_Backup->HasBytes();
}

// Names the compressed record, not this buffer, so two buffers that share a record return the same
// id. The first call after a content id was given also asks the host for equal content and may
// swap the record.
CGUID CImageBuffer::GetCompressedDataID()
{
    std::lock_guard<std::recursive_mutex> lock(m_PixelLock);
    if (m_ContentIdGiven) {
        // Cleared before the lookup, so the host is asked once for each id given, even if the
        // lookup fails.
        m_ContentIdGiven = false;
        if (IBufferEventHost* host = GetEventHost()) {
            CSharedBuffer* shared = nullptr;
            // A copy, because the id belongs to the record that ShareCompressedData may replace.
            const CGUID content = *m_Current->GetContentID();
            if (host->FindDuplicateBuffer(*m_Current, shared)) {
                ZV_CHECK(shared != nullptr, kErrorGeneric, "source asset without a buffer");
                ShareCompressedData(*shared, content);
            }
        }
    }
    return *m_Current->GetUniqueID();
}

// Adopts the other buffer's record itself, not a copy, so the bytes are held once. If neither of
// its records has the content id, this buffer keeps its own.
void CImageBuffer::ShareCompressedData(CSharedBuffer& other, const CGUID& contentId)
{
    ZV_CHECK(other.GetKind() == kBufferKindImage, kErrorGeneric, "sharing with a buffer that is not an image");
    auto* image = dynamic_cast<CImageBuffer*>(&other);
    ZV_CHECK(image != nullptr, kErrorGeneric, "sharing with a buffer that is not an image");
    if (image == this)
        return;
    ZVSharedPtr<CImageBufferData> backup, current;
    {
        std::lock_guard<std::recursive_mutex> lock(image->m_PixelLock);
        backup = image->m_Backup;
        current = image->m_Current;
    }
    std::lock_guard<std::recursive_mutex> lock(m_PixelLock);
    // The backup is compared first: the other buffer's original content lies there while a
    // replacement block is current.
    if (*backup->GetContentID() == contentId)
        m_Current = backup;
    else if (*current->GetContentID() == contentId)
        m_Current = current;
}

// The returned pointer shares ownership, so the record stays alive even if the buffer replaces it
// later.
ZVSharedPtr<CImageBufferData> CImageBuffer::GetCompressedRecord()
{
    std::lock_guard<std::recursive_mutex> lock(m_PixelLock);
    return m_Current;
}

void CImageBuffer::SetMipMapMode(int32_t mode)
{
    const int32_t old = m_MipMapMode.load();
    if (old == mode)
        return;
    // Switching mip maps on or off also makes the pixels dirty; going from mode 1 to 2 changes
    // just the texture parameters.
    if (old == 0 || mode == 0)
        m_Dirty.store(true);
    m_MipMapMode.store(mode);
    m_TextureParamsChanged.store(true);
}

void CImageBuffer::SetMipMapLODBias(float bias)
{
    if (m_MipMapLODBias.load() == bias)
        return;
    m_MipMapLODBias.store(bias);
    m_TextureParamsChanged.store(true);
}

void CImageBuffer::SetAnisotropyDegree(int32_t degree)
{
    if (m_AnisotropyDegree.load() == degree)
        return;
    m_AnisotropyDegree.store(degree);
    m_TextureParamsChanged.store(true);
}

// Starts a background load on the image pool. It does nothing while a load is under way, whatever
// the address, or when the address is already the recorded source. The lock is held through
// Submit, so a job that reports through OnRemoteLoadDone waits until its ticket is stored.
void CImageBuffer::LoadRemoteSource(const CString& url, std::shared_ptr<CMediaLoads> loads)
{
    std::lock_guard<std::mutex> lock(m_RemoteLock);
    if (m_Loading || m_RemoteSource.EqualsText(url.GetText(), url.GetLength(), false))
        return;
    // A finished loader's job is at its end: let it go before the next one.
    if (m_LoaderTicket != 0)
        m_Loads->GetImagePool().CancelOrWait(std::exchange(m_LoaderTicket, 0));
    m_Loader.reset();
    if (loads)
        m_Loads = std::move(loads);
    else if (!m_Loads)
        m_Loads = CMediaLoads::Make();
    m_Loading = true;
    m_RemoteSource = url;
    m_Loaded = false;
    m_Loader = std::make_unique<CImageBufferLoader>(*this, url, CImageBufferLoader::kMaxRemoteImageBytes,
                                                    m_Loads->GetMemory());
    CImageBufferLoader* loader = m_Loader.get();
    try {
        m_LoaderTicket = m_Loads->GetImagePool().Submit([loader] { loader->Run(0); }, CMediaLoads::ServerOf(url));
    } catch (...) {
        // No thread to load it with: it is not loading, and a later load may try again.
        m_Loader.reset();
        m_Loading = false;
        m_RemoteSource = CString();
        // Threads in WaitForRemoteLoad must wake here, since no job will report the end.
        m_RemoteDone.notify_all();
        throw;
    }
}

// Ends the loading state and wakes the waiters. A cancelled load also clears the source, because
// LoadRemoteSource would otherwise take the same address as already handled.
void CImageBuffer::OnRemoteLoadDone(bool cancelled)
{
    std::lock_guard<std::mutex> lock(m_RemoteLock);
    m_Loading = false;
    m_Loaded = !cancelled;
    if (cancelled)
        m_RemoteSource = CString();
    m_RemoteDone.notify_all();
}

CString CImageBuffer::GetRemoteSource()
{
    std::lock_guard<std::mutex> lock(m_RemoteLock);
    return m_RemoteSource;
}

bool CImageBuffer::IsRemoteLoading()
{
    std::lock_guard<std::mutex> lock(m_RemoteLock);
    return m_Loading;
}

bool CImageBuffer::IsRemoteLoaded()
{
    std::lock_guard<std::mutex> lock(m_RemoteLock);
    return m_Loaded;
}

// Waits for the load to report its end, then for its job to return. It must not be called from the
// loader's own job, which would wait for itself.
void CImageBuffer::WaitForRemoteLoad()
{
    std::unique_lock<std::mutex> lock(m_RemoteLock);
    m_RemoteDone.wait(lock, [this] { return !m_Loading; });
    const uint64_t ticket = std::exchange(m_LoaderTicket, 0);
    // Ticket, loader and pool are taken into locals under the lock: no other thread can finish the
    // same job twice, and the loader lives until the job has returned.
    std::unique_ptr<CImageBufferLoader> loader = std::move(m_Loader);
    std::shared_ptr<CMediaLoads> loads = m_Loads;
    lock.unlock();
    // The job said it is done; it only returns now.
    if (ticket != 0)
        loads->GetImagePool().CancelOrWait(ticket);
}

void CImageBuffer::StopLoader()
{
    uint64_t ticket = 0;
    std::unique_ptr<CImageBufferLoader> loader;
    std::shared_ptr<CMediaLoads> loads;
    {
        // The abort is signalled under the lock, but the wait follows outside it, because the job
        // needs m_RemoteLock to report in OnRemoteLoadDone and would otherwise block for good.
        std::lock_guard<std::mutex> lock(m_RemoteLock);
        if (m_Loader)
            m_Loader->Abort();
        ticket = std::exchange(m_LoaderTicket, 0);
        loader = std::move(m_Loader);
        loads = m_Loads;
    }
    // A job not yet begun never runs; one under way ends at once.
    if (ticket != 0)
        loads->GetImagePool().CancelOrWait(ticket);
}

void CImageBuffer::AddSink(IImageSink* sink)
{
    if (sink == nullptr)
        return;
    std::lock_guard<std::mutex> lock(m_SinkLock);
    // Removing it first keeps a sink listed once; adding it again moves it to the end of the
    // calling order.
    std::erase(m_Sinks, sink);
    m_Sinks.push_back(sink);
}

void CImageBuffer::RemoveSink(IImageSink* sink)
{
    std::lock_guard<std::mutex> lock(m_SinkLock);
    std::erase(m_Sinks, sink);
}

int32_t CImageBuffer::GetSinkCount()
{
    std::lock_guard<std::mutex> lock(m_SinkLock);
    return static_cast<int32_t>(m_Sinks.size());
}

// Sinks are called with m_SinkLock held, so when RemoveSink returns, no call from here to that
// sink is still running. The lock is not recursive: a sink must not add, remove or count sinks
// from within OnRemoteLoadResult.
void CImageBuffer::BroadcastRemoteLoadResult(int32_t eventId)
{
    std::lock_guard<std::mutex> lock(m_SinkLock);
    for (IImageSink* sink : m_Sinks)
        sink->OnRemoteLoadResult(eventId);
}

CString CImageBuffer::GetPureSizeText()
{
    std::lock_guard<std::recursive_mutex> lock(m_PixelLock);
    return CString::Formatted(u"%ldx%ld", m_PureFormat.width, m_PureFormat.height);
}

// Describes the settings as they stand and encodes nothing. With 2048 compressed bytes, size 50,
// JPEG quality 75 and a pure image of 300 by 200, the text is "2.0k 150x100 JPEG-75".
CString CImageBuffer::GetCompressionInfoText()
{
    std::lock_guard<std::recursive_mutex> lock(m_PixelLock);
    const ImageCompressionSettings& settings = m_Current->Settings();
    auto encoded = [&](int32_t side) { return FloatToIntRounded(double{settings.size} * side * 0.01); };
    CString type;
    switch (settings.type) {
        case kImageCompressionLossless:
            type = u"Lossless";
            break;
        case kImageCompressionJpeg:
            type = CString::Formatted(u"JPEG-%d", FloatToIntRounded(settings.quality));
            break;
        case kImageCompressionPalette:
            type = u"Palette";
            break;
        case kImageCompressionNone:
            type = u"Uncompressed";
            break;
        default:
            type = u"UNKNOWN";
    }
    return CString::Formatted(u"%.1fk %ldx%ld %s", settings.compressedBytes / 1024.0, encoded(m_PureFormat.width),
                              encoded(m_PureFormat.height), type);
}

void CImageBuffer::WriteReportHTML(CString& html)
{
    // The fragment is appended, so text already in html stays.
    html += CString(u"\r\n<div class='imagebuffer'>");
    html += CString(u"Original Size: ") + GetPureSizeText() + CString(u"<br>\r\n");
    html += CString(u"Compression Info: ") + GetCompressionInfoText() + CString(u"<br>\r\n");
    html += CString(u"</div>");
}

void CImageBuffer::SetContentID(const CGUID& id)
{
    CSharedBuffer::SetContentID(id);
    std::lock_guard<std::recursive_mutex> lock(m_PixelLock);
    m_Current->SetContentID(id);
}

// The records are shared buffers with a host of their own, so both must follow a change of host.
void CImageBuffer::SetEventHost(IBufferEventHost* host)
{
    CSharedBuffer::SetEventHost(host);
    std::lock_guard<std::recursive_mutex> lock(m_PixelLock);
    m_Current->SetEventHost(host);
    m_Backup->SetEventHost(host);
}

void CImageBuffer::ComputeContentID()
{
    // Held from the computation to the copy, so the id cannot land on a record put in place
    // meanwhile.
    std::lock_guard<std::recursive_mutex> lock(m_PixelLock);
    CSharedBuffer::ComputeContentID();
    m_Current->SetContentID(*GetContentID());
}

// The lock covers this call alone; the caller must keep the record from changing while it uses the
// pointer.
const uint8_t* CImageBuffer::GetData(int32_t& count)
{
    std::lock_guard<std::recursive_mutex> lock(m_PixelLock);
    return m_Current->GetData(count);
}

void CImageBuffer::NotifyChanged()
{
    // Without a host, or with a host that has no dispatcher, the change goes unannounced.
    if (IBufferEventHost* host = GetEventHost())
        if (CEventDispatch* dispatch = host->GetEventDispatch())
            dispatch->NotifyBufferChanged(GetKind(), *GetUniqueID(), this);
}

// Pixels count by capacity, the memory really reserved, and records by the size of their bytes. A
// record shared by several buffers is counted in each of them.
size_t CImageBuffer::GetHeldBytes()
{
    std::lock_guard<std::recursive_mutex> lock(m_PixelLock);
    size_t bytes = m_PurePixels.capacity() + m_RawPixels.capacity();
    if (m_Current->HasBytes())
        bytes += m_Current->GetBytes().size();
    if (m_Backup->HasBytes())
        bytes += m_Backup->GetBytes().size();
    return bytes;
}

// Reports the members that hold something, by size in use and not by capacity, so the sum can be
// below GetHeldBytes for the same pixels.
void CImageBuffer::ReportMembers(CTrackedObject& record)
{
    std::lock_guard<std::recursive_mutex> lock(m_PixelLock);
    if (!m_PurePixels.empty())
        record.AddMemberSize("m_PureBuffer1", static_cast<int32_t>(m_PurePixels.size()));
    if (m_Current->HasBytes())
        record.AddMemberSize("m_CompressedBuffer2", static_cast<int32_t>(m_Current->GetBytes().size()));
    if (!m_RawPixels.empty())
        record.AddMemberSize("m_RawBuffer3", static_cast<int32_t>(m_RawPixels.size()));
    if (m_Backup->HasBytes())
        record.AddMemberSize("m_CompressedBufferBackup", static_cast<int32_t>(m_Backup->GetBytes().size()));
    std::lock_guard<std::mutex> remote(m_RemoteLock);
    if (!m_RemoteSource.IsEmpty())
        record.AddMemberSize("m_RemoteSource", m_RemoteSource.GetLength() * 4);
}
