// A small TCP client layer: one socket object that binds, connects, sends and
// receives, with stream buffers for buffered reading and writing once
// connected. Its user is the crash-report mail sender.
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

class CSockStream;

namespace ZevroComm {

// A failed socket call, with the host's error number; its text is the
// runtime's message for that number.
class CErrnoException : public std::runtime_error {
public:
    explicit CErrnoException(int32_t code);
    int32_t GetCode() const { return m_Code; }

private:
    int32_t m_Code;
};

class CTimeoutException : public std::runtime_error {
public:
    CTimeoutException() : std::runtime_error("Timeout") {}
};

// One IPv4 socket address (port and address in network order).
struct CSocketAddress {
    sockaddr_in address{};

    // host may be a dotted address or a name; port 0 stays 0.
    static CSocketAddress Resolve(const std::string& host, uint16_t port);
    uint16_t GetPort() const { return ntohs(address.sin_port); }
};

class CSocket {
public:
    static constexpr int kStreamBufferSize = 1400;
    static constexpr int kDefaultTimeoutMs = 30000;

    CSocket();
    virtual ~CSocket();
    CSocket(const CSocket&) = delete;
    CSocket& operator=(const CSocket&) = delete;

    virtual int GetHandle() const { return m_Handle; }
    virtual CSocketAddress GetLocalAddress() const;
    virtual CSocketAddress GetPeerAddress() const;
    // The host's result unchanged: bytes received, 0 when the peer closed, -1 on failure.
    virtual int32_t ReceiveRaw(void* buffer, int32_t size);
    virtual int32_t Receive(void* buffer, int32_t size);
    virtual int32_t Send(const void* bytes, int32_t length);
    virtual int32_t SendRaw(const void* bytes, int32_t length);
    virtual void Close();

    void Bind();
    void Connect(const CSocketAddress& address);
    // Bounds connect, send and receive; a silent peer then raises CTimeoutException.
    void SetTimeout(int32_t milliseconds);

    CSockStream* GetInputStream() const { return m_Input.get(); }
    CSockStream* GetOutputStream() const { return m_Output.get(); }

private:
    int m_Handle = -1;
    std::unique_ptr<CSockStream> m_Input;
    std::unique_ptr<CSockStream> m_Output;
};

// Raises the failure of the last socket call: CTimeoutException for a time-out
// or would-block, else a CErrnoException thrown as its standard base.
[[noreturn]] void ThrowSocketError(int error);

}  // namespace ZevroComm
