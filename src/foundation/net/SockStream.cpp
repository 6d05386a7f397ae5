/*
 * Buffers one direction of a socket for iostreams: an object serves either reads or writes, as its
 * mode says. Reads take characters from the buffer and call Fill when it is empty; writes collect
 * in it until Flush sends them. The descriptor is normally blocking, and a non-blocking stretch is
 * put back before the method goes on. The handle is used here but not closed, so whoever owns it
 * must keep it open while the stream lives.
 */
#include "foundation/net/SockStream.h"

#include <fcntl.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "foundation/net/Socket.h"

// A size below 1 becomes 1, because Fill stores its first byte and overflow its pending character
// without checking for room.
CSockStream::CSockStream(int handle, int bufferSize, EMode mode)
    : m_Handle(handle), m_Mode(mode), m_Buffer(static_cast<size_t>(bufferSize > 0 ? bufferSize : 1))
{
    // An empty get area sends the first read to underflow.
    if (m_Mode == kIn)
        setg(m_Buffer.data(), m_Buffer.data(), m_Buffer.data());
    else
        setp(m_Buffer.data(), m_Buffer.data() + m_Buffer.size());
}

CSockStream::~CSockStream()
{
    if (m_Mode == kOut)
        Flush();  // best effort: a destructor must not throw
}

void CSockStream::SetBlocking(bool blocking)
{
    // The flags are read first so that only O_NONBLOCK changes. They belong to the open socket, so
    // a second stream on the same handle sees the change too.
    int flags = fcntl(m_Handle, F_GETFL, 0);
    if (flags >= 0)
        fcntl(m_Handle, F_SETFL, blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK));
}

// Waits for one byte, then takes whatever more is already waiting.
bool CSockStream::Fill()
{
    SetBlocking(true);
    ssize_t n = ::recv(m_Handle, m_Buffer.data(), 1, 0);
    // A closed peer is raised as an error, not returned as end of file.
    if (n == 0)
        ZevroComm::ThrowSocketError(ECONNRESET);
    if (n < 0)
        ZevroComm::ThrowSocketError(errno);
    SetBlocking(false);
    ssize_t more = ::recv(m_Handle, m_Buffer.data() + 1, m_Buffer.size() - 1, 0);
    SetBlocking(true);
    if (more < 0) {
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            throw ZevroComm::CErrnoException(errno);
        more = 0;
    }
    setg(m_Buffer.data(), m_Buffer.data(), m_Buffer.data() + 1 + more);
    return true;
}

bool CSockStream::Flush()
{
    const char* p = pbase();
    while (p < pptr()) {
        // One send may take only part: with 1400 characters pending and 1000 accepted, the next
        // pass sends 400.
        ssize_t n = ::send(m_Handle, p, static_cast<size_t>(pptr() - p), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        p += n;
    }
    setp(m_Buffer.data(), m_Buffer.data() + m_Buffer.size());
    return true;
}

std::streamsize CSockStream::showmanyc()
{
    if (m_Mode != kIn)
        throw std::logic_error("CSockStream.showmanyc: Buffer not opened with 'in' mode.");
    if (gptr() < egptr())
        return egptr() - gptr();
    // The get area is empty here, so the probe may overwrite the buffer; what it receives stays
    // there for the next read.
    SetBlocking(false);
    ssize_t n = ::recv(m_Handle, m_Buffer.data(), m_Buffer.size(), 0);
    // Kept at once, since the fcntl calls in SetBlocking can change errno.
    int error = errno;
    SetBlocking(true);
    if (n == 0)
        throw std::logic_error("CSockStream.showmanyc: Socket Closed");
    if (n < 0)
        return (error == EAGAIN || error == EWOULDBLOCK) ? 0 : -1;
    setg(m_Buffer.data(), m_Buffer.data(), m_Buffer.data() + n);
    return n;
}

CSockStream::int_type CSockStream::underflow()
{
    if (m_Mode != kIn)
        throw std::logic_error("CSockStream.underflow: Stream not opened in 'in' mode");
    if (gptr() < egptr() || Fill())
        return traits_type::to_int_type(*gptr());
    return traits_type::eof();
}

CSockStream::int_type CSockStream::uflow()
{
    if (m_Mode != kIn)
        throw std::logic_error("CSockStream.uflow: Stream not opened in 'in' mode");
    int_type c = underflow();
    if (c != traits_type::eof())
        gbump(1);
    return c;
}

// Blocks until all n characters have arrived; a close or time-out before that leaves through
// Fill's exception, without a count.
std::streamsize CSockStream::xsgetn(char* s, std::streamsize n)
{
    if (m_Mode != kIn)
        throw std::logic_error("CSockStream.xsgetn:Buffer not opened with 'in' mode");
    std::streamsize done = 0;
    while (done < n) {
        if (gptr() == egptr())
            Fill();
        std::streamsize chunk = std::min<std::streamsize>(n - done, egptr() - gptr());
        std::memcpy(s + done, gptr(), static_cast<size_t>(chunk));
        gbump(static_cast<int>(chunk));
        done += chunk;
    }
    return done;
}

// Steps back only within the current buffer contents; characters from before the last refill are
// gone.
CSockStream::int_type CSockStream::pbackfail(int_type c)
{
    if (gptr() == eback())
        throw std::logic_error("CSockStream.pbackfaul: nothing in 'in' buffer");
    gbump(-1);
    if (c != traits_type::eof())
        *gptr() = traits_type::to_char_type(c);
    return traits_type::to_int_type(*gptr());
}

CSockStream::int_type CSockStream::overflow(int_type c)
{
    if (m_Mode != kOut)
        throw std::logic_error("Stream not opened in 'out' mode");
    // Flushing empties the buffer, which makes room for c.
    if (!Flush())
        throw std::logic_error("CSockStream.sync: send failed");
    if (c != traits_type::eof()) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return traits_type::not_eof(c);
}

// Sends only when the buffer is full: 3000 characters into an empty 1400 buffer send 2800 and
// leave 200 for a later flush.
std::streamsize CSockStream::xsputn(const char* s, std::streamsize n)
{
    if (m_Mode != kOut)
        throw std::logic_error("CSockStream.xsgetn:Buffer not opened with 'out' mode");
    std::streamsize done = 0;
    while (done < n) {
        if (pptr() == epptr() && !Flush())
            throw std::logic_error("CSockStream.sync: send failed");
        std::streamsize chunk = std::min<std::streamsize>(n - done, epptr() - pptr());
        std::memcpy(pptr(), s + done, static_cast<size_t>(chunk));
        pbump(static_cast<int>(chunk));
        done += chunk;
    }
    return done;
}

int CSockStream::sync()
{
    if (m_Mode != kOut)
        return 0;
    if (!Flush())
        throw std::logic_error("CSockStream.sync: send failed");
    return 0;
}
