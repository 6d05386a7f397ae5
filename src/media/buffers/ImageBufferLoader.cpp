/*
 * Downloads one image file and hands it, behind an image block header, to the target buffer. Run
 * calls Download, which opens the stream, settles the codec, writes the header and lets ReadAll
 * append the file chunk by chunk, under a byte cap, a memory charge and a check of the declared
 * image size. Failures travel up as exceptions to Run, which turns them into an event for the
 * sinks unless the load was cancelled, then tells the buffer that the load ended. Abort may come
 * from another thread, so the stream pointer it shares with Download is kept under m_StreamLock.
 */
#include "media/buffers/ImageBufferLoader.h"

#include <algorithm>
#include <memory>
#include <string>

#include "foundation/bytes/DataStream.h"
#include "foundation/bytes/MemoryIOStream.h"
#include "foundation/errors/Log.h"
#include "foundation/errors/MediaFailure.h"
#include "foundation/errors/ZVException.h"
#include "foundation/net/Connection.h"
#include "media/buffers/ImageBuffer.h"
#include "zmfile/image/ImageBlockHeader.h"
#include "zmfile/image/ImageFileShape.h"

namespace {

constexpr int32_t kReadChunk = 4095;
// Blocks that wrap a downloaded file carry this in their size word.
constexpr uint32_t kDownloadBlockSizeWord = 56;

bool EqualsNoCase(const CString& text, const char16_t* other)
{
    return text.EqualsText(other, CString(other).GetLength(), false);
}

}  // namespace

// JPEG is tested first and either sign is enough: a .png URL answered as image/jpeg counts as
// JPEG. CheckShape later holds the bytes to the type chosen here.
int32_t CImageBufferLoader::FileTypeFor(const CString& extension, const CString& contentType)
{
    if (EqualsNoCase(extension, u".jpeg") || EqualsNoCase(extension, u".jpg") || EqualsNoCase(extension, u".jif") ||
        contentType.EqualsWide(u"image/jpeg"))
        return kImageCodecJpegFile;
    if (EqualsNoCase(extension, u".png") || contentType.EqualsWide(u"image/png"))
        return kImageCodecPngFile;
    ZV_THROW(kErrorImageFileType, "remote image neither JPEG nor PNG");
}

void CImageBufferLoader::Abort()
{
    std::lock_guard<std::mutex> lock(m_StreamLock);
    m_Aborted.store(true);
    // Before a stream is published the cast gives null and only the flag is left, which Download
    // reads under this same lock. Streams of another kind end at ReadAll's next look at the flag.
    if (auto* inet = dynamic_cast<CInetInputStream*>(m_Stream))
        inet->Abort();
}

void CImageBufferLoader::Reserve(std::vector<uint8_t>& block, size_t count)
{
    const size_t needed = block.size() + count;
    if (needed <= block.capacity())
        return;
    // Doubling, but never past what the cap lets the block reach.
    const size_t most = static_cast<size_t>(m_MaxBytes) + kImageBlockHeaderBytes;
    // With the 64-byte header in place, a first chunk of 4095 bytes needs 4159, more than twice
    // 64, and gets just that; a second needs 8254 and gets 8318, twice 4159.
    const size_t capacity = std::max(needed, std::min(block.capacity() * 2, most));
    const auto more = static_cast<int64_t>(capacity - block.capacity());
    // Charged before the block grows, so a refusal throws with the block unchanged. Only the
    // increase is asked for, as m_Held already covers the present capacity.
    if (!m_Held.Grow(more)) {
        const std::shared_ptr<CMediaMemory>& memory = m_Held.GetMemory();
        ZV_THROW_DETAIL(kErrorGeneric, "no room left in the presentation's media memory for a remote image",
                        MediaReasonOfBound(more, memory ? memory->GetHeld() : 0, memory ? memory->GetCapacity() : 0)
                            .ToUtf8()
                            .c_str());
    }
    block.reserve(capacity);
}

bool CImageBufferLoader::CheckShape(int32_t type, const std::vector<uint8_t>& block, bool ended)
{
    int32_t width = 0;
    int32_t height = 0;
    const EImageShapeScan scan = ScanImageFileShape(type, block.data() + kImageBlockHeaderBytes,
                                                    block.size() - kImageBlockHeaderBytes, width, height);
    // A scan that has not found the size yet is a failure only once the file has ended; until then
    // it means that more bytes are needed.
    if (scan == EImageShapeScan::kInvalid || (scan != EImageShapeScan::kFound && ended)) {
        // Nothing or text in place of an image says so in the log; other
        // bytes (another image's, a cut file's) are left to the reason.
        const size_t count = std::min<size_t>(block.size() - kImageBlockHeaderBytes, kReadChunk);
        const CString what = MediaReasonOfHead(block.data() + kImageBlockHeaderBytes, count);
        const bool told = count == 0 || what == MediaReasonOfFormat(CString(u"text"));
        const std::string detail = told ? what.ToUtf8() : std::string();
        if (scan == EImageShapeScan::kInvalid)
            ZV_THROW_DETAIL(kErrorImageFileType, "remote image not a file of its kind", detail.c_str());
        ZV_THROW_DETAIL(kErrorImageFileType, "remote image without its size", detail.c_str());
    }
    // Widened before multiplying: 65536 x 65536 would overflow 32 bits and could slip under the
    // cap.
    ZV_CHECK(scan != EImageShapeScan::kFound || int64_t{width} * height <= kMaxRemoteImagePixels, kErrorGeneric,
             "remote image larger than the image cap");
    return scan == EImageShapeScan::kFound;
}

void CImageBufferLoader::ReadAll(CInputStream& input, int32_t type, std::vector<uint8_t>& block)
{
    uint8_t chunk[kReadChunk];
    bool shapeKnown = false;
    for (;;) {
        ZV_CHECK(!m_Aborted.load(), kErrorGeneric, "remote image load aborted");
        const int32_t read = input.Read(chunk, kReadChunk);
        if (read < 1)
            break;
        // A hostile server could send without end: stop at the image cap.
        ZV_CHECK(static_cast<int64_t>(block.size()) - kImageBlockHeaderBytes + read <= m_MaxBytes, kErrorGeneric,
                 "remote image above the size cap");
        // Room is made first so that insert never reallocates by itself, which would take memory
        // that m_Held does not count.
        Reserve(block, static_cast<size_t>(read));
        block.insert(block.end(), chunk, chunk + read);
        // The image the file declares is judged as soon as its size is in.
        if (!shapeKnown)
            shapeKnown = CheckShape(type, block, false);
    }
    // A file that ends before its size was found, an empty one included, throws here.
    if (!shapeKnown)
        CheckShape(type, block, true);
}

void CImageBufferLoader::Download(std::vector<uint8_t>& block, CGUID& contentId)
{
    block.clear();
    const CURL url(m_URL);
    const CString scheme = url.GetScheme();
    std::unique_ptr<CConnection> connection;
    std::unique_ptr<CInetInputStream> inet;
    CInputStream* input = nullptr;
    // Declared after the streams and so destroyed before them: on return or throw, m_Stream is
    // null before its stream goes, and Abort cannot reach a dead one.
    struct StreamGuard {
        CImageBufferLoader& loader;
        ~StreamGuard()
        {
            std::lock_guard<std::mutex> lock(loader.m_StreamLock);
            loader.m_Stream = nullptr;
        }
    } guard{*this};
    try {
        if (scheme.EqualsWide(u"http") || scheme.EqualsWide(u"https")) {
            // Published before it opens, so that Abort also ends a server
            // that never answers.
            inet = std::make_unique<CInetInputStream>();
            {
                std::lock_guard<std::mutex> lock(m_StreamLock);
                m_Stream = inet.get();
                // An Abort that came before this point found no stream to end, so its flag is
                // passed on here.
                if (m_Aborted.load())
                    inet->Abort();
            }
            inet->Open(url);
            input = inet.get();
        } else {
            connection = CConnection::CreateForURL(url);
            input = connection->GetInputStream();
            std::lock_guard<std::mutex> lock(m_StreamLock);
            m_Stream = input;
        }
    } catch (...) {
        // Rethrown unchanged, because Run asks IsCancelledFailure about the exception it catches;
        // wrapped as a URL error, a cancel would be reported as a failure.
        if (IsCancelledFailure())
            throw;
        ZV_THROW_DETAIL(kErrorImageURL, "remote image URL cannot be opened",
                        MediaReasonOfCurrentFailure().ToUtf8().c_str());
    }
    ZV_CHECK(input != nullptr, kErrorImageURL, "remote image without a stream");

    const int32_t dot = m_URL.ReverseFindChar('.');
    ZV_CHECK(dot > 0, kErrorImageURL, "remote image URL without an extension");
    const CString extension(m_URL.GetText() + dot);
    const int32_t type = FileTypeFor(extension, input->GetContentType());

    CMemoryStream memory;
    CDataOutputStream out(memory.GetOutputStream());
    ImageBlockHeader header;
    header.blockSize = kDownloadBlockSizeWord;
    header.codec = type;
    WriteImageHeader(out, header);
    uint8_t* data = nullptr;
    int32_t size = 0;
    memory.GetDataAndSize(data, size);
    m_Held.Release();
    // A new vector rather than a cleared one: Reserve charges only growth beyond the capacity, so
    // capacity kept from before would go uncounted once the share is released.
    block = std::vector<uint8_t>();
    Reserve(block, static_cast<size_t>(size));
    block.assign(data, data + size);
    ReadAll(*input, type, block);
    // The header is left out, so the id depends on the file's bytes alone.
    ComputeMD5ContentID(block.data() + kImageBlockHeaderBytes,
                        static_cast<uint32_t>(block.size() - kImageBlockHeaderBytes), contentId);
}

int32_t CImageBufferLoader::Run(intptr_t /*argument*/)
{
    int32_t result = kEventIdMediaError;
    std::vector<uint8_t> block;
    CGUID contentId;
    bool cancelled = false;
    try {
        Download(block, contentId);
        result = kEventIdBuffered;
    } catch (...) {
        block.clear();
        m_Held.Release();
        // Stopped by its owner or by the end of its run: no failure, and no one is told.
        cancelled = m_Aborted.load() || IsCancelledFailure();
        if (!cancelled)
            LogMediaFailure(LOG_SCENE, u"CImageBufferLoader::Download", m_URL, MediaReasonOfCurrentFailure());
    }
    try {
        // The share moves along with the bytes, which stay charged after this loader is done.
        if (result == kEventIdBuffered)
            m_Target.SetCompressedData(static_cast<int32_t>(block.size()), block.data(), &contentId, std::move(m_Held));
    } catch (...) {
        result = kEventIdMediaError;
        LogMediaFailure(LOG_SCENE, u"CImageBufferLoader::Download", m_URL, MediaReasonOfCurrentFailure());
    }
    try {
        // What a sink throws is swallowed, so that the call below is still reached.
        if (!cancelled)
            m_Target.BroadcastRemoteLoadResult(result);
    } catch (...) {
    }
    // Success, failure and cancel all arrive here, and neither the buffer nor the loader is
    // touched afterwards.
    m_Target.OnRemoteLoadDone(cancelled);
    return 0;
}
