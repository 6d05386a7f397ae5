#include "platform/XdgDesktopLauncher.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "WaitUntil.h"
#include "foundation/ScratchDirectory.h"

namespace {

namespace fs = std::filesystem;

TEST(XdgDesktopLauncher, PassesTheTargetAsOneUninterpretedArgument)
{
    CScratchDirectory dir;
    // Stands in for xdg-open: records its arguments, one per NUL.
    const std::string program = dir.Of("fake-open");
    dir.Write(
        "fake-open",
        "#!/bin/sh\nd=$(dirname \"$0\")\nprintf '%s\\0' \"$@\" > \"$d/args.tmp\" && mv \"$d/args.tmp\" \"$d/args\"\n");
    fs::permissions(program, fs::perms::owner_all);

    const std::string target =
        "/docs/a b;touch " + dir.Of("injected") + " $(touch " + dir.Of("substituted") + ")'\"*.zm";
    SetDesktopLauncher(CreateXdgDesktopLauncher(program));
    EXPECT_TRUE(OpenInDesktop(CString::FromAnsi(target.c_str())));
    EXPECT_FALSE(OpenInDesktop(CString()));
    SetDesktopLauncher(nullptr);

    WaitUntil([&] { return fs::exists(dir.Of("args")); });
    EXPECT_EQ(dir.Read("args"), target + std::string(1, '\0'));
    EXPECT_FALSE(fs::exists(dir.Of("injected")));
    EXPECT_FALSE(fs::exists(dir.Of("substituted")));

    EXPECT_FALSE(CreateXdgDesktopLauncher(dir.Of("no-such-program"))->Open("/x"));
}

}  // namespace
