#include "platform/XdgDesktopLauncher.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <thread>

extern char** environ;

namespace {

class CXdgDesktopLauncher : public IDesktopLauncher {
public:
    explicit CXdgDesktopLauncher(std::string program) : m_Program(std::move(program)) {}

    bool Open(const std::string& target) override
    {
        if (target.empty())
            return false;
        char* argv[] = {m_Program.data(), const_cast<char*>(target.c_str()), nullptr};
        pid_t child = 0;
        if (::posix_spawnp(&child, m_Program.c_str(), nullptr, nullptr, argv, environ) != 0)
            return false;
        // The opener may run for a while; reap it without making the caller wait.
        std::thread([child] {
            int status = 0;
            while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
        return true;
    }

private:
    std::string m_Program;
};

}  // namespace

std::shared_ptr<IDesktopLauncher> CreateXdgDesktopLauncher(const std::string& program)
{
    return std::make_shared<CXdgDesktopLauncher>(program);
}
