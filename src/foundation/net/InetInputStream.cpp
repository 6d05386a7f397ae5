/*
 * Opens one web address and hands its body on piece by piece. Open escapes the address, publishes
 * an exchange, starts it and takes status, final address and content type from the answer; Read
 * then passes bytes on until a zero-length read marks the end. Abort may come from another thread
 * and meets the rest in an atomic flag and a lock around the exchange pointer. Read uses that
 * pointer without the lock, so Close must not run beside it.
 */
#include "foundation/net/InetInputStream.h"

#include <string>

#include "foundation/errors/IOException.h"
#include "foundation/errors/Log.h"
#include "foundation/errors/MediaFailure.h"
#include "foundation/errors/ZVException.h"
#include "foundation/net/URLText.h"
#include "foundation/text/TextConvert.h"

namespace {

constexpr size_t kEscapedURLChars = 4168;  // longest escaped address, terminator included
constexpr size_t kContentTypeBytes = 259;  // longest Content-Type kept

}  // namespace

CInetInputStream::~CInetInputStream()
{
    Close();
}

void CInetInputStream::Open(const CURL& url)
{
    CString text = url.GetURL();
    std::u16string escaped = EscapeURLText(std::u16string_view(text.GetText(), static_cast<size_t>(text.GetLength())));
    // The limit counts a terminator: 4167 characters pass, 4168 fail.
    if (escaped.size() >= kEscapedURLChars)
        Fail("address too long");
    m_URL = CString(escaped);
    if (m_Connected)
        Fail("already open");

    CHttpRequest request;
    request.url = Utf16ToUtf8(escaped);
    request.userAgent = std::string(kUserAgent);
    request.keepWithinOrigin = m_KeepWithinOrigin;
    request.firstByte = m_FirstByte;
    std::unique_ptr<IHttpExchange> exchange = CreateHttpExchange(request);
    if (!exchange)
        Fail("no HTTP transport");
    {
        std::lock_guard<std::mutex> lock(m_ExchangeLock);
        m_Exchange = std::move(exchange);
    }
    m_AtEnd = false;
    m_Connected = true;
    // The flag is read after the exchange is published. An Abort that came too early to find the
    // exchange is seen here, and a later one reaches the exchange itself.
    if (m_Aborted.load() || !m_Exchange->Start()) {
        if (m_Exchange->IsCancelled()) {
            // The run it belonged to ended: said as a cancel, not logged as a failure.
            Close();
            ZV_THROW_DETAIL(kErrorGeneric, "the address could not be opened", kCancelled);
        }
        // Copied, because Fail drops the exchange before it raises with this text.
        std::string why = m_Aborted.load() ? std::string("aborted") : m_Exchange->GetFailureText();
        Fail(why.c_str());
    }
    const int32_t status = m_Exchange->GetStatus();
    m_Status = status;
    // A 206 passes like a 200; a 304 fails, and so does a status of 0 or less.
    if (status <= 0 || status >= 300) {
        const std::string why = MediaReasonOfHttpStatus(status).ToUtf8();
        Fail(why.c_str());
    }
    const std::string redirected = m_Exchange->GetRedirectedURL();
    m_FinalURL = redirected.empty() ? url : CURL(CString(Utf8ToUtf16(redirected)));

    std::string type = m_Exchange->GetContentType();
    if (type.size() > kContentTypeBytes)
        type.resize(kContentTypeBytes);
    std::u16string wide;
    // Going through unsigned char keeps byte 0xE9 as U+00E9; a signed char would widen to U+FFE9.
    for (unsigned char c : type)
        wide += static_cast<char16_t>(c);
    m_ContentType = CString(wide);
}

std::string CInetInputStream::GetHeader(const std::string& name) const
{
    return m_Exchange ? m_Exchange->GetHeader(name) : std::string();
}

void CInetInputStream::Fail(const char* reason)
{
    ZV_LOG(LOG_LOADER, u"TRANSM: cannot open %s (%S)", m_URL, reason);
    Close();
    ZV_THROW_DETAIL(kErrorGeneric, "the address could not be opened", reason);
}

int32_t CInetInputStream::Read(void* buffer, int32_t count)
{
    CheckStreamCount(count);
    // Tested before the exchange, so a closed stream reads as ended, while one never opened
    // raises.
    if (m_AtEnd || count == 0)
        return 0;
    ThrowIOExceptionIf(!m_Exchange || m_Aborted.load(), "aborted");
    int32_t n = m_Exchange->Read(buffer, count);
    // A count above the one asked for is treated as a broken transfer too.
    if (n < 0 || n > count) {
        if (m_Aborted.load())
            ThrowIOException("aborted");
        ThrowIOExceptionIf(m_Exchange->IsCancelled(), kCancelled);
        // Said where it happens: the reader may only learn that a read failed.
        const std::string why = m_Exchange->GetFailureText();
        ZV_LOG(LOG_LOADER, u"TRANSM: the transfer of %s broke off (%S)", m_URL, why.c_str());
        ThrowIOException(kTransferBrokeOff);
    }
    if (n == 0)
        m_AtEnd = true;
    return n;
}

void CInetInputStream::Close()
{
    // Declared outside the lock's block, so the exchange is destroyed after the lock is released
    // and a concurrent Abort need not wait for that.
    std::unique_ptr<IHttpExchange> exchange;
    {
        std::lock_guard<std::mutex> lock(m_ExchangeLock);
        exchange = std::move(m_Exchange);
    }
    m_Connected = false;
    m_AtEnd = true;
}

void CInetInputStream::Abort()
{
    // Set before the lock is taken, so it holds even when there is no exchange yet.
    m_Aborted.store(true);
    std::lock_guard<std::mutex> lock(m_ExchangeLock);
    if (m_Exchange)
        m_Exchange->Abort();
}
