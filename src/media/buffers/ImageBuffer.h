// The pixels of one image, shared between the components that show it through
// ZVSharedPtr. A buffer keeps up to three forms of the same picture:
// - the pure pixels, as a loader, a converter or a script set them;
// - the compressed form (an image data block in a CImageBufferData), what the
//   media file stores, with a backup of the previous one;
// - the display pixels, sides powers of two from 8 to 2048, made on demand
//   for the renderers and always decoded from the compressed form, so that
//   they show what the file will store.
// Pixels are 4 bytes each, kept by position (decoders give blue, green, red,
// alpha), rows bottom up.
//
// The pixel lock guards the pixels, formats and records; the remote lock the
// remote source and its flags; the sink lock the image sinks. A remote load
// runs as a job of the presentation's image threads, with a loader the
// buffer owns: destroying the buffer aborts the download and waits for the
// job (or takes it back before it begins).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "foundation/text/CString.h"
#include "foundation/values/ZVSharedPtr.h"
#include "media/buffers/ImageBufferData.h"
#include "media/buffers/ImageSink.h"
#include "media/buffers/SharedBuffer.h"
#include "media/stream/MediaLoads.h"
#include "zmfile/image/ImagePixelFormat.h"

class CImageBufferLoader;

// Failures of the image buffer.
constexpr uint32_t kErrorImageBadSettings = 0x80043AC4u;  // reserved words, quality or size out of range
constexpr uint32_t kErrorImageNoPixels = 0x80043AC5u;     // encoding without pure pixels
constexpr uint32_t kErrorImageBadFormat = 0x80043AC8u;    // a pixel format the buffer does not take

// The tag renderers sort image items by.
constexpr uint32_t kImageBufferRenderTag = 0x5A564942u;  // 'ZVIB'

class CImageBuffer : public CSharedBuffer {
public:
    // kBufferKindImage, kBufferKindTextImage or kBufferKindVideo.
    explicit CImageBuffer(int32_t kind = kBufferKindImage);
    // A copy of the other's pixels, records and settings under its lock, with
    // a unique id of its own and no content id.
    CImageBuffer(CImageBuffer& other);
    ~CImageBuffer() override;

    // Copies pixels, records, formats and settings from the other, both pixel
    // locks held (taken in address order). Assigning to itself does nothing.
    void Assign(CImageBuffer& other);

    uint32_t GetRenderTag() const { return kImageBufferRenderTag; }
    // What render contexts key the image's texture by: the unique id, which
    // the buffer's release notification carries.
    CGUID GetKey() { return *GetUniqueID(); }

    // --- pixels and formats
    // The pure pixels: format 2, non-zero sides and pitch (else 0x80043AC8),
    // the last three reserved words 0 (else 0x80043AC4); nothing changes on a
    // failure. Frees the compressed bytes and the display pixels.
    void SetPixels(const ImagePixelFormat& format, const uint8_t* pixels, bool computeFlags);
    // Copies of the pure pixels and their format.
    void GetPureBuffer(std::vector<uint8_t>& pixels, ImagePixelFormat& format);
    // The display pixels, made first when absent (decoded, encoded then
    // decoded, or the 16 x 16 placeholder). A decoder failure propagates with
    // the buffer unchanged.
    void GetRawBuffer(std::vector<uint8_t>& pixels, ImagePixelFormat& format);
    // Runs use on the display pixels (made first when absent) under the pixel
    // lock, without a copy.
    template <class Use>
    void UseRawBuffer(Use&& use)
    {
        std::lock_guard<std::recursive_mutex> lock(m_PixelLock);
        MakeDisplayPixels();
        use(static_cast<const std::vector<uint8_t>&>(m_RawPixels), static_cast<const ImagePixelFormat&>(m_RawFormat));
    }
    // Display pixels written directly (text, video frames). A record that is
    // not 4 bytes a pixel, a shape above the image cap or missing pixels raise
    // 0x80004005 and leave the buffer as it was; a zero side empties them.
    void WriteRawPixels(const ImagePixelFormat& format, const uint8_t* pixels);
    ImagePixelFormat GetRawFormat();
    int32_t GetWidth();
    int32_t GetHeight();
    virtual int32_t GetPureWidth();
    virtual int32_t GetPureHeight();
    virtual void ReleaseDisplayPixels();
    // The display shape for a decoded shape: powers of two clamped to 8..2048,
    // pitch width x 4, the flags kept. True when the shape changed. A side
    // above 2^30 raises 0x80043AC8.
    static bool ComputeDisplayFormat(const ImagePixelFormat& source, ImagePixelFormat& display);

    // Set when the display pixels change; renderers clear it after upload.
    bool IsDirty() const { return m_Dirty.load(std::memory_order_acquire); }
    void SetDirty(bool dirty) { m_Dirty.store(dirty, std::memory_order_release); }
    std::recursive_mutex& GetPixelLock() { return m_PixelLock; }

    // A 16 x 16 display block: transparent black, or an opaque gradient.
    void MakePlaceholder(bool gradient);
    void MakeAlphaFromLuminance();
    void MakeBumpMap();

    // --- compression
    void Encode();
    void Decode();
    ImageCompressionSettings GetCompressionSettings();
    // The settings and a copy of the compressed bytes, encoding first when needed.
    std::vector<uint8_t> GetCompressedData(ImageCompressionSettings& settings);
    void SetCompressionSettings(const ImageCompressionSettings& settings);
    // Installs an image data block; the current record becomes the backup
    // when there is none. A null content id leaves the id to be computed.
    // The new record keeps the media memory its download took.
    void SetCompressedData(int32_t count, const uint8_t* bytes, const CGUID* contentId,
                           CMediaMemoryShare held = CMediaMemoryShare());
    bool RestoreCompressedBackup();
    bool HasCompressedBackup();
    // The unique id of the current record, after sharing an identical record
    // the library already holds.
    virtual CGUID GetCompressedDataID();
    void ShareCompressedData(CSharedBuffer& other, const CGUID& contentId);
    // The current record (shared), for tests and converters.
    ZVSharedPtr<CImageBufferData> GetCompressedRecord();

    // --- texture settings
    void SetMipMapMode(int32_t mode);
    void SetMipMapLODBias(float bias);
    void SetAnisotropyDegree(int32_t degree);
    int32_t GetMipMapMode() const { return m_MipMapMode.load(); }
    float GetMipMapLODBias() const { return m_MipMapLODBias.load(); }
    int32_t GetAnisotropyDegree() const { return m_AnisotropyDegree.load(); }
    void SetTextureParamsChanged(bool changed) { m_TextureParamsChanged.store(changed); }
    bool GetTextureParamsChanged() const { return m_TextureParamsChanged.load(); }

    // --- remote source
    // Queues a loader on the image threads of the loads given (its own when
    // none are) unless one runs or the URL is the current one (compared
    // without regard to case).
    void LoadRemoteSource(const CString& url, std::shared_ptr<CMediaLoads> loads = nullptr);
    // Called by the loader at its end. A cancelled load (its run ended,
    // or its owner stopped it) leaves the source unloaded: asked for again,
    // it loads.
    void OnRemoteLoadDone(bool cancelled = false);
    CString GetRemoteSource();
    bool IsRemoteLoading();
    bool IsRemoteLoaded();
    // Waits for the loader under way, queued or running, to end (tests).
    void WaitForRemoteLoad();

    // --- image sinks
    // Listed once: an earlier entry of the same sink is removed first.
    void AddSink(IImageSink* sink);
    // Once this returns, the sink is never called again.
    void RemoveSink(IImageSink* sink);
    int32_t GetSinkCount();
    // Tells every sink the result, under the sink lock.
    void BroadcastRemoteLoadResult(int32_t eventId);

    // --- reports
    // The bytes its pixels and compressed records take now.
    size_t GetHeldBytes();
    CString GetPureSizeText();
    CString GetCompressionInfoText();
    void WriteReportHTML(CString& html);

    // --- shared-buffer overrides
    void SetContentID(const CGUID& id) override;
    void SetEventHost(IBufferEventHost* host) override;
    void ComputeContentID() override;
    // The current record's compressed bytes.
    const uint8_t* GetData(int32_t& count) override;
    void NotifyChanged() override;
    void ReportMembers(CTrackedObject& record);

protected:
    // For buffers that write their display pixels in place (video frames);
    // only under the pixel lock.
    std::vector<uint8_t>& DisplayPixels() { return m_RawPixels; }
    ImagePixelFormat& DisplayFormat() { return m_RawFormat; }

private:
    void ValidatePixelFormat(const ImagePixelFormat& format) const;
    void MakeDisplayPixels();
    void FreeDisplayPixels();
    void StopLoader();

    std::recursive_mutex m_PixelLock;
    std::vector<uint8_t> m_PurePixels;
    std::vector<uint8_t> m_RawPixels;
    ImagePixelFormat m_PureFormat;
    ImagePixelFormat m_RawFormat;
    ZVSharedPtr<CImageBufferData> m_Current;
    ZVSharedPtr<CImageBufferData> m_Backup;
    bool m_ContentIdGiven = false;
    std::atomic<bool> m_Dirty{true};

    std::atomic<int32_t> m_MipMapMode{0};
    std::atomic<float> m_MipMapLODBias{0.0f};
    std::atomic<int32_t> m_AnisotropyDegree{0};
    std::atomic<bool> m_TextureParamsChanged{true};

    std::mutex m_RemoteLock;
    std::condition_variable m_RemoteDone;
    CString m_RemoteSource;
    bool m_Loading = false;
    bool m_Loaded = false;
    std::unique_ptr<CImageBufferLoader> m_Loader;
    std::shared_ptr<CMediaLoads> m_Loads;  // those of the last load
    uint64_t m_LoaderTicket = 0;

    std::mutex m_SinkLock;
    std::vector<IImageSink*> m_Sinks;
};

// The image of a text: kind 8, no bytes for a content id, and its own unique
// id as the compressed-data id.
class CTextImageBuffer : public CImageBuffer {
public:
    CTextImageBuffer() : CImageBuffer(kBufferKindTextImage) {}
    // A copy of any image buffer's pixels, as a text image.
    explicit CTextImageBuffer(CImageBuffer& other) : CImageBuffer(other) {}
    const uint8_t* GetData(int32_t& count) override
    {
        count = 0;
        return nullptr;
    }
    CGUID GetCompressedDataID() override { return *GetUniqueID(); }
};
