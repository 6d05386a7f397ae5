// The download of an image buffer's remote source, on a thread of its own
// ("CImageBufferLoader"): the file (JPEG or PNG, told by the URL's extension
// or the answer's content type) is wrapped in an image data block of type 4
// or 3 and installed in the buffer; its pixels are decoded later, on the
// first request for display pixels. The result goes to the buffer's image
// sinks: 25 installed, 26 failed (nothing installed).
//
// The buffer owns the loader and its thread; Abort, from any thread, ends a
// download in progress so that the buffer can wait for the thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "foundation/text/CString.h"
#include "foundation/threads/Thread.h"
#include "foundation/values/GUID.h"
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
    static constexpr const char* kThreadName = "CImageBufferLoader";

    // maxBytes bounds the file (tests give a small one).
    CImageBufferLoader(CImageBuffer& target, const CString& url, int64_t maxBytes = kMaxImageBytes)
        : m_Target(target), m_URL(url), m_MaxBytes(maxBytes)
    {
    }

    int32_t Run(intptr_t argument) override;
    // Ends a running download; the run then reports "onMediaError".
    void Abort();

    // The download alone: the image data block and the MD5 of the file bytes.
    // Raises on every failure, including a file above kMaxImageBytes and an
    // abort.
    void Download(std::vector<uint8_t>& block, CGUID& contentId);
    // 4 (JPEG file), 3 (PNG file), or 0x80043C2C.
    static int32_t FileTypeFor(const CString& extension, const CString& contentType);

private:
    void ReadAll(CInputStream& input, std::vector<uint8_t>& block);

    CImageBuffer& m_Target;
    CString m_URL;
    int64_t m_MaxBytes;
    std::mutex m_StreamLock;  // Abort against the stream being opened and closed
    CInputStream* m_Stream = nullptr;
    std::atomic<bool> m_Aborted{false};
};
