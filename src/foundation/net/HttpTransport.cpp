#include "foundation/net/HttpTransport.h"

#include <mutex>

namespace {

std::mutex g_TransportLock;
std::shared_ptr<IHttpTransport> g_Transport;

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
