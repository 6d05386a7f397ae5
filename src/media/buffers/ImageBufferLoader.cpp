#include "media/buffers/ImageBufferLoader.h"

#include <memory>

#include "foundation/bytes/DataStream.h"
#include "foundation/bytes/MemoryIOStream.h"
#include "foundation/errors/ZVException.h"
#include "foundation/net/Connection.h"
#include "media/buffers/ImageBuffer.h"
#include "zmfile/image/ImageBlockHeader.h"

namespace {

constexpr int32_t kReadChunk = 4095;
// Blocks that wrap a downloaded file carry this in their size word.
constexpr uint32_t kDownloadBlockSizeWord = 56;

bool EqualsNoCase(const CString& text, const char16_t* other)
{
    return text.EqualsText(other, CString(other).GetLength(), false);
}

}  // namespace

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
    if (auto* inet = dynamic_cast<CInetInputStream*>(m_Stream))
        inet->Abort();
}

void CImageBufferLoader::ReadAll(CInputStream& input, std::vector<uint8_t>& block)
{
    uint8_t chunk[kReadChunk];
    for (;;) {
        ZV_CHECK(!m_Aborted.load(), kErrorGeneric, "remote image load aborted");
        const int32_t read = input.Read(chunk, kReadChunk);
        if (read < 1)
            break;
        // A hostile server could send without end: stop at the image cap.
        ZV_CHECK(static_cast<int64_t>(block.size()) - kImageBlockHeaderBytes + read <= m_MaxBytes, kErrorGeneric,
                 "remote image above the size cap");
        block.insert(block.end(), chunk, chunk + read);
    }
}

void CImageBufferLoader::Download(std::vector<uint8_t>& block, CGUID& contentId)
{
    block.clear();
    const CURL url(m_URL);
    const CString scheme = url.GetScheme();
    std::unique_ptr<CConnection> connection;
    std::unique_ptr<CInetInputStream> inet;
    CInputStream* input = nullptr;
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
        ZV_THROW(kErrorImageURL, "remote image URL cannot be opened");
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
    block.assign(data, data + size);
    ReadAll(*input, block);
    ComputeMD5ContentID(block.data() + kImageBlockHeaderBytes,
                        static_cast<uint32_t>(block.size() - kImageBlockHeaderBytes), contentId);
}

int32_t CImageBufferLoader::Run(intptr_t /*argument*/)
{
    int32_t result = kEventIdMediaError;
    std::vector<uint8_t> block;
    CGUID contentId;
    try {
        Download(block, contentId);
        result = kEventIdBuffered;
    } catch (...) {
        block.clear();
    }
    try {
        if (result == kEventIdBuffered)
            m_Target.SetCompressedData(static_cast<int32_t>(block.size()), block.data(), &contentId);
    } catch (...) {
        result = kEventIdMediaError;
    }
    try {
        m_Target.BroadcastRemoteLoadResult(result);
    } catch (...) {
    }
    m_Target.OnRemoteLoadDone();
    return 0;
}
