#include "foundation/net/HttpTransport.h"

#include <atomic>
#include <mutex>

#include "foundation/errors/IOException.h"
#include "foundation/net/WebOrigin.h"
#include "foundation/threads/Cancellation.h"

namespace {

std::mutex g_TransportLock;
std::shared_ptr<IHttpTransport> g_Transport;

// Every exchange of the system: it ends with the thread's cancellation, and
// what the transport says about where the answer came from is held to the
// request's rule before the answer is handed on.
class CCheckedExchange : public IHttpExchange {
public:
    CCheckedExchange(const CHttpRequest& request, std::unique_ptr<IHttpExchange> inner)
        : m_Inner(std::move(inner)), m_Watch(CCancellation::Current(), [this] { Abort(); })
    {
        // The rule only: a posted body is not kept twice.
        m_Rule.url = request.url;
        m_Rule.keepWithinOrigin = request.keepWithinOrigin;
    }
    // The watch goes first: no abort reaches the exchange once it is freed.
    ~CCheckedExchange() override { m_Watch.Reset(); }

    bool Start() override
    {
        if (m_Aborted.load() || !m_Inner->Start())
            return false;
        const std::string redirected = m_Inner->GetRedirectedURL();
        if (MayAnswerFrom(m_Rule, redirected.empty() ? m_Rule.url : redirected))
            return true;
        m_Refused = true;
        Abort();
        return false;
    }
    int32_t GetStatus() const override { return m_Inner->GetStatus(); }
    std::string GetContentType() const override { return m_Inner->GetContentType(); }
    int32_t Read(void* buffer, int32_t count) override
    {
        return m_Aborted.load() || m_Refused ? -1 : m_Inner->Read(buffer, count);
    }
    void Abort() override
    {
        m_Aborted.store(true);
        m_Inner->Abort();
    }
    std::string GetFailureText() const override
    {
        if (m_Refused)
            return "the answer came from an address the request may not reach";
        return IsCancelled() ? std::string(kCancelled) : m_Inner->GetFailureText();
    }
    bool IsCancelled() const override { return m_Watch.IsCancelled(); }
    std::string GetRedirectedURL() const override { return m_Inner->GetRedirectedURL(); }
    std::string GetHeader(const std::string& name) const override { return m_Inner->GetHeader(name); }

private:
    CHttpRequest m_Rule;
    std::unique_ptr<IHttpExchange> m_Inner;
    std::atomic<bool> m_Aborted{false};
    bool m_Refused = false;      // the owner's thread only
    CCancellationWatch m_Watch;  // last: watches only while the rest exists
};

}  // namespace

bool MayAnswerFrom(const CHttpRequest& request, const std::string& address)
{
    if (!IsWebAddress(address))
        return false;
    return !request.keepWithinOrigin || IsSameWebOrigin(request.url, address);
}

bool MayFollowRedirect(const CHttpRequest& request, const std::string& from, const std::string& to, bool resendsBody)
{
    return MayAnswerFrom(request, to) && (!resendsBody || IsSameWebOrigin(from, to));
}

void SetHttpTransport(std::shared_ptr<IHttpTransport> transport)
{
    std::lock_guard<std::mutex> lock(g_TransportLock);
    g_Transport = std::move(transport);
}

std::shared_ptr<IHttpTransport> GetHttpTransport()
{
    std::lock_guard<std::mutex> lock(g_TransportLock);
    return g_Transport;
}

std::unique_ptr<IHttpExchange> CreateHttpExchange(const CHttpRequest& request)
{
    std::shared_ptr<IHttpTransport> transport = GetHttpTransport();
    std::unique_ptr<IHttpExchange> exchange = transport ? transport->CreateExchange(request) : nullptr;
    if (!exchange)
        return nullptr;
    return std::make_unique<CCheckedExchange>(request, std::move(exchange));
}
