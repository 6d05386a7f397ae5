#include "foundation/files/ProcessLauncher.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

#include "ProcessThreads.h"
#include "WaitUntil.h"
#include "foundation/ScratchDirectory.h"
#include "foundation/files/ChildReaper.h"

TEST(ProcessLauncherTest, CommandLinesSplitIntoTheirWords)
{
    struct Case {
        const char* line;
        std::vector<std::string> words;
    };
    const Case cases[] = {
        {"", {}},
        {"  prog  a\tb ", {"prog", "a", "b"}},
        {R"(prog "one two" "say \"hi\"")", {"prog", "one two", R"(say "hi")"}},
        {R"(prog 'a "b" \c' x'y z'w)", {"prog", R"(a "b" \c)", "xy zw"}},
        {R"(prog a\ b \"c "" '')", {"prog", "a b", R"("c)", "", ""}},
        {R"(prog "C:\dir\" x)", {"prog", R"(C:\dir" x)"}},
        {R"(prog $(rm -rf x) ; `id` | a & b)", {"prog", "$(rm", "-rf", "x)", ";", "`id`", "|", "a", "&", "b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(SplitCommandLine(c.line), c.words);
    }
}

// A program is found on the path and reaped in the background.
TEST(ProcessLauncherTest, AProgramStartsAndOnlyAProgramDoes)
{
    EXPECT_TRUE(StartProgram({"true", "ignored argument"}));
    EXPECT_FALSE(StartProgram({}));
    EXPECT_FALSE(StartProgram({""}));
    EXPECT_FALSE(StartProgram({"zm-no-such-program-anywhere"}));
}

// However many programs run, one thread waits for them all, and each one's
// end is told once. The programs wait for a line on a pipe the test holds.
TEST(ProcessLauncherTest, ManyRunningProgramsShareOneWaitingThread)
{
    CScratchDirectory folder;
    const std::string fifo = folder.Of("lines");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Read and write: the programs' opens never wait for a writer.
    const int held = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    // One program first, so that whatever the process starts with its first
    // thread (a sanitizer's own) is counted before.
    std::atomic<bool> first{false};
    ASSERT_TRUE(StartProgram({"true"}, [&first] { first = true; }));
    ASSERT_TRUE(WaitUntil([&] { return first.load() && !CChildReaper::Get().IsRunning(); }));
    const int before = ThreadsOfThisProcess();
    constexpr int kPrograms = 300;
    std::atomic<int> ended{0};
    int started = 0;
    for (int i = 0; i < kPrograms; ++i)
        started += StartProgram({"sh", "-c", "read line < \"$0\"", fifo}, [&ended] { ++ended; });
    ASSERT_EQ(started, kPrograms);
    EXPECT_EQ(CChildReaper::Get().GetWatchedCount(), static_cast<size_t>(kPrograms));
    const int during = ThreadsOfThisProcess();
    std::fprintf(stderr, "threads: %d before, %d with %d programs running\n", before, during, kPrograms);
    EXPECT_LE(during, before + 1);
    EXPECT_EQ(ended.load(), 0);

    const std::string lines(kPrograms, '\n');
    ASSERT_EQ(::write(held, lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
    EXPECT_TRUE(WaitUntil([&] { return ended.load() == kPrograms; })) << ended.load() << " programs ended";
    EXPECT_TRUE(WaitUntil([] { return !CChildReaper::Get().IsRunning(); }));
    EXPECT_EQ(CChildReaper::Get().GetWatchedCount(), 0u);
    ::close(held);
    // A program started after the thread stopped is waited for as well.
    std::atomic<bool> again{false};
    ASSERT_TRUE(StartProgram({"true"}, [&again] { again = true; }));
    EXPECT_TRUE(WaitUntil([&] { return again.load(); }));
}
