// What one presentation's media share, so that no presentation can hold the
// machine through its music, images and videos:
// - a few threads for remote music streams, a few for remote images, a few
//   for the videos' players and a few for the videos' loads (worker pools:
//   work past them waits its turn; a thread idle for a while ends), made on
//   the thread that makes this object and belonging to its cancellation;
//   loads are bounded per server as well, so a server that never answers
//   holds back only its own;
// - the time a video's load may take to read its media's header, watched
//   by one thread while a load runs;
// - the bytes all of them may hold together (CMediaMemory), taken as they
//   grow and given back when what holds them goes: downloads, the window one
//   music stream may hold, and what a video's graph and display block hold;
// - the largest picture a remote image or a video frame may have.
// The presentation makes one for each run; a stream, an image or video
// buffer keeps it while it loads. Without one (a component outside a
// presentation) each makes its own. Its end waits for its threads, so it
// never ends on one of them nor under its last holder's lock: it ends
// elsewhere (Make).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "foundation/text/CString.h"
#include "foundation/threads/DeadlineWatch.h"
#include "foundation/threads/ReleaseElsewhere.h"
#include "foundation/threads/WorkerPool.h"

// Bytes several holders share up to a fixed total; any thread.
class CMediaMemory {
public:
    explicit CMediaMemory(int64_t capacity) : m_Capacity(capacity) {}

    // Takes the bytes when they fit under the total; false, taking nothing,
    // when they do not.
    bool Take(int64_t bytes);
    void Give(int64_t bytes);
    int64_t GetHeld() const { return m_Held.load(std::memory_order_acquire); }
    int64_t GetCapacity() const { return m_Capacity; }
    int64_t GetAvailable() const { return m_Capacity - GetHeld(); }
    // Why bytes were refused, with the figures: "over the presentation's media
    // bound: needs N bytes, M of L in use".
    CString DescribeRefusal(int64_t bytes) const;

private:
    const int64_t m_Capacity;
    std::atomic<int64_t> m_Held{0};
};

// One holder's part of a CMediaMemory: grown piece by piece, given back
// whole when it is released, reset or destroyed. Used by one thread at a time.
class CMediaMemoryShare {
public:
    CMediaMemoryShare() = default;
    explicit CMediaMemoryShare(std::shared_ptr<CMediaMemory> memory) : m_Memory(std::move(memory)) {}
    ~CMediaMemoryShare() { Release(); }
    CMediaMemoryShare(CMediaMemoryShare&& other) noexcept;
    CMediaMemoryShare& operator=(CMediaMemoryShare&& other) noexcept;
    CMediaMemoryShare(const CMediaMemoryShare&) = delete;
    CMediaMemoryShare& operator=(const CMediaMemoryShare&) = delete;

    // Takes the bytes more from the memory; true without a memory.
    bool Grow(int64_t bytes);
    // Gives that many bytes back (at most those held).
    void Shrink(int64_t bytes);
    // Gives every byte back; the share keeps its memory.
    void Release();
    int64_t GetBytes() const { return m_Bytes; }
    const std::shared_ptr<CMediaMemory>& GetMemory() const { return m_Memory; }

private:
    std::shared_ptr<CMediaMemory> m_Memory;
    int64_t m_Bytes = 0;
};

class CMediaLoads {
public:
    // Downloads of music streams at once; the others wait their turn.
    static constexpr size_t kStreamThreads = 8;
    // Downloads of remote images at once.
    static constexpr size_t kImageThreads = 8;
    // Loads of one kind from one server (scheme, host and port) at once: as
    // many as a presentation had in all before, and half of each kind's
    // threads, so a server that never answers leaves the other half to the
    // presentation's other servers.
    static constexpr size_t kLoadsPerServer = 4;
    // What all the presentation's media may hold together: room for one
    // 3840 x 2160 video and sixteen of 640 x 360 at once, with music and images.
    static constexpr int64_t kHeldBytes = int64_t{384} << 20;
    // The most one music stream holds (about 7.6 MiB: eight minutes at 128 kbit/s).
    static constexpr int32_t kStreamWindowBytes = 8000000;
    // What the music streams longer than their windows may keep on disk
    // together, in unnamed files of the user's cache folder, and one alone.
    static constexpr int64_t kCachedBytes = int64_t{512} << 20;
    static constexpr int32_t kStreamCacheBytes = 128 << 20;
    // Videos whose player calls run at once; the others wait their turn.
    static constexpr size_t kVideoThreads = 4;
    // Video loads (opening a source, reading its header) at once; the others
    // wait their turn. Apart from the players' threads, so that loads stuck
    // on a server never keep a video's other calls from their turn. Made all
    // at once: the first load loads the decoders' libraries, and a thread
    // made meanwhile would hold its maker (the control thread) as long.
    static constexpr size_t kVideoLoadThreads = 8;
    // A video load that has not read its media's header this long after it
    // began fails ("no media header within 15 s").
    static constexpr int32_t kVideoHeaderLimitMs = 15000;
    // How long a media thread stays without work before it ends.
    static constexpr int32_t kIdleThreadMs = 2000;
    // The most pixels a remote image declares or a video frame has (4096 x
    // 4096, 64 MiB at 4 bytes a pixel).
    static constexpr int64_t kMaxPicturePixels = int64_t{4096} * 4096;
    // A video's sound: its ready samples (2 s of stereo 16-bit at 48 kHz) and
    // the resampler's buffers.
    static constexpr int64_t kVideoSoundtrackBytes = int64_t{512} << 10;
    // What a video's graph holds beside its frames, packets and sound (codec
    // contexts, I/O buffers, threads), before the per-pixel part of its codec
    // tables and scaler lines.
    static constexpr int64_t kVideoGraphFloorBytes = int64_t{1} << 20;

    // Decoding threads for frames of this size: one up to 1280 x 720, two
    // above, where one alone falls behind the frame rate.
    static int32_t VideoDecoderThreads(int32_t width, int32_t height);
    // Decoded frames a video's decoder may hold at once: the references and
    // reordering of H.264 as encoders usually write it (five), the frame that
    // waits for its time, one to decode into, and one more for a second thread.
    static int32_t VideoDecodedFrames(int32_t width, int32_t height);
    // One decoded frame of this many bits a pixel, with the margins codecs
    // align their planes to.
    static int64_t VideoDecodedFrameBytes(int32_t width, int32_t height, int32_t bitsPerPixel);
    // Compressed picture read ahead while the soundtrack fills.
    static int64_t VideoPacketBytes(int32_t width, int32_t height);
    // The bytes a video graph with frames of this size holds: its decoded
    // frames (of the decoder's bits a pixel; 32 when unknown), the packets read
    // ahead, the soundtrack and the rest. The frames are converted straight
    // into the display block, which the video buffer counts.
    static int64_t VideoGraphBytes(int32_t width, int32_t height, int32_t decodedBitsPerPixel = 32);

    // Made shared, with the arguments of the constructor below; the last
    // holder to let it go hands it over to end elsewhere.
    template <class... Arguments>
    static std::shared_ptr<CMediaLoads> Make(Arguments&&... arguments)
    {
        return ShareEndingElsewhere(new CMediaLoads(std::forward<Arguments>(arguments)...), &Delete);
    }
    CMediaLoads(const CMediaLoads&) = delete;
    CMediaLoads& operator=(const CMediaLoads&) = delete;

    // The server a load of this address reaches, its key in the pools:
    // "scheme://host:port" for a web address, the scheme alone otherwise.
    static std::string ServerOf(const CString& address);

    CWorkerPool& GetStreamPool() { return m_StreamPool; }
    CWorkerPool& GetImagePool() { return m_ImagePool; }
    CWorkerPool& GetVideoPool() { return m_VideoPool; }
    CWorkerPool& GetVideoLoadPool() { return m_VideoLoadPool; }
    CDeadlineWatch& GetDeadlines() { return m_Deadlines; }
    int32_t GetVideoHeaderLimitMs() const { return m_VideoHeaderLimitMs.load(std::memory_order_relaxed); }
    // For tests: a shorter bound.
    void SetVideoHeaderLimitMs(int32_t milliseconds)
    {
        m_VideoHeaderLimitMs.store(milliseconds, std::memory_order_relaxed);
    }
    const std::shared_ptr<CMediaMemory>& GetMemory() const { return m_Memory; }
    // The disk the streams' cache files take (kCachedBytes unless given).
    const std::shared_ptr<CMediaMemory>& GetCache() const { return m_Cache; }
    int32_t GetStreamWindowBytes() const { return m_StreamWindowBytes; }

private:
    explicit CMediaLoads(int64_t heldBytes = kHeldBytes, size_t streamThreads = kStreamThreads,
                         size_t imageThreads = kImageThreads, int32_t streamWindowBytes = kStreamWindowBytes,
                         size_t videoThreads = kVideoThreads, size_t videoLoadThreads = kVideoLoadThreads,
                         int64_t cachedBytes = kCachedBytes, size_t loadsPerServer = kLoadsPerServer);
    ~CMediaLoads() = default;
    static void Delete(CMediaLoads* loads) { delete loads; }

    std::shared_ptr<CMediaMemory> m_Memory;
    std::shared_ptr<CMediaMemory> m_Cache;
    const int32_t m_StreamWindowBytes;
    CWorkerPool m_StreamPool;
    CWorkerPool m_ImagePool;
    CWorkerPool m_VideoPool;
    CWorkerPool m_VideoLoadPool;
    std::atomic<int32_t> m_VideoHeaderLimitMs{kVideoHeaderLimitMs};
    // Last: its end waits for a call under way, which may use the pools.
    CDeadlineWatch m_Deadlines;
};
