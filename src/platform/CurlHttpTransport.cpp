// Note: libcurl's handle type is also called CURL; this file never sees the
// system's URL class, so the name here is always libcurl's.
#include "platform/CurlHttpTransport.h"

#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <utility>

#include "platform/CurlLibrary.h"
#include "platform/CurlRedirectTarget.h"

namespace {

constexpr int kPollMilliseconds = 1000;  // upper bound; Abort wakes the poll at once

// The answers whose Location is followed; any other is the final answer.
bool IsFollowedRedirect(long status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The connection's socket, made close-on-exec as it is made: a program the
// player starts never inherits it.
curl_socket_t OpenSocket(void*, curlsocktype, curl_sockaddr* address)
{
    return ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

class CCurlExchange : public IHttpExchange {
public:
    CCurlExchange(const CHttpRequest& request, const CCurlTransportOptions& options)
    {
        if (!m_Curl) {
            m_Failure = "the web library cannot be loaded";
            m_Broken = true;
            return;
        }
        m_Easy = m_Curl->easyInit();
        m_Multi = m_Curl->multiInit();
        if (!m_Easy || !m_Multi || !Configure(request, options) ||
            m_Curl->multiAddHandle(m_Multi, m_Easy) != CURLM_OK) {
            m_Failure = "cannot set up the transfer";
            m_Broken = true;
        }
    }

    ~CCurlExchange() override
    {
        if (!m_Curl)
            return;
        if (m_Multi && m_Easy)
            m_Curl->multiRemoveHandle(m_Multi, m_Easy);
        if (m_Easy)
            m_Curl->easyCleanup(m_Easy);
        if (m_Multi)
            m_Curl->multiCleanup(m_Multi);
        m_Curl->slistFreeAll(m_Headers);
    }

    bool Start() override
    {
        if (m_Broken)
            return false;
        while (true) {
            PumpUntil([this] { return m_HeadDone || HasPending() || m_Paused || !m_RedirectTo.empty(); });
            if (m_Aborted.load() || m_RedirectTo.empty())
                break;
            if (!FollowRedirect())
                return false;
        }
        if (m_Aborted.load()) {
            m_Failure = "aborted";
            return false;
        }
        // A transfer that broke off after its head has answered: whether the
        // break came before this returns or later is a race, so its body is
        // read as it came and the break told by the read that meets it.
        if (m_Done && m_Result != CURLE_OK && !m_HeadDone) {
            NoteCurlFailure();
            return false;
        }
        if (GetStatus() <= 0) {
            m_Failure = "no answer";
            return false;
        }
        return true;
    }

    int32_t GetStatus() const override
    {
        long code = 0;
        if (m_Easy)
            m_Curl->easyGetinfo(m_Easy, CURLINFO_RESPONSE_CODE, &code);
        return static_cast<int32_t>(code);
    }

    std::string GetContentType() const override
    {
        char* type = nullptr;
        if (m_Easy && m_Curl->easyGetinfo(m_Easy, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type)
            return type;
        return std::string();
    }

    int32_t Read(void* buffer, int32_t count) override
    {
        if (m_Broken || count < 0)
            return -1;
        if (count == 0)
            return 0;
        PumpUntil([this] { return HasPending(); });
        if (m_Aborted.load())
            return -1;
        if (HasPending()) {
            size_t n = std::min(static_cast<size_t>(count), m_Pending.size() - m_PendingAt);
            std::memcpy(buffer, m_Pending.data() + m_PendingAt, n);
            m_PendingAt += n;
            return static_cast<int32_t>(n);
        }
        if (m_Result != CURLE_OK) {
            NoteCurlFailure();
            return -1;
        }
        return 0;
    }

    void Abort() override
    {
        m_Aborted.store(true);
        if (m_Multi)
            m_Curl->multiWakeup(m_Multi);  // documented as safe from any thread
    }

    std::string GetFailureText() const override { return m_Failure; }

    // Where libcurl says the last transfer went: the address the last
    // redirect named, as it was checked.
    std::string GetRedirectedURL() const override
    {
        char* url = nullptr;
        if (m_Redirects > 0 && m_Curl->easyGetinfo(m_Easy, CURLINFO_EFFECTIVE_URL, &url) == CURLE_OK && url)
            return url;
        return std::string();
    }

    // The header of the last head libcurl read, which is the final answer's:
    // a redirect's head is never the last once it was followed.
    std::string GetHeader(const std::string& name) const override
    {
        curl_header* header = nullptr;
        if (m_Easy && m_Curl->easyHeader(m_Easy, name.c_str(), 0, CURLH_HEADER, -1, &header) == CURLHE_OK && header &&
            header->value)
            return header->value;
        return std::string();
    }

private:
    bool Configure(const CHttpRequest& request, const CCurlTransportOptions& options)
    {
        m_ErrorText[0] = 0;
        m_Rule.url = request.url;
        m_Rule.keepWithinOrigin = request.keepWithinOrigin;
        m_URL = request.url;
        m_Method = request.method;
        m_MaxRedirects = options.maxRedirects;
        for (const std::string& header : request.headers)
            m_Headers = m_Curl->slistAppend(m_Headers, header.c_str());
        // No "100-continue" round trip before a posted body.
        m_Headers = m_Curl->slistAppend(m_Headers, "Expect:");

        bool ok = true;
        auto set = [&](CURLoption option, auto value) {
            ok = ok && m_Curl->easySetopt(m_Easy, option, value) == CURLE_OK;
        };
        set(CURLOPT_URL, request.url.c_str());
        set(CURLOPT_USERAGENT, request.userAgent.c_str());
        set(CURLOPT_HTTPHEADER, m_Headers);
        set(CURLOPT_ERRORBUFFER, m_ErrorText);
        set(CURLOPT_NOSIGNAL, 1L);
        // Only the web. Redirects are followed here, not by libcurl: each
        // address is checked before anything is sent to it.
        set(CURLOPT_PROTOCOLS_STR, "http,https");
        set(CURLOPT_FOLLOWLOCATION, 0L);
        // Certificates and host names are always checked; nothing turns it off.
        set(CURLOPT_SSL_VERIFYPEER, 1L);
        set(CURLOPT_SSL_VERIFYHOST, 2L);
        if (!options.trustFile.empty()) {
            set(CURLOPT_CAINFO, options.trustFile.c_str());
            m_Curl->easySetopt(m_Easy, CURLOPT_CAPATH, nullptr);
        }
        set(CURLOPT_CONNECTTIMEOUT, options.connectTimeoutSeconds);
        set(CURLOPT_LOW_SPEED_LIMIT, 1L);
        set(CURLOPT_LOW_SPEED_TIME, options.stallTimeoutSeconds);
        set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
        // Kept for every hop of the redirects.
        const std::string range = request.firstByte >= 0 ? std::to_string(request.firstByte) + "-" : std::string();
        if (!range.empty())
            set(CURLOPT_RANGE, range.c_str());
        if (request.method == "POST") {
            set(CURLOPT_POST, 1L);
            set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
            set(CURLOPT_COPYPOSTFIELDS, request.body.c_str());
        } else if (request.method == "GET") {
            set(CURLOPT_HTTPGET, 1L);
        } else {
            set(CURLOPT_CUSTOMREQUEST, request.method.c_str());
        }
        set(CURLOPT_WRITEFUNCTION, &CCurlExchange::OnBody);
        set(CURLOPT_WRITEDATA, this);
        set(CURLOPT_HEADERFUNCTION, &CCurlExchange::OnHeader);
        set(CURLOPT_HEADERDATA, this);
        set(CURLOPT_NOPROGRESS, 0L);
        set(CURLOPT_XFERINFOFUNCTION, &CCurlExchange::OnProgress);
        set(CURLOPT_XFERINFODATA, this);
        set(CURLOPT_OPENSOCKETFUNCTION, &OpenSocket);
        // Ending an exchange never waits for a name lookup under way: its
        // thread is left to finish by itself. Older libraries lack the
        // option and wait.
        m_Curl->easySetopt(m_Easy, CURLOPT_QUICK_EXIT, 1L);
        return ok;
    }

    // Takes the next hop of the redirect the last head named, when the rule
    // of the request allows it: a post answered with 301, 302 or 303 goes on
    // as a GET, as browsers do; with 307 or 308 it is sent again as it was.
    bool FollowRedirect()
    {
        const std::string target = std::exchange(m_RedirectTo, std::string());
        if (m_Redirects >= m_MaxRedirects) {
            m_Failure = "too many redirects";
            return false;
        }
        const bool asGet = m_RedirectStatus <= 303 && m_Method != "GET";
        const bool sendsAgain = !asGet && m_Method != "GET";
        if (!MayFollowRedirect(m_Rule, m_URL, target, sendsAgain)) {
            m_Failure = sendsAgain ? "a redirect would send the request again elsewhere"
                                   : "a redirect leads where the request may not go";
            return false;
        }
        m_Curl->multiRemoveHandle(m_Multi, m_Easy);
        m_ErrorText[0] = 0;
        bool ok = m_Curl->easySetopt(m_Easy, CURLOPT_URL, target.c_str()) == CURLE_OK;
        if (asGet) {
            ok = ok && m_Curl->easySetopt(m_Easy, CURLOPT_CUSTOMREQUEST, static_cast<char*>(nullptr)) == CURLE_OK &&
                 m_Curl->easySetopt(m_Easy, CURLOPT_HTTPGET, 1L) == CURLE_OK;
            m_Method = "GET";
        }
        if (!ok || m_Curl->multiAddHandle(m_Multi, m_Easy) != CURLM_OK) {
            m_Failure = "cannot follow the redirect";
            m_Broken = true;
            return false;
        }
        m_URL = target;
        ++m_Redirects;
        m_Done = false;
        m_Result = CURLE_OK;
        m_HeadDone = false;
        return true;
    }

    bool HasPending() const { return m_PendingAt < m_Pending.size(); }

    // Runs the transfer on this thread until ready() holds, it ends or it is
    // aborted. At most one piece of the body waits here at a time: further
    // pieces pause the transfer, so the rest stays in the connection.
    template <class Ready>
    void PumpUntil(Ready ready)
    {
        while (!ready() && !m_Done && !m_Aborted.load()) {
            if (m_Paused) {
                m_Paused = false;
                m_Curl->easyPause(m_Easy, CURLPAUSE_CONT);  // may deliver the held piece at once
                continue;
            }
            int running = 0;
            if (m_Curl->multiPerform(m_Multi, &running) != CURLM_OK) {
                m_Done = true;
                m_Result = CURLE_FAILED_INIT;
                break;
            }
            int left = 0;
            while (CURLMsg* message = m_Curl->multiInfoRead(m_Multi, &left)) {
                if (message->msg == CURLMSG_DONE) {
                    m_Done = true;
                    m_Result = message->data.result;
                }
            }
            if (ready() || m_Done || m_Paused)
                continue;
            m_Curl->multiPoll(m_Multi, nullptr, 0, kPollMilliseconds, nullptr);
        }
    }

    void NoteCurlFailure()
    {
        if (m_Failure.empty())
            m_Failure = m_ErrorText[0] ? m_ErrorText : m_Curl->easyStrerror(m_Result);
    }

    static size_t OnBody(char* data, size_t size, size_t count, void* self)
    {
        auto* exchange = static_cast<CCurlExchange*>(self);
        size_t total = size * count;
        if (exchange->m_Aborted.load())
            return total == 0 ? 1 : 0;  // any other count ends the transfer
        if (exchange->HasPending()) {
            exchange->m_Paused = true;
            return CURL_WRITEFUNC_PAUSE;
        }
        exchange->m_Pending.assign(data, total);
        exchange->m_PendingAt = 0;
        return total;
    }

    // Only where a head ends: what it said is asked of libcurl, which read
    // it, never taken from the lines here.
    static size_t OnHeader(char* data, size_t size, size_t count, void* self)
    {
        const size_t length = size * count;
        const bool headEnds = (length == 2 && data[0] == '\r' && data[1] == '\n') || (length == 1 && data[0] == '\n');
        if (!headEnds)
            return length;
        return static_cast<CCurlExchange*>(self)->OnHeadEnd() ? length : 0;
    }

    // False ends the transfer: its head is a redirect, which the exchange
    // follows itself (or refuses) without reading the body.
    bool OnHeadEnd()
    {
        long status = 0;
        m_Curl->easyGetinfo(m_Easy, CURLINFO_RESPONSE_CODE, &status);
        if (status < 200)
            return true;  // no answer yet, or an interim one: another head follows
        curl_header* location = nullptr;
        if (IsFollowedRedirect(status) &&
            m_Curl->easyHeader(m_Easy, "Location", 0, CURLH_HEADER, -1, &location) == CURLHE_OK && location &&
            location->value && location->value[0]) {
            m_RedirectTo = ResolveRedirectTarget(*m_Curl, m_URL, location->value);
            m_RedirectStatus = status;
            if (m_RedirectTo.empty())
                m_Failure = "a redirect to an address that does not parse";
            return false;
        }
        m_HeadDone = true;
        return true;
    }

    static int OnProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
    {
        return static_cast<CCurlExchange*>(self)->m_Aborted.load() ? 1 : 0;
    }

    const CCurlFunctions* const m_Curl = Curl();
    CURL* m_Easy = nullptr;
    CURLM* m_Multi = nullptr;
    curl_slist* m_Headers = nullptr;
    char m_ErrorText[CURL_ERROR_SIZE] = {};
    std::string m_Failure;
    std::string m_Pending;
    size_t m_PendingAt = 0;
    std::atomic<bool> m_Aborted{false};
    bool m_Broken = false;
    bool m_Paused = false;
    bool m_Done = false;
    CURLcode m_Result = CURLE_OK;
    bool m_HeadDone = false;
    CHttpRequest m_Rule;       // the address and its rule, no body
    std::string m_URL;         // of the hop under way
    std::string m_Method;      // of the hop under way
    std::string m_RedirectTo;  // the next hop, once a head named it
    long m_RedirectStatus = 0;
    long m_Redirects = 0;
    long m_MaxRedirects = 0;
};

class CCurlHttpTransport : public IHttpTransport {
public:
    explicit CCurlHttpTransport(const CCurlTransportOptions& options) : m_Options(options) {}

    std::unique_ptr<IHttpExchange> CreateExchange(const CHttpRequest& request) override
    {
        return std::make_unique<CCurlExchange>(request, m_Options);
    }

private:
    CCurlTransportOptions m_Options;
};

}  // namespace

std::shared_ptr<IHttpTransport> CreateCurlHttpTransport(const CCurlTransportOptions& options)
{
    return std::make_shared<CCurlHttpTransport>(options);
}
