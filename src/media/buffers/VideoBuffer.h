// The image of a video: an image buffer (kind 64) whose display pixels every
// decoded frame overwrites. It owns the video's player (a media
// implementation whose worker runs the graph operations) and is the frame
// sink the player's renderer delivers to.
//
// Its player's calls run on the video pool of the media loads it is given
// (the presentation's), and its display block counts in their media memory:
// a frame larger than the picture cap, or one whose block does not fit in
// what is left, fails the load.
//
// Three threads meet here: the control thread (components: users, updates,
// sizes and scales), the player's worker (frame size after a load) and the
// graph's streaming thread (frames). The pixel lock guards the display
// pixels and format; flags and sizes are atomic.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "media/buffers/ImageBuffer.h"
#include "media/video/MediaImpl.h"
#include "media/video/VideoFrameSink.h"
#include "media/video/VideoGraph.h"

class CVideoBuffer : public CImageBuffer, public IVideoFrameSink {
public:
    // The largest side a frame may have.
    static constexpr int32_t kMaxFrameSide = 1 << 20;

    // Graphs come from the backend, which may be set later (SetVideoBackend);
    // without one no graph is made and a load fails.
    explicit CVideoBuffer(std::shared_ptr<IVideoGraphFactory> backend = nullptr);
    ~CVideoBuffer() override;

    CVideoMediaImpl& GetMedia() { return m_Media; }
    // The pool the player's calls run on, and the memory its frames count
    // in, from the next load; without any, the buffer makes its own.
    void SetMediaLoads(std::shared_ptr<CMediaLoads> loads);
    // The bytes the display block holds of the media memory.
    int64_t GetHeldFrameBytes();
    void SetVideoBackend(std::shared_ptr<IVideoGraphFactory> backend);
    bool HasVideoBackend();

    // Attached components; the last one leaving unloads the player (not in
    // client mode). Releasing below 0 raises 0x80004005.
    int32_t AddUser();
    int32_t ReleaseUser();
    int32_t GetUserCount() const { return m_Users.load(std::memory_order_acquire); }
    // No more frames until the next frame size; the placeholder, with its
    // gradient in client mode.
    void ResetFrame();
    // The player's per-frame step, once per ArmUpdate however many
    // components share the buffer; queued, never waited for (true).
    bool UpdateOnce();
    // Ends a load under way and queues the stop and the unload; waits for
    // none of them.
    void UnloadWithoutWaiting();
    void ArmUpdate() { m_UpdateArmed.store(true, std::memory_order_release); }
    // Per-frame steps run so far.
    int32_t GetUpdateCount() const { return m_Updates.load(std::memory_order_acquire); }

    bool IsLoadRequested() const { return m_LoadRequested.load(std::memory_order_acquire); }
    // A load asked for ends the unload asked before it.
    void SetLoadRequested(bool requested)
    {
        if (requested)
            m_UnloadAsked.store(false, std::memory_order_release);
        m_LoadRequested.store(requested, std::memory_order_release);
    }
    // Whether the player is loaded, not counting a graph whose unload is
    // asked for and not yet done.
    bool IsPlayerLoaded();
    bool AreFramesReady() const { return m_FramesReady.load(std::memory_order_acquire); }

    // Video size / texture size, so a texture coordinate of 1 reaches the
    // last video column or row.
    float GetTextureScaleU() const { return m_ScaleU.load(std::memory_order_acquire); }
    float GetTextureScaleV() const { return m_ScaleV.load(std::memory_order_acquire); }
    int32_t GetVideoWidth() const { return m_VideoWidth.load(std::memory_order_acquire); }
    int32_t GetVideoHeight() const { return m_VideoHeight.load(std::memory_order_acquire); }

    // --- frame sink
    // The display block becomes the smallest powers of two (at least 2) that
    // hold the frame. Sides outside 1..2^20, a frame above the picture cap,
    // or a block the media memory has no room for raise 0x80004005 and leave
    // the buffer without a block (the load fails).
    void SetFrameSize(int32_t width, int32_t height, int32_t formatCode) override;
    // As ResetFrame.
    void ResetFrameSize() override { ResetFrame(); }
    std::shared_ptr<CMediaMemory> GetFrameMemory() override;
    // Copies the rows while frames are ready; a frame larger than the
    // display block is dropped.
    void DeliverFrame(int32_t width, int32_t rows, int32_t sourcePitch, const uint8_t* bytes,
                      int32_t formatCode) override;
    void DeliverFrameFlipped(int32_t width, int32_t rows, int32_t sourcePitch, const uint8_t* bytes,
                             int32_t formatCode) override;
    // The sample writes its rows straight into the display block.
    void DeliverSample(int32_t width, int32_t rows, int32_t rowBytes, IVideoMediaSample& sample,
                       int32_t formatCode) override;

    // --- image buffer overrides: the frame pixels stay, the pure size is the
    // video's, and a video has no compressed data (its own id stands for it).
    void ReleaseDisplayPixels() override {}
    int32_t GetPureWidth() override { return GetVideoWidth(); }
    int32_t GetPureHeight() override { return GetVideoHeight(); }
    CGUID GetCompressedDataID() override { return *GetUniqueID(); }
    const uint8_t* GetData(int32_t& count) override
    {
        count = 0;
        return nullptr;
    }

private:
    // Forwards to the backend set last; makes no graph without one.
    class CBackendSlot : public IVideoGraphFactory {
    public:
        std::unique_ptr<IVideoGraph> CreateGraph() override;
        void Set(std::shared_ptr<IVideoGraphFactory> backend);
        bool IsSet();

    private:
        std::mutex m_Lock;
        std::shared_ptr<IVideoGraphFactory> m_Backend;
    };

    void CopyFrame(int32_t width, int32_t rows, int32_t sourcePitch, const uint8_t* bytes, int32_t formatCode,
                   bool flipped);
    // Under the pixel lock while frames are ready: the display pixels when a
    // frame of this shape fits them (the format then takes the code), else null.
    std::vector<uint8_t>* FrameTarget(int32_t width, int32_t rows, int32_t formatCode);

    CBackendSlot m_Backend;
    std::atomic<bool> m_LoadRequested{false};
    std::atomic<bool> m_UnloadAsked{false};
    std::atomic<float> m_ScaleU{1.0f};
    std::atomic<float> m_ScaleV{1.0f};
    std::atomic<int32_t> m_VideoHeight{0};
    std::atomic<int32_t> m_VideoWidth{0};
    std::atomic<bool> m_FramesReady{false};
    std::atomic<bool> m_UpdateArmed{true};
    std::atomic<int32_t> m_Users{0};
    std::atomic<int32_t> m_Updates{0};
    // The display block's bytes, under the pixel lock.
    CMediaMemoryShare m_FrameHeld;
    // Last: its worker and graph stop before the members above go.
    CVideoMediaImpl m_Media;
};
