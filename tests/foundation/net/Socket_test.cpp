#include "foundation/net/Socket.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <istream>
#include <ostream>
#include <string>
#include <thread>

#include "foundation/net/SockStream.h"

namespace {

using ZevroComm::CSocket;
using ZevroComm::CSocketAddress;

// A listening socket on 127.0.0.1 with a port the kernel picks.
class CLoopbackListener {
public:
    CLoopbackListener()
    {
        m_Handle = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_Handle, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(m_Handle, 4);
        socklen_t n = sizeof a;
        ::getsockname(m_Handle, reinterpret_cast<sockaddr*>(&a), &n);
        m_Port = ntohs(a.sin_port);
    }
    ~CLoopbackListener() { ::close(m_Handle); }
    int Accept() { return ::accept(m_Handle, nullptr, nullptr); }
    uint16_t Port() const { return m_Port; }

private:
    int m_Handle;
    uint16_t m_Port;
};

TEST(Socket, ConnectsSendsAndReceives)
{
    CLoopbackListener listener;
    CSocket socket;
    socket.Bind();
    socket.Connect(CSocketAddress::Resolve("localhost", listener.Port()));
    int peer = listener.Accept();
    ASSERT_GE(peer, 0);
    EXPECT_EQ(socket.GetPeerAddress().GetPort(), listener.Port());

    EXPECT_EQ(socket.Send("HELO x\r\n", 8), 8);
    char buf[16] = {};
    ASSERT_EQ(::recv(peer, buf, sizeof buf, 0), 8);
    EXPECT_EQ(std::string(buf, 8), "HELO x\r\n");

    ::send(peer, "250 ok\r\n", 8, 0);
    char reply[1000];
    EXPECT_EQ(socket.Receive(reply, sizeof reply), 8);

    // Buffered streams over the same connection.
    std::ostream out(socket.GetOutputStream());
    out << "DATA\r\n" << std::flush;
    ASSERT_EQ(::recv(peer, buf, sizeof buf, 0), 6);
    ::send(peer, "354 go\r\n", 8, 0);
    std::istream in(socket.GetInputStream());
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "354 go\r");

    ::close(peer);
    EXPECT_EQ(socket.ReceiveRaw(reply, sizeof reply), 0);  // closed peer: 0, no exception
    EXPECT_EQ(socket.SendRaw("x", 1) <= 1, true);          // never a SIGPIPE
}

TEST(Socket, SilentPeerTimesOut)
{
    CLoopbackListener listener;
    CSocket socket;
    socket.SetTimeout(200);
    socket.Connect(CSocketAddress::Resolve("127.0.0.1", listener.Port()));
    int peer = listener.Accept();
    char reply[16];
    EXPECT_THROW(socket.Receive(reply, sizeof reply), ZevroComm::CTimeoutException);
    ::close(peer);
}

TEST(Socket, RefusedPortFailsAsAStandardException)
{
    uint16_t port;
    {
        CLoopbackListener closed;
        port = closed.Port();
    }
    CSocket socket;
    try {
        socket.Connect(CSocketAddress::Resolve("127.0.0.1", port));
        FAIL() << "connected to a closed port";
    } catch (const ZevroComm::CTimeoutException&) {
        FAIL() << "a refusal is not a time-out";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()), "");
    }
}

TEST(Socket, StreamsRefuseTheWrongMode)
{
    CSockStream input(-1, 16, CSockStream::kIn);
    std::ostream out(&input);
    out.exceptions(std::ios::badbit);
    EXPECT_ANY_THROW(out.write("x", 1));
}

}  // namespace
