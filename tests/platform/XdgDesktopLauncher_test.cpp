/*
 * Shell scripts take the place of the desktop's opener, and files in a scratch folder carry word
 * between script and test. The first test checks that a target full of shell syntax reaches the
 * program byte for byte, the second that the end callback follows the program's life.
 */
#include "platform/XdgDesktopLauncher.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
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
    // The script writes to args.tmp and renames it, so the waiting test cannot see "args" half
    // written.
    dir.Write(
        "fake-open",
        "#!/bin/sh\nd=$(dirname \"$0\")\nprintf '%s\\0' \"$@\" > \"$d/args.tmp\" && mv \"$d/args.tmp\" \"$d/args\"\n");
    fs::permissions(program, fs::perms::owner_all);

    // If a shell read this target, the ";" or the "$(...)" would run touch and leave a file
    // behind.
    const std::string target =
        "/docs/a b;touch " + dir.Of("injected") + " $(touch " + dir.Of("substituted") + ")'\"*.zm";
    SetDesktopLauncher(CreateXdgDesktopLauncher(program));
    EXPECT_TRUE(OpenInDesktop(CString::FromAnsi(target.c_str())));
    EXPECT_FALSE(OpenInDesktop(CString()));
    SetDesktopLauncher(nullptr);

    WaitUntil([&] { return fs::exists(dir.Of("args")); });
    // printf adds a NUL after each argument, so a single one at the end proves a single argument;
    // a split at the space would put one after "/docs/a".
    EXPECT_EQ(dir.Read("args"), target + std::string(1, '\0'));
    EXPECT_FALSE(fs::exists(dir.Of("injected")));
    EXPECT_FALSE(fs::exists(dir.Of("substituted")));

    EXPECT_FALSE(CreateXdgDesktopLauncher(dir.Of("no-such-program"))->Open("/x"));
}

// A launch is in flight until the launcher program ends; one that cannot
// start ends at once.
TEST(XdgDesktopLauncher, ALaunchEndsWhenItsProgramEnds)
{
    CScratchDirectory dir;
    const std::string program = dir.Of("fake-open");
    dir.Write("fake-open", "#!/bin/sh\nwhile [ ! -e \"$(dirname \"$0\")/go\" ]; do sleep 0.05; done\n");
    fs::permissions(program, fs::perms::owner_all);
    std::atomic<bool> ended{false};
    EXPECT_TRUE(CreateXdgDesktopLauncher(program)->OpenUntilEnded("https://example.com/", [&] { ended = true; }));
    // Gives a callback that comes too early time to show itself.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(ended);
    dir.Write("go", "");
    // Waits up to 3000 times 10 ms, 30 seconds, but stops as soon as the callback has run.
    for (int i = 0; i < 3000 && !ended; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(ended);

    bool missing = false;
    EXPECT_FALSE(CreateXdgDesktopLauncher(dir.Of("no-such-program"))->OpenUntilEnded("/x", [&] { missing = true; }));
    EXPECT_TRUE(missing);
}

}  // namespace
