/*
 * The constructor runs openssl twice: once to its end, to write the key and certificate, then in
 * the background as the server, with its standard output coming back through a pipe. The port is
 * read from that output, so it stays 0 when any step fails or the server does not report in time.
 * The destructor ends and reaps the server before closing the pipe.
 */
#include "platform/TlsTestServer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <vector>

extern char** environ;

namespace {

// Starts argv[0] from PATH with stdin and stderr on /dev/null and stdout on
// outFd (or /dev/null when it is -1); -1 when it cannot start.
pid_t Spawn(std::vector<std::string> args, int outFd)
{
    // The pointers lead into the strings of args, which must stay unchanged until posix_spawnp
    // returns.
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // The copy made by dup2 does not inherit close-on-exec, so the child keeps its stdout while
    // the pipe's original descriptors close when openssl starts.
    if (outFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, outFd, 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t child = -1;
    int error = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? child : -1;
}

bool RunToSuccess(std::vector<std::string> args)
{
    pid_t child = Spawn(std::move(args), -1);
    int status = 0;
    // A signal can interrupt waitpid, which is then repeated. A child of -1 must not get there,
    // since waitpid would take it to mean whichever child ends first.
    while (child > 0 && ::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return child > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

CTlsTestServer::CTlsTestServer(const std::string& folder, const std::string& subjectAltName)
    : m_Certificate(folder + "/cert.pem")
{
    std::string key = folder + "/key.pem";
    if (!RunToSuccess({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                       "-keyout", key, "-out", m_Certificate, "-days", "1", "-subj", "/CN=zm test", "-addext",
                       "subjectAltName=" + subjectAltName}))
        return;
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return;
    // The parent closes its copy of the write end right after this; otherwise read would never
    // report the end of output when the server exits early.
    m_Child = Spawn({"openssl", "s_server", "-accept", "127.0.0.1:0", "-cert", m_Certificate, "-key", key, "-www"},
                    pipeFds[1]);
    ::close(pipeFds[1]);
    // It prints "ACCEPT 127.0.0.1:<port>" once it listens.
    std::string output;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (m_Child > 0 && std::chrono::steady_clock::now() < deadline) {
        pollfd waiting{pipeFds[0], POLLIN, 0};
        // Waits 100 ms at most, so the deadline is checked even while the server prints nothing.
        if (::poll(&waiting, 1, 100) <= 0)
            continue;
        char buffer[256];
        ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        output.append(buffer, static_cast<size_t>(n));
        size_t at = output.find("ACCEPT 127.0.0.1:");
        size_t end = at == std::string::npos ? at : output.find('\n', at);
        if (end != std::string::npos) {
            m_Port = static_cast<uint16_t>(std::atoi(output.c_str() + at + 17));
            break;
        }
    }
    // Kept open: a write to a closed pipe would kill the server.
    m_Output = pipeFds[0];
}

CTlsTestServer::~CTlsTestServer()
{
    // The check matters for kill as well: a pid of -1 would signal every process the user may
    // signal.
    if (m_Child > 0) {
        ::kill(m_Child, SIGKILL);
        int status = 0;
        while (::waitpid(m_Child, &status, 0) < 0 && errno == EINTR) {
        }
    }
    if (m_Output >= 0)
        ::close(m_Output);
}

std::string CTlsTestServer::URL(const std::string& target) const
{
    return "https://127.0.0.1:" + std::to_string(m_Port) + target;
}
