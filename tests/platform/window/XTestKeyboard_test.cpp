// Caps Lock through the test extension on an X server of the test's own.
#include "platform/window/XTestKeyboard.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

// After everything else: X11 defines words such as None as macros.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>

extern char** environ;

namespace {

// An Xvfb on the first display number it finds free; none when it is not installed.
class CXvfb {
public:
    CXvfb()
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        const std::string fd = std::to_string(fds[1]);
        const char* argv[] = {"Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", nullptr};
        if (posix_spawnp(&m_Pid, "Xvfb", nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
            m_Pid = -1;
        close(fds[1]);
        char number[16] = {};
        const ssize_t got = m_Pid > 0 ? read(fds[0], number, sizeof(number) - 1) : 0;
        close(fds[0]);
        if (got > 0)
            m_Display = ":" + std::to_string(std::atoi(number));
    }
    ~CXvfb()
    {
        if (m_Pid > 0) {
            kill(m_Pid, SIGTERM);
            waitpid(m_Pid, nullptr, 0);
        }
    }
    const std::string& Name() const { return m_Display; }

private:
    pid_t m_Pid = -1;
    std::string m_Display;
};

bool CapsLockOn(Display* display)
{
    unsigned int state = 0;
    XkbGetIndicatorState(display, XkbUseCoreKbd, &state);
    return (state & 1u) != 0;  // the first indicator is Caps Lock
}

TEST(XTestKeyboardTest, EachToggleFlipsCapsLockAndTwoLeaveItAsItWas)
{
    const char* saved = std::getenv("DISPLAY");
    const std::string savedDisplay = saved ? saved : "";
    unsetenv("DISPLAY");
    EXPECT_FALSE(ToggleCapsLockWithXTest());  // no display, no marker

    CXvfb server;
    if (server.Name().empty())
        GTEST_SKIP() << "Xvfb is not installed (package xvfb)";
    setenv("DISPLAY", server.Name().c_str(), 1);
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    const bool before = CapsLockOn(display);
    const bool toggled = ToggleCapsLockWithXTest();
    if (!toggled) {
        XCloseDisplay(display);
        GTEST_SKIP() << "the X test extension's library (libxtst6) is not installed";
    }
    XSync(display, False);
    EXPECT_NE(CapsLockOn(display), before);
    EXPECT_TRUE(ToggleCapsLockWithXTest());
    XSync(display, False);
    EXPECT_EQ(CapsLockOn(display), before);
    XCloseDisplay(display);
    if (savedDisplay.empty())
        unsetenv("DISPLAY");
    else
        setenv("DISPLAY", savedDisplay.c_str(), 1);
}

}  // namespace
