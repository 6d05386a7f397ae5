// What the system needs from an HTTP client: one request, the head of its
// final response and its body read piece by piece. The platform layer
// installs the real transport at start-up; until one is installed every
// request fails, so nothing here touches the network by itself.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct CHttpRequest {
    std::string method = "GET";
    std::string url;  // escaped; UTF-8
    std::string userAgent;
    std::vector<std::string> headers;  // "Name: value"
    std::string body;                  // sent as it is with "POST"
    // Redirects may not leave the scheme, host and port of the address: a
    // redirect elsewhere fails the request before it is followed, and an
    // answer from elsewhere is never handed on.
    bool keepWithinOrigin = false;
    // From 0 on: the body is asked for from that byte on ("Range: bytes=N-");
    // a server that does not take ranges answers it whole, with 200.
    int64_t firstByte = -1;
};

// Where an exchange may go, whatever transport carries it; one rule for
// every hop. An answer may be handed on only from an http(s) address, one
// at the request's own origin when the request keeps within it.
bool MayAnswerFrom(const CHttpRequest& request, const std::string& address);
// A redirect is followed only to an address an answer may come from, and a
// body sent again (a post answered with 307 or 308) only to the origin it
// was sent to. Every transport asks before it follows a redirect, so
// nothing is sent to an address refused here.
bool MayFollowRedirect(const CHttpRequest& request, const std::string& from, const std::string& to, bool resendsBody);

// One request and its answer, used by one thread, except Abort.
class IHttpExchange {
public:
    virtual ~IHttpExchange() = default;
    // Sends the request and waits for the head of the final answer, following
    // the redirects MayFollowRedirect allows. False when no answer came
    // (refused, time-out, certificate, a redirect refused, abort).
    virtual bool Start() = 0;
    // The answer's status; 0 before one came.
    virtual int32_t GetStatus() const = 0;
    // The Content-Type of the answer; empty when it has none.
    virtual std::string GetContentType() const = 0;
    // Up to count bytes of the body: the number read, 0 at its end, -1 when
    // the transfer failed or was aborted.
    virtual int32_t Read(void* buffer, int32_t count) = 0;
    // From any thread while the owner keeps the exchange alive: ends the
    // transfer; a blocked Start or Read returns its failure at once.
    virtual void Abort() = 0;
    // What went wrong last, for the log.
    virtual std::string GetFailureText() const = 0;
    // Whether it ended because the cancellation it belongs to was cancelled
    // (then its failure is no failure of the transfer).
    virtual bool IsCancelled() const { return false; }
    // After Start: the address of the final answer when redirects were
    // followed to it (escaped; UTF-8); empty when the request's own address
    // answered. Every exchange says it, a wrapper too: the address gives a
    // presentation its origin.
    virtual std::string GetRedirectedURL() const = 0;
    // After Start: the value of the final answer's header of that name (any
    // case), as the transport read it; empty when it has none.
    virtual std::string GetHeader(const std::string& name) const = 0;
};

class IHttpTransport {
public:
    virtual ~IHttpTransport() = default;
    virtual std::unique_ptr<IHttpExchange> CreateExchange(const CHttpRequest& request) = 0;
};

// Installs the transport (null removes it); callable from any thread.
void SetHttpTransport(std::shared_ptr<IHttpTransport> transport);
std::shared_ptr<IHttpTransport> GetHttpTransport();

// An exchange through the installed transport (null without one) that
// belongs to the calling thread's cancellation: cancelling it aborts the
// exchange, and an exchange made after that fails to start. Its Start fails
// when the answer came from an address MayAnswerFrom refuses, before a byte
// of it is read.
std::unique_ptr<IHttpExchange> CreateHttpExchange(const CHttpRequest& request);
