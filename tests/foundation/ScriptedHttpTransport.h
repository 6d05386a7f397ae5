// An HTTP transport for tests without a network: it records every request
// and answers each with the scripted answer.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "foundation/net/HttpTransport.h"

// Plays back a prepared HTTP answer, including the ways a transfer can go wrong. The test fills in
// the transport's answer, and each exchange created from then on works from its own copy while the
// request is recorded. Read hands out the body piece by piece and then ends, fails or stalls as
// the answer says. A stalled Read and the test meet through one mutex and condition variable:
// WaitUntilStalled returns once Read is waiting, and Abort releases it.
struct CScriptedAnswer {
    bool answers = true;  // false: Start fails as if nobody answered
    int32_t status = 200;
    std::string contentType;
    std::string body;
    bool breaksOff = false;                      // after the body, the transfer fails
    bool stallsAfterBody = false;                // after the body, Read waits until Abort
    std::string redirectedTo;                    // where redirects ended; empty: none were followed
    std::map<std::string, std::string> headers;  // names as asked for
};

class CScriptedExchange : public IHttpExchange {
public:
    explicit CScriptedExchange(const CScriptedAnswer& answer) : m_Answer(answer) {}

    bool Start() override { return m_Answer.answers && !m_Aborted; }
    int32_t GetStatus() const override { return m_Answer.answers ? m_Answer.status : 0; }
    std::string GetContentType() const override { return m_Answer.contentType; }
    int32_t Read(void* buffer, int32_t count) override
    {
        // A body of 5 bytes read 3 at a time gives 3, then 2; after that n is 0 and the answer's
        // ending decides.
        size_t n = std::min(static_cast<size_t>(count), m_Answer.body.size() - m_At);
        if (n > 0) {
            std::memcpy(buffer, m_Answer.body.data() + m_At, n);
            m_At += n;
            return static_cast<int32_t>(n);
        }
        // Tested first, so breaksOff wins when stallsAfterBody is set as well.
        if (m_Answer.breaksOff)
            return -1;
        if (m_Answer.stallsAfterBody) {
            std::unique_lock<std::mutex> lock(m_Lock);
            m_Stalled = true;
            m_Changed.notify_all();
            // The flag is the wait's condition, so an Abort that came before the stall still ends
            // it at once.
            m_Changed.wait(lock, [this] { return m_Aborted; });
            return -1;
        }
        return 0;
    }
    void Abort() override
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Aborted = true;
        m_Changed.notify_all();
    }
    std::string GetFailureText() const override { return "scripted failure"; }
    std::string GetRedirectedURL() const override { return m_Answer.redirectedTo; }
    std::string GetHeader(const std::string& name) const override
    {
        // The name must match exactly, case included; an absent header looks the same as an empty
        // one.
        auto found = m_Answer.headers.find(name);
        return found == m_Answer.headers.end() ? std::string() : found->second;
    }

    // Returns at once if the stall was already reached, and has no time limit: the answer must
    // have stallsAfterBody set and another thread must read to the end of the body.
    void WaitUntilStalled()
    {
        std::unique_lock<std::mutex> lock(m_Lock);
        m_Changed.wait(lock, [this] { return m_Stalled; });
    }

private:
    CScriptedAnswer m_Answer;
    size_t m_At = 0;
    std::mutex m_Lock;
    std::condition_variable m_Changed;
    bool m_Aborted = false;
    bool m_Stalled = false;
};

class CScriptedHttpTransport : public IHttpTransport {
public:
    std::unique_ptr<IHttpExchange> CreateExchange(const CHttpRequest& request) override
    {
        requests.push_back(request);
        auto exchange = std::make_unique<CScriptedExchange>(answer);
        // Not owned: the caller holds the exchange, and this pointer is good only as long as the
        // caller keeps it.
        lastExchange = exchange.get();
        return exchange;
    }

    CScriptedAnswer answer;
    std::vector<CHttpRequest> requests;
    CScriptedExchange* lastExchange = nullptr;
};

// Installs a scripted transport for the life of a test.
class CScopedScriptedTransport {
public:
    CScopedScriptedTransport() : transport(std::make_shared<CScriptedHttpTransport>()) { SetHttpTransport(transport); }
    ~CScopedScriptedTransport() { SetHttpTransport(nullptr); }
    CScriptedHttpTransport* operator->() { return transport.get(); }

    std::shared_ptr<CScriptedHttpTransport> transport;
};
