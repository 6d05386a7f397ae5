// How another program asks a running frame to open a presentation (or to
// lock its window size): each frame listens on a local socket of its own in
// a folder only the user can enter (mode 0700), and takes requests only from
// processes of the same user (the peer's credentials are checked).
//
// A request is three 32-bit little-endian words, the kind (1 open, 2 size
// lock), a value (the load flags, or the lock) and the byte count of a UTF-8
// name (at most 260 characters; none for a size lock), then the name. The
// answer is one 32-bit word: the frame's result, 0 when it was refused.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "foundation/text/CString.h"

struct CLoadRequest {
    static constexpr uint32_t kOpen = 1;
    static constexpr uint32_t kSizeLock = 2;
    static constexpr int32_t kMaxNameCharacters = 260;

    uint32_t kind = kOpen;
    int32_t value = 0;
    CString name;
};

// The folder of the user's frame sockets: $XDG_RUNTIME_DIR/zmplayer, else
// /tmp/zmplayer-UID. Made when missing; empty when it exists but is not a
// folder of this user that nobody else may enter.
std::string GetLoadRequestFolder();
// The sockets of the user's running frames, in no particular order.
std::vector<std::string> ListLoadRequestSockets();
// Removes the sockets that programs of the user's which have ended (killed,
// crashed) left in the folder; returns how many went.
int32_t RemoveStaleLoadRequestSockets();
// Sends one request and waits (up to a minute) for the answer; false
// when the socket could not be reached or gave no answer.
bool SendLoadRequest(const std::string& socketPath, const CLoadRequest& request, int32_t& result);

class CLoadRequestServer {
public:
    // Asks the frame's thread to call TakeRequests; false once it cannot.
    using Poster = std::function<bool()>;
    using Handler = std::function<int32_t(const CLoadRequest&)>;

    CLoadRequestServer() = default;
    ~CLoadRequestServer();
    CLoadRequestServer(const CLoadRequestServer&) = delete;
    CLoadRequestServer& operator=(const CLoadRequestServer&) = delete;

    // Listens on a new socket in the user's folder; false when none could be made.
    bool Start(Poster poster);
    // Ends the listening thread, answers a waiting request with 0 and removes the socket.
    void Stop();
    const std::string& GetPath() const { return m_Path; }

    // The frame's thread: handles the requests that wait.
    void TakeRequests(const Handler& handler);

private:
    struct Pending {
        CLoadRequest request;
        int32_t result = 0;
        bool done = false;
    };
    void Listen();
    void Serve(int connection);

    std::string m_Path;
    int m_Socket = -1;
    int m_Wake[2] = {-1, -1};
    std::thread m_Thread;
    Poster m_Poster;

    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    std::deque<std::shared_ptr<Pending>> m_Waiting;
    bool m_Stopping = false;
};
