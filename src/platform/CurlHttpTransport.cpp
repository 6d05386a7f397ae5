// Note: libcurl's handle type is also called CURL; this file never sees the
// system's URL class, so the name here is always libcurl's.
#include "platform/CurlHttpTransport.h"

#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>

#include "platform/CurlLibrary.h"

namespace {

constexpr int kPollMilliseconds = 1000;  // upper bound; Abort wakes the poll at once

bool StartsWithNoCase(const char* text, size_t length, const char* prefix)
{
    size_t n = std::strlen(prefix);
    if (length < n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i])
            return false;
    return true;
}

// The scheme, host and port of an absolute address, or of a reference
// resolved against one; "" when it does not parse.
std::string OriginOf(const CCurlFunctions& curl, const std::string& base, const std::string& reference)
{
    CURLU* url = curl.url();
    if (!url)
        return std::string();
    std::string origin;
    if (curl.urlSet(url, CURLUPART_URL, base.c_str(), 0) == CURLUE_OK &&
        (reference.empty() || curl.urlSet(url, CURLUPART_URL, reference.c_str(), 0) == CURLUE_OK)) {
        char* parts[3] = {};
        const CURLUPart which[3] = {CURLUPART_SCHEME, CURLUPART_HOST, CURLUPART_PORT};
        bool complete = true;
        for (int i = 0; i < 3; ++i)
            complete = curl.urlGet(url, which[i], &parts[i], CURLU_DEFAULT_PORT) == CURLUE_OK && complete;
        if (complete) {
            origin = std::string(parts[0]) + "://" + parts[1] + ":" + parts[2];
            std::transform(origin.begin(), origin.end(), origin.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        }
        for (char* part : parts)
            curl.free(part);
    }
    curl.urlCleanup(url);
    return origin;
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
        PumpUntil([this] { return m_HeadDone || HasPending() || m_Paused; });
        if (m_Aborted.load()) {
            m_Failure = "aborted";
            return false;
        }
        if (m_Done && m_Result != CURLE_OK) {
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

    std::string GetRedirectedURL() const override
    {
        long count = 0;
        char* url = nullptr;
        if (m_Easy && m_Curl->easyGetinfo(m_Easy, CURLINFO_REDIRECT_COUNT, &count) == CURLE_OK && count > 0 &&
            m_Curl->easyGetinfo(m_Easy, CURLINFO_EFFECTIVE_URL, &url) == CURLE_OK && url)
            return url;
        return std::string();
    }

private:
    bool Configure(const CHttpRequest& request, const CCurlTransportOptions& options)
    {
        m_ErrorText[0] = 0;
        if (request.keepWithinOrigin) {
            m_URL = request.url;
            m_Origin = OriginOf(*m_Curl, request.url, std::string());
            if (m_Origin.empty())
                return false;
        }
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
        // Only the web: a redirect cannot lead to a file, ftp or other scheme.
        set(CURLOPT_PROTOCOLS_STR, "http,https");
        set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        set(CURLOPT_FOLLOWLOCATION, 1L);
        set(CURLOPT_MAXREDIRS, options.maxRedirects);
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
        return ok;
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

    // The redirect's target resolves against the first address: every
    // earlier redirect stayed at its origin, so a relative target lands at
    // the same origin either way.
    bool RedirectStaysWithinOrigin(const char* header, size_t length)
    {
        std::string target(header + std::strlen("location:"), length - std::strlen("location:"));
        const size_t first = target.find_first_not_of(" \t");
        const size_t last = target.find_last_not_of(" \t\r\n");
        target = first == std::string::npos ? std::string() : target.substr(first, last - first + 1);
        if (OriginOf(*m_Curl, m_URL, target) == m_Origin)
            return true;
        m_Failure = "a redirect leaves the origin";
        return false;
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

    // Tells when the head of the final answer is complete: not an interim
    // (1xx) one, and not a redirect that is about to be followed.
    static size_t OnHeader(char* data, size_t size, size_t count, void* self)
    {
        auto* exchange = static_cast<CCurlExchange*>(self);
        size_t length = size * count;
        if (StartsWithNoCase(data, length, "http/")) {
            const char* space = static_cast<const char*>(std::memchr(data, ' ', length));
            exchange->m_HeadStatus = space ? std::atoi(space + 1) : 0;
            exchange->m_SawLocation = false;
            exchange->m_HeadDone = false;
        } else if (StartsWithNoCase(data, length, "location:")) {
            exchange->m_SawLocation = true;
            const bool redirect = exchange->m_HeadStatus >= 300 && exchange->m_HeadStatus < 400;
            if (redirect && !exchange->m_Origin.empty() && !exchange->RedirectStaysWithinOrigin(data, length))
                return 0;  // ends the transfer before the redirect is followed
        } else if ((length == 2 && data[0] == '\r') || (length == 1 && data[0] == '\n')) {
            int status = exchange->m_HeadStatus;
            bool interim = status >= 100 && status < 200;
            bool redirected = status >= 300 && status < 400 && exchange->m_SawLocation;
            exchange->m_HeadDone = !interim && !redirected;
        }
        return length;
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
    bool m_SawLocation = false;
    int m_HeadStatus = 0;
    std::string m_URL;  // kept within its origin when m_Origin is set
    std::string m_Origin;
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
