/*
 * Carries load requests between processes over a Unix socket, with both ends here. SendLoadRequest
 * connects, writes one message and waits for one word. On the server a listening thread takes one
 * connection at a time, checks the peer, queues the request and asks the frame's thread, through
 * the poster, to call TakeRequests; it then sleeps until the result is in or Stop is called.
 * m_Mutex guards the queue, the stop flag and each request's result.
 */
#include "shell/frame/LoadRequestChannel.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/files/DescriptorWait.h"
#include "foundation/files/PrivateFolder.h"
#include "foundation/threads/SignalStack.h"

namespace {

// What a peer gets to send its request or take its answer.
constexpr int kTimeoutSeconds = 3;
// An open starts a whole player: the asker waits that long for the frame's answer.
constexpr int kAnswerTimeoutSeconds = 60;
// A UTF-8 character takes at most four bytes, so this is 1040: a bound on what is allocated before
// the name can be counted in characters.
constexpr uint32_t kMaxNameBytes = CLoadRequest::kMaxNameCharacters * 4;

bool FillAddress(const std::string& path, sockaddr_un& address)
{
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    // The path needs room for its terminator too: with Linux's 108-byte field, 107 characters fit
    // and 108 do not.
    if (path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

void SetTimeouts(int socket, int receiveSeconds = kTimeoutSeconds)
{
    timeval limit{kTimeoutSeconds, 0};
    ::setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    limit.tv_sec = receiveSeconds;
    ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
}

bool ReadAll(int socket, void* buffer, size_t count)
{
    auto* at = static_cast<uint8_t*>(buffer);
    while (count > 0) {
        // A stream may deliver a message in pieces, so the loop goes on until the count is
        // reached. The peer closing early (0) and a timeout (negative) both end it as failures.
        const ssize_t got = ::recv(socket, at, count, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        at += got;
        count -= static_cast<size_t>(got);
    }
    return true;
}

bool WriteAll(int socket, const void* buffer, size_t count)
{
    const auto* at = static_cast<const uint8_t*>(buffer);
    while (count > 0) {
        // Without MSG_NOSIGNAL, a peer that has already closed would raise SIGPIPE, which by
        // default ends the whole process.
        const ssize_t sent = ::send(socket, at, count, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        at += sent;
        count -= static_cast<size_t>(sent);
    }
    return true;
}

void PutWord(uint8_t* at, uint32_t value)
{
    // Lowest byte first whatever the machine's own order: 260 is written as 4, 1, 0, 0.
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t GetWord(const uint8_t* at)
{
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= static_cast<uint32_t>(at[i]) << (8 * i);
    return value;
}

bool IsSameUser(int connection)
{
    // The kernel records these credentials when the peer connects; the peer does not send them
    // itself.
    ucred peer{};
    socklen_t size = sizeof peer;
    if (::getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || size != sizeof peer)
        return false;
    return peer.uid == ::getuid();
}

// Reads and checks one request; false for anything malformed.
bool ReadRequest(int connection, CLoadRequest& request)
{
    uint8_t header[12];
    if (!ReadAll(connection, header, sizeof header))
        return false;
    request.kind = GetWord(header);
    request.value = static_cast<int32_t>(GetWord(header + 4));
    const uint32_t bytes = GetWord(header + 8);
    // A size lock is complete with its header, so a byte count other than zero makes it malformed.
    if (request.kind == CLoadRequest::kSizeLock)
        return bytes == 0;
    if (request.kind != CLoadRequest::kOpen || bytes == 0 || bytes > kMaxNameBytes)
        return false;
    std::string name(bytes, '\0');
    // A zero byte inside the name would cut it short at c_str() below, so such a name is refused.
    if (!ReadAll(connection, name.data(), bytes) || name.find('\0') != std::string::npos)
        return false;
    request.name = CString::FromAnsi(name.c_str());
    // The byte limit above is the loose one: 500 ASCII letters pass it and are refused here.
    return !request.name.IsEmpty() && request.name.GetLength() <= CLoadRequest::kMaxNameCharacters;
}

// Tells apart several servers in one process: the first in process 4711 listens on
// frame-4711-1.sock, the next on frame-4711-2.sock.
std::atomic<uint32_t> g_NextSocket{1};

}  // namespace

std::string GetLoadRequestFolder()
{
    std::string folder;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // An unset or relative variable falls back to /tmp, where the user's number in the name keeps
    // users apart.
    if (runtime != nullptr && runtime[0] == '/')
        folder = std::string(runtime) + "/zmplayer";
    else
        folder = "/tmp/zmplayer-" + std::to_string(::getuid());
    // Made private from the start; an existing one must already be.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return std::string();
    return IsPrivateFolder(folder) ? folder : std::string();
}

// Goes by the file name's ending alone, so a socket left by an ended process is listed too until
// RemoveStaleLoadRequestSockets takes it away. No usable folder gives an empty list.
std::vector<std::string> ListLoadRequestSockets()
{
    std::vector<std::string> sockets;
    const std::string folder = GetLoadRequestFolder();
    if (folder.empty())
        return sockets;
    DIR* listing = ::opendir(folder.c_str());
    if (listing == nullptr)
        return sockets;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        if (name.size() > 5 && name.compare(name.size() - 5, 5, ".sock") == 0)
            sockets.push_back(folder + "/" + name);
    }
    ::closedir(listing);
    return sockets;
}

int32_t RemoveStaleLoadRequestSockets()
{
    int32_t removed = 0;
    for (const std::string& path : ListLoadRequestSockets()) {
        // "frame-<pid>-<n>.sock", a socket, of a process that is gone.
        const size_t slash = path.rfind('/');
        int pid = 0;
        int number = 0;
        struct stat info {};
        // A pid of 0 or below would make kill() address process groups, and lstat keeps a symbolic
        // link from passing as a socket.
        if (std::sscanf(path.c_str() + slash + 1, "frame-%d-%d.sock", &pid, &number) != 2 || pid <= 0 ||
            ::lstat(path.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode))
            continue;
        // Signal 0 only tests whether the process exists. Any outcome but ESRCH, such as a lack of
        // permission, means the number is in use, and the socket stays.
        if (::kill(pid, 0) != 0 && errno == ESRCH && ::unlink(path.c_str()) == 0)
            ++removed;
    }
    return removed;
}

bool SendLoadRequest(const std::string& socketPath, const CLoadRequest& request, int32_t& result)
{
    // Set first, so that every failure leaves 0. A refusal also gives 0, but with a true return.
    result = 0;
    sockaddr_un address{};
    if (!FillAddress(socketPath, address))
        return false;
    const int connection = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (connection < 0)
        return false;
    SetTimeouts(connection, kAnswerTimeoutSeconds);
    const std::string name = request.kind == CLoadRequest::kOpen ? request.name.ToUtf8() : std::string();
    std::vector<uint8_t> message(12 + name.size());
    PutWord(&message[0], request.kind);
    PutWord(&message[4], static_cast<uint32_t>(request.value));
    PutWord(&message[8], static_cast<uint32_t>(name.size()));
    std::memcpy(message.data() + 12, name.data(), name.size());
    uint8_t answer[4];
    // Each step runs only if the one before it succeeded, and the socket is closed below in either
    // case.
    const bool answered = ::connect(connection, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                          WriteAll(connection, message.data(), message.size()) &&
                          ReadAll(connection, answer, sizeof answer);
    ::close(connection);
    if (answered)
        result = static_cast<int32_t>(GetWord(answer));
    return answered;
}

CLoadRequestServer::~CLoadRequestServer()
{
    Stop();
}

bool CLoadRequestServer::Start(Poster poster)
{
    const std::string folder = GetLoadRequestFolder();
    if (folder.empty() || m_Thread.joinable())
        return false;
    // The form of this name is what RemoveStaleLoadRequestSockets parses to find the owner, so the
    // two must change together.
    m_Path = folder + "/frame-" + std::to_string(::getpid()) + "-" + std::to_string(g_NextSocket++) + ".sock";
    sockaddr_un address{};
    if (!FillAddress(m_Path, address))
        return false;
    // A socket left by an ended process of the same number.
    ::unlink(m_Path.c_str());
    m_Socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The mode is set between bind and listen, since nobody can connect before listen. The pipe is
    // what Stop later writes to.
    if (m_Socket < 0 || ::bind(m_Socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::chmod(m_Path.c_str(), 0600) != 0 || ::listen(m_Socket, 4) != 0 || ::pipe2(m_Wake, O_CLOEXEC) != 0) {
        // Also serves to undo a half-made start: it closes what was opened and removes the path.
        Stop();
        return false;
    }
    // The poster and the flag are set before the thread exists, so it sees both without a lock.
    // The flag must be reset because an earlier Stop leaves it true.
    m_Poster = std::move(poster);
    m_Stopping = false;
    m_Thread = std::thread([this] {
        EnsureThreadSignalStack();
        Listen();
    });
    return true;
}

// Must run on another thread than the listener, which it joins. A second call, or one without a
// start, finds no descriptors, thread or path and does nothing harmful.
void CLoadRequestServer::Stop()
{
    {
        // The flag frees a Serve that waits for a result, the byte written below a Listen that
        // waits for a connection. The lock is released before the join because Serve needs it to
        // finish.
        std::lock_guard hold(m_Mutex);
        m_Stopping = true;
        m_Changed.notify_all();
    }
    if (m_Wake[1] >= 0) {
        const char wake = 1;
        while (::write(m_Wake[1], &wake, 1) < 0 && errno == EINTR) {
        }
    }
    if (m_Thread.joinable())
        m_Thread.join();
    // Closed only after the join, as the thread uses them until it ends; -1 marks them as gone.
    for (int* fd : {&m_Socket, &m_Wake[0], &m_Wake[1]}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
    if (!m_Path.empty())
        ::unlink(m_Path.c_str());
    m_Path.clear();
    std::lock_guard hold(m_Mutex);
    m_Waiting.clear();
}

void CLoadRequestServer::Listen()
{
    for (;;) {
        const int events = WaitForEventsUnlessStopped(m_Socket, m_Wake[0]);
        if (events < 0)
            return;
        if ((events & POLLIN) == 0)
            continue;
        const int connection = ::accept4(m_Socket, nullptr, nullptr, SOCK_CLOEXEC);
        // A peer that gave up before it was accepted is no reason to stop listening.
        if (connection < 0)
            continue;
        Serve(connection);
        ::close(connection);
    }
}

void CLoadRequestServer::Serve(int connection)
{
    SetTimeouts(connection);
    // Shared with the queue, because the frame's thread may still be writing the result after Stop
    // has ended this wait.
    auto pending = std::make_shared<Pending>();
    // Stays zero, the refusal, unless a result is copied in below.
    uint8_t answer[4] = {};
    if (IsSameUser(connection) && ReadRequest(connection, pending->request)) {
        {
            std::lock_guard hold(m_Mutex);
            // Once stopping, the connection is closed without an answer, and SendLoadRequest
            // returns false.
            if (m_Stopping)
                return;
            m_Waiting.push_back(pending);
        }
        // Called with the lock released, so that the frame's thread can take the request at once.
        if (m_Poster && m_Poster()) {
            std::unique_lock hold(m_Mutex);
            // Either condition ends the wait; when stopped before the handler is done, the result
            // is still its initial 0.
            m_Changed.wait(hold, [&] { return pending->done || m_Stopping; });
            PutWord(answer, static_cast<uint32_t>(pending->result));
        }
    }
    WriteAll(connection, answer, sizeof answer);
}

// Empties the queue in one call, so a later call posted for a request already taken simply
// returns.
void CLoadRequestServer::TakeRequests(const Handler& handler)
{
    for (;;) {
        std::shared_ptr<Pending> pending;
        {
            std::lock_guard hold(m_Mutex);
            if (m_Waiting.empty())
                return;
            pending = m_Waiting.front();
            m_Waiting.pop_front();
        }
        // Runs without the lock: opening may take long, and Stop and the listener must be able to
        // go on meanwhile.
        const int32_t result = handler(pending->request);
        std::lock_guard hold(m_Mutex);
        pending->result = result;
        pending->done = true;
        m_Changed.notify_all();
    }
}
