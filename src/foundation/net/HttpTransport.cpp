#include "foundation/net/HttpTransport.h"

#include <atomic>
#include <mutex>

#include "foundation/threads/Cancellation.h"

namespace {

std::mutex g_TransportLock;
std::shared_ptr<IHttpTransport> g_Transport;

class CCancellableExchange : public IHttpExchange {
public:
    explicit CCancellableExchange(std::unique_ptr<IHttpExchange> inner)
        : m_Inner(std::move(inner)), m_Watch(CCancellation::Current(), [this] { Abort(); })
    {
    }
    // The watch goes first: no abort reaches the exchange once it is freed.
    ~CCancellableExchange() override { m_Watch.Reset(); }

    bool Start() override { return !m_Aborted.load() && m_Inner->Start(); }
    int32_t GetStatus() const override { return m_Inner->GetStatus(); }
    std::string GetContentType() const override { return m_Inner->GetContentType(); }
    int32_t Read(void* buffer, int32_t count) override { return m_Aborted.load() ? -1 : m_Inner->Read(buffer, count); }
    void Abort() override
    {
        m_Aborted.store(true);
        m_Inner->Abort();
    }
    std::string GetFailureText() const override
    {
        return m_Watch.IsCancelled() ? std::string("cancelled") : m_Inner->GetFailureText();
    }
    std::string GetRedirectedURL() const override { return m_Inner->GetRedirectedURL(); }

private:
    std::unique_ptr<IHttpExchange> m_Inner;
    std::atomic<bool> m_Aborted{false};
    CCancellationWatch m_Watch;  // last: watches only while the rest exists
};

}  // namespace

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
    return std::make_unique<CCancellableExchange>(std::move(exchange));
}
