/*
 * Wraps one IPv4 TCP descriptor, from creation to close, and turns failed calls into exceptions.
 * The constructor opens the descriptor and sets its time-outs, Connect adds the two buffered
 * streams over it, and the destructor takes these down in reverse. The raw calls hand back the
 * system's result, while Receive and Send build on them and throw through ThrowSocketError.
 */
#include "foundation/net/Socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "foundation/net/SockStream.h"

namespace ZevroComm {

CErrnoException::CErrnoException(int32_t code) : std::runtime_error(std::strerror(code)), m_Code(code) {}

void ThrowSocketError(int error)
{
    // A blocking call that runs out its SO_RCVTIMEO or SO_SNDTIMEO fails with EAGAIN, or
    // EINPROGRESS for connect, so these count as time-outs.
    if (error == ETIMEDOUT || error == EAGAIN || error == EWOULDBLOCK || error == EINPROGRESS)
        throw CTimeoutException();
    throw CErrnoException(error);
}

CSocketAddress CSocketAddress::Resolve(const std::string& host, uint16_t port)
{
    CSocketAddress result;
    result.address.sin_family = AF_INET;
    result.address.sin_port = htons(port);
    // A dotted address needs no name lookup.
    if (inet_pton(AF_INET, host.c_str(), &result.address.sin_addr) == 1)
        return result;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    int rc = getaddrinfo(host.c_str(), nullptr, &hints, &found);
    // Only EAI_SYSTEM leaves the cause in errno; the other lookup failures are reported as an
    // unreachable host.
    if (rc != 0 || !found)
        throw CErrnoException(rc == EAI_SYSTEM ? errno : EHOSTUNREACH);
    // The cast holds because the hints ask for AF_INET only. The address is copied before the list
    // that owns it is freed, and the port set above stays.
    result.address.sin_addr = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr;
    freeaddrinfo(found);
    return result;
}

CSocket::CSocket()
{
    m_Handle = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (m_Handle < 0)
        ThrowSocketError(errno);
    SetTimeout(kDefaultTimeoutMs);
}

CSocket::~CSocket()
{
    // The output stream sends its remaining characters when destroyed, so the streams must go
    // while the descriptor is still open.
    m_Input.reset();
    m_Output.reset();
    Close();
}

void CSocket::Close()
{
    if (m_Handle >= 0) {
        ::close(m_Handle);
        // Makes a second Close do nothing, instead of closing a number the system may have reused.
        m_Handle = -1;
    }
}

void CSocket::SetTimeout(int32_t milliseconds)
{
    // 1500 gives 1 second and 500000 microseconds; 0 means no limit.
    timeval tv{milliseconds / 1000, (milliseconds % 1000) * 1000};
    ::setsockopt(m_Handle, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ::setsockopt(m_Handle, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);  // bounds connect too
}

CSocketAddress CSocket::GetLocalAddress() const
{
    CSocketAddress result;
    socklen_t length = sizeof result.address;
    if (::getsockname(m_Handle, reinterpret_cast<sockaddr*>(&result.address), &length) != 0)
        ThrowSocketError(errno);
    return result;
}

CSocketAddress CSocket::GetPeerAddress() const
{
    CSocketAddress result;
    socklen_t length = sizeof result.address;
    if (::getpeername(m_Handle, reinterpret_cast<sockaddr*>(&result.address), &length) != 0)
        ThrowSocketError(errno);
    return result;
}

void CSocket::Bind()
{
    // The port stays 0, so the system picks one, which GetLocalAddress then reports.
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_addr.s_addr = htonl(INADDR_ANY);
    if (::bind(m_Handle, reinterpret_cast<sockaddr*>(&any), sizeof any) != 0)
        ThrowSocketError(errno);
}

void CSocket::Connect(const CSocketAddress& address)
{
    if (::connect(m_Handle, reinterpret_cast<const sockaddr*>(&address.address), sizeof address.address) != 0)
        ThrowSocketError(errno);
    // Both streams stay null until a connect succeeds.
    m_Input = std::make_unique<CSockStream>(m_Handle, kStreamBufferSize, CSockStream::kIn);
    m_Output = std::make_unique<CSockStream>(m_Handle, kStreamBufferSize, CSockStream::kOut);
}

int32_t CSocket::ReceiveRaw(void* buffer, int32_t size)
{
    // Without this a negative size would become a huge size_t. The 0 returned looks the same as a
    // closed peer.
    if (size <= 0)
        return 0;
    return static_cast<int32_t>(::recv(m_Handle, buffer, static_cast<size_t>(size), 0));
}

int32_t CSocket::Receive(void* buffer, int32_t size)
{
    int32_t n = ReceiveRaw(buffer, size);
    if (n < 0)
        ThrowSocketError(errno);
    return n;
}

int32_t CSocket::SendRaw(const void* bytes, int32_t length)
{
    if (length <= 0)
        return 0;
    // A peer that closed must never kill the process with SIGPIPE.
    return static_cast<int32_t>(::send(m_Handle, bytes, static_cast<size_t>(length), MSG_NOSIGNAL));
}

// Makes a single send, so the count returned can be less than length.
int32_t CSocket::Send(const void* bytes, int32_t length)
{
    int32_t n = SendRaw(bytes, length);
    if (n < 0)
        ThrowSocketError(errno);
    return n;
}

}  // namespace ZevroComm
