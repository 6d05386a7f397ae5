// The download of an image buffer's remote source, run as a job of the
// presentation's image threads (CMediaLoads): the file (JPEG or PNG, told by
// the URL's extension or the answer's content type) is wrapped in an image
// data block of type 4 or 3 and installed in the buffer; its pixels are
// decoded later, on the first request for display pixels. The result goes to
// the buffer's image sinks: 25 installed, 26 failed (nothing installed).
//
// What a hostile server can make it hold is bounded: the file's bytes
// (kMaxRemoteImageBytes), the image the file declares in its first bytes
// (kMaxRemoteImagePixels, judged before the rest is read and long before
// anything decodes it), and the bytes all the presentation's media downloads
// hold together, which the installed file goes on counting against.
//
// The buffer owns the loader; Abort, from any thread, ends a download in
// progress so that the buffer can wait for its job.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "foundation/text/CString.h"
#include "foundation/threads/Thread.h"
#include "foundation/values/GUID.h"
#include "media/stream/MediaLoads.h"
#include "zmfile/image/ImagePixelFormat.h"

class CImageBuffer;
class CInputStream;

// Failures of the loader (all reported to the sinks as "onMediaError").
constexpr uint32_t kErrorImageURL = 0x80043C28u;       // no connection, or no extension in the URL
constexpr uint32_t kErrorImageFileType = 0x80043C2Cu;  // neither JPEG nor PNG
constexpr int32_t kEventIdBuffered = 25;               // "onBuffered"
constexpr int32_t kEventIdMediaError = 26;             // "onMediaError"

class CImageBufferLoader : public IRunnable {
public:
    // The most a remote image file may take.
    static constexpr int64_t kMaxRemoteImageBytes = int64_t{16} << 20;
    // The most pixels it may declare, as a video frame may have.
    static constexpr int64_t kMaxRemoteImagePixels = CMediaLoads::kMaxPicturePixels;

    // maxBytes bounds the file (tests give a small one); the download takes
    // its bytes from the memory given (none: no bound but maxBytes).
    CImageBufferLoader(CImageBuffer& target, const CString& url, int64_t maxBytes = kMaxRemoteImageBytes,
                       std::shared_ptr<CMediaMemory> memory = nullptr)
        : m_Target(target), m_URL(url), m_MaxBytes(maxBytes), m_Held(std::move(memory))
    {
    }

    int32_t Run(intptr_t argument) override;
    // Ends a running download; the run then reports nothing (a cancel, as
    // when the run it belongs to ends, is no failure).
    void Abort();

    // The download alone: the image data block and the MD5 of the file bytes.
    // Raises on every failure, including a file above the byte cap, one whose
    // first bytes do not declare an image of its kind within
    // kMaxRemoteImagePixels, no room left in the media memory, and an abort.
    // The block's bytes stay taken from the media memory (GetHeld).
    void Download(std::vector<uint8_t>& block, CGUID& contentId);
    CMediaMemoryShare& GetHeld() { return m_Held; }
    // 4 (JPEG file), 3 (PNG file), or 0x80043C2C.
    static int32_t FileTypeFor(const CString& extension, const CString& contentType);

private:
    void ReadAll(CInputStream& input, int32_t type, std::vector<uint8_t>& block);
    // Room for count bytes more, taken from the media memory before the block grows.
    void Reserve(std::vector<uint8_t>& block, size_t count);
    // Raises when the file's first bytes are not of its kind or declare too
    // large an image (or, once it ended, no size at all); true once the size is known.
    static bool CheckShape(int32_t type, const std::vector<uint8_t>& block, bool ended);

    CImageBuffer& m_Target;
    CString m_URL;
    int64_t m_MaxBytes;
    CMediaMemoryShare m_Held;  // the block's capacity
    std::mutex m_StreamLock;   // Abort against the stream being opened and closed
    CInputStream* m_Stream = nullptr;
    std::atomic<bool> m_Aborted{false};
};
