/*
 * Tests the local socket through which another process asks a running frame to open a document or
 * lock its size. Each test points XDG_RUNTIME_DIR at a scratch folder, starts a server whose
 * callback plays the frame thread, and sends requests either with SendLoadRequest or as raw bytes.
 * An answer is one 32-bit word: what the handler returned, or 0 for a request that was refused or
 * never taken. The later tests cover stopping, folder permissions, leftover sockets and requests
 * from another user.
 */
#include "shell/frame/LoadRequestChannel.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "WaitUntil.h"
#include "foundation/ScratchDirectory.h"

namespace {

// The user's socket folder inside a scratch folder for the test.
class LoadRequestChannelTest : public testing::Test {
protected:
    // The scratch folder is a member and so exists before this body runs. The variable has to be
    // set before a test asks for the socket folder.
    LoadRequestChannelTest()
    {
        if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"))
            m_Saved = runtime;
        ::setenv("XDG_RUNTIME_DIR", m_Runtime.Path().c_str(), 1);
    }
    ~LoadRequestChannelTest() override
    {
        // Nothing saved means that the variable was not set before, so it is removed again and not
        // left behind as an empty string.
        if (m_Saved.empty())
            ::unsetenv("XDG_RUNTIME_DIR");
        else
            ::setenv("XDG_RUNTIME_DIR", m_Saved.c_str(), 1);
    }

    CScratchDirectory m_Runtime;
    std::string m_Saved;
};

// A server whose "frame thread" takes the requests as soon as they are posted.
struct CServedChannel {
    CLoadRequestServer server;
    // Filled on the short-lived thread below, which is joined before the callback returns.
    std::vector<CLoadRequest> handled;
    // Atomic, like posted, because the test thread and the server's callback both use it.
    std::atomic<bool> answering{true};
    std::atomic<bool> posted{false};

    CServedChannel()
    {
        // The callback reports that a request is waiting. It takes the request on another thread,
        // as a real frame would, and the handler's 7 for an open request and 1 for other kinds let
        // a test tell whose answer came back.
        EXPECT_TRUE(server.Start([this] {
            posted = true;
            if (!answering)
                return true;  // posted, but nobody takes it
            std::thread([this] {
                server.TakeRequests([this](const CLoadRequest& request) {
                    handled.push_back(request);
                    return request.kind == CLoadRequest::kOpen ? 7 : 1;
                });
            }).join();
            return true;
        }));
    }
};

// Writes raw bytes to the socket and reads the answer word (-1 for none).
int32_t SendRaw(const std::string& path, const std::string& bytes)
{
    const int connection = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Copies at most the size less one into a zeroed array, so the path stays terminated.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    int32_t answer = -1;
    // Closing the sending half tells the server that no more bytes will come. A header or name
    // that is too short then counts as cut, while the answer can still be read.
    if (::connect(connection, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        ::send(connection, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        ::shutdown(connection, SHUT_WR);
        uint8_t word[4];
        // The word arrives with its low byte first, the same order that Words writes.
        if (::recv(connection, word, 4, MSG_WAITALL) == 4)
            answer = word[0] | word[1] << 8 | word[2] << 16 | word[3] << 24;
    }
    ::close(connection);
    return answer;
}

// Builds the header of a request: three 32-bit words, low byte first. A count of 261 is 0x105 and
// goes out as 05 01 00 00.
std::string Words(uint32_t kind, uint32_t value, uint32_t count)
{
    std::string bytes;
    for (uint32_t word : {kind, value, count})
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<char>(word >> (8 * i)));
    return bytes;
}

TEST_F(LoadRequestChannelTest, ARequestReachesTheFrameWithItsNameAndFlagsAndGetsItsResult)
{
    CServedChannel channel;
    const std::string path = channel.server.GetPath();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(ListLoadRequestSockets(), std::vector<std::string>{path});
    struct stat info {};
    ASSERT_EQ(::stat(m_Runtime.Of("zmplayer").c_str(), &info), 0);
    // Only the user may enter the folder that holds the sockets.
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    int32_t result = 0;
    const CString name(u"/home/u/Präsentation.zm");
    ASSERT_TRUE(SendLoadRequest(path, {CLoadRequest::kOpen, 5, name}, result));
    EXPECT_EQ(result, 7);
    ASSERT_EQ(channel.handled.size(), 1u);
    EXPECT_EQ(channel.handled[0].name, name);
    EXPECT_EQ(channel.handled[0].value, 5);

    // Stopping takes the socket out of the folder as well, so a later request fails at once
    // instead of waiting.
    channel.server.Stop();
    EXPECT_TRUE(ListLoadRequestSockets().empty());
    EXPECT_FALSE(SendLoadRequest(path, {CLoadRequest::kOpen, 0, name}, result));
}

TEST_F(LoadRequestChannelTest, MalformedRequestsAreAnsweredZeroAndReachNobody)
{
    CServedChannel channel;
    const std::string path = channel.server.GetPath();
    const std::string longest(260, 'a');
    // One case for each way a request can be wrong. The name with a zero needs its length given,
    // or the string would end after the "a".
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"a name of 261 characters", Words(1, 0, 261) + std::string(261, 'a')},
        {"a name with a zero", Words(1, 0, 3) + std::string("a\0b", 3)},
        {"no name", Words(1, 0, 0)},
        {"an unknown kind", Words(9, 0, 1) + "a"},
        {"a size lock with a name", Words(2, 1, 1) + "a"},
        {"a count past the bytes sent", Words(1, 0, 100) + "abc"},
        {"a cut header", std::string("\x01\x00", 2)},
    };
    // The 0 is an answer in its own right: SendRaw gives -1 if the server hangs up without one.
    for (const auto& c : cases)
        EXPECT_EQ(SendRaw(path, c.bytes), 0) << c.what;
    EXPECT_TRUE(channel.handled.empty());
    // The longest name allowed still passes.
    EXPECT_EQ(SendRaw(path, Words(1, 0, 260) + longest), 7);
    EXPECT_EQ(channel.handled.size(), 1u);
}

TEST_F(LoadRequestChannelTest, StoppingAnswersAWaitingRequestAndAnOpenFolderIsRefused)
{
    CServedChannel channel;
    channel.answering = false;
    // Starts at a value other than the expected 0, so that a result never written is noticed.
    int32_t result = -1;
    // The call blocks until it is answered, so it needs its own thread while this one stops the
    // server.
    std::thread client([&] {
        SendLoadRequest(channel.server.GetPath(), {CLoadRequest::kOpen, 0, CString(u"/a.zm")}, result);
    });
    // The request waits for the frame until the server stops.
    EXPECT_TRUE(WaitUntil([&] { return channel.posted.load(); })) << "the request reached the server";
    // Comes only after the request is known to be posted; otherwise the server might stop before
    // the client has even connected.
    channel.server.Stop();
    client.join();
    EXPECT_EQ(result, 0);

    // A folder others may enter is not used.
    ASSERT_EQ(::chmod(m_Runtime.Of("zmplayer").c_str(), 0755), 0);
    // An empty path stands for a folder that may not be used, and a server cannot start without
    // one.
    EXPECT_TRUE(GetLoadRequestFolder().empty());
    CLoadRequestServer refused;
    EXPECT_FALSE(refused.Start([] { return true; }));
}

TEST_F(LoadRequestChannelTest, SocketsOfEndedProgramsAreRemovedAndLiveOnesKept)
{
    CServedChannel live;
    const std::string folder = GetLoadRequestFolder();
    // A socket bound and left by a program that is gone, and a plain file
    // that merely has such a name.
    const std::string stale = folder + "/frame-999999999-1.sock";
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, stale.c_str());
    // Closing a bound socket leaves its file in the folder, which is just what a program that
    // ended without tidying up leaves behind.
    const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_EQ(::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(socket);
    m_Runtime.Write("zmplayer/frame-999999998-1.sock", "not a socket");

    // The count is of removed sockets: the plain file and the live server's socket are not in it.
    EXPECT_EQ(RemoveStaleLoadRequestSockets(), 1);
    EXPECT_NE(::access(stale.c_str(), F_OK), 0);
    EXPECT_EQ(::access((folder + "/frame-999999998-1.sock").c_str(), F_OK), 0);
    const std::vector<std::string> left = ListLoadRequestSockets();
    // Looks for the live socket among the names and does not compare the whole list, since the
    // plain file is still in the folder.
    EXPECT_NE(std::find(left.begin(), left.end(), live.server.GetPath()), left.end());
}

TEST_F(LoadRequestChannelTest, ARequestFromAnotherUserIsRefusedEvenWhenItReachesTheSocket)
{
    // Only root can change to another user id, which the child does below.
    if (::getuid() != 0)
        GTEST_SKIP() << "needs to start a process of another user";
    CServedChannel channel;
    const std::string path = channel.server.GetPath();
    // Opened up by hand, so that only the peer check stands in the way.
    ASSERT_EQ(::chmod(m_Runtime.Path().c_str(), 0711), 0);
    // 0711 lets others pass through a folder whose path they know, and 0666 on the socket lets
    // them connect.
    ASSERT_EQ(::chmod(m_Runtime.Of("zmplayer").c_str(), 0711), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
    // Made before the fork: the child of a process with threads allocates nothing.
    const std::string request = Words(1, 0, 4) + "a.zm";
    const pid_t child = ::fork();
    if (child == 0) {
        // The group goes first: once the user id has changed, the process may no longer change its
        // group.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(2);
        // SendRaw gives -1 if it cannot connect, so only a true 0 from the server counts as
        // refused. Exit code 0 means refused, 1 any other outcome, and 2 that the user could not
        // be changed.
        const int32_t answer = SendRaw(path, request);
        ::_exit(answer == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(channel.handled.empty());
    // The same request from this user is taken.
    EXPECT_EQ(SendRaw(path, request), 7);
}

}  // namespace
