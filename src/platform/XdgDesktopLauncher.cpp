/*
 * Opens a target by starting one program with it through StartProgram; Open is the same path
 * without a callback.
 */
#include "platform/XdgDesktopLauncher.h"

#include "foundation/files/ProcessLauncher.h"

namespace {

class CXdgDesktopLauncher : public IDesktopLauncher {
public:
    explicit CXdgDesktopLauncher(std::string program) : m_Program(std::move(program)) {}

    bool Open(const std::string& target) override { return OpenUntilEnded(target, nullptr); }
    bool OpenUntilEnded(const std::string& target, std::function<void()> ended) override
    {
        if (!target.empty() && StartProgram({m_Program, target}, ended))
            return true;
        // An empty target or a failed start also calls ended, before false is returned, so a
        // caller must expect both.
        if (ended)
            ended();
        return false;
    }

private:
    std::string m_Program;
};

}  // namespace

std::shared_ptr<IDesktopLauncher> CreateXdgDesktopLauncher(const std::string& program)
{
    return std::make_shared<CXdgDesktopLauncher>(program);
}
