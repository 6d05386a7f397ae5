// The input stream of "http" and "https" addresses: one GET request through
// the installed HTTP transport, user agent "X", accepted when the answer's
// status is below 300; the body is then read as it arrives, never held whole.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "foundation/bytes/Stream.h"
#include "foundation/net/HttpTransport.h"
#include "foundation/net/URL.h"

class CInetInputStream : public CInputStream {
public:
    static constexpr const char* kUserAgent = "X";

    CInetInputStream() = default;
    ~CInetInputStream() override;
    CInetInputStream(const CInetInputStream&) = delete;
    CInetInputStream& operator=(const CInetInputStream&) = delete;

    // Opens the address (once per stream). Every failure closes the stream
    // and raises CZVExceptionClass with the generic failure code; a transfer
    // whose cancellation ended it says kCancelled as its detail and is not
    // logged.
    virtual void Open(const CURL& url);
    // Before Open: redirects must stay at the address's origin.
    void KeepWithinOrigin() { m_KeepWithinOrigin = true; }
    // Before Open: ask for the body from that byte on. The answer says
    // whether it came so (206) or whole (200).
    void StartAt(int64_t firstByte) { m_FirstByte = firstByte; }

    // Why a read of a transfer that failed (not aborted) raised.
    static constexpr const char* kTransferBrokeOff = "the transfer broke off";

    // Returns 0 at the end of the body and after Close; a failed or aborted
    // transfer raises CIOException (kCancelled as the reason of a cancelled one).
    int32_t Read(void* buffer, int32_t count) override;
    void Close() override;
    // Always true: callers have long relied on it not reflecting Close.
    bool IsOpen() override { return true; }
    CString GetContentType() override { return m_ContentType; }
    // The escaped address that was opened.
    CString GetPath() override { return m_URL; }
    // Once open: where the body comes from, the address given or the one
    // its redirects ended at.
    const CURL& GetFinalURL() const { return m_FinalURL; }
    // Once open: the answer's status and a header of its head (empty when
    // it has none).
    int32_t GetStatus() const { return m_Status; }
    std::string GetHeader(const std::string& name) const;

    // From any thread: ends the transfer, so that a read blocked on a silent
    // server returns (raising CIOException) at once.
    void Abort();

private:
    [[noreturn]] void Fail(const char* reason);

    std::mutex m_ExchangeLock;  // Abort from another thread against Close
    std::unique_ptr<IHttpExchange> m_Exchange;
    std::atomic<bool> m_Aborted{false};
    CString m_ContentType;
    CString m_URL;
    CURL m_FinalURL;
    bool m_AtEnd = false;
    bool m_Connected = false;
    bool m_KeepWithinOrigin = false;
    int64_t m_FirstByte = -1;
    int32_t m_Status = 0;
};
