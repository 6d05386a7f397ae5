#include "platform/MediaLibraryPreload.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "LoadedLibrary.h"
#include "WaitUntil.h"

namespace {

// In a process of its own, which no other test has loaded the libraries
// into: nothing to wait for before the start, then FFmpeg's and libcurl's
// libraries are in once the wait ends, however often the start was asked.
TEST(MediaLibraryPreload, LoadsFfmpegAndCurlAheadOnceAndTellsWhenTheyAreIn)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto preload = [] {
        const bool nothingToWaitFor = WaitForPreloadedMediaLibraries(0);
        const bool before = LibraryLoaded("libavformat.so") || LibraryLoaded("libcurl.so");
        StartPreloadingMediaLibraries();
        StartPreloadingMediaLibraries();
        const bool ended = WaitForPreloadedMediaLibraries(static_cast<int32_t>(kTestPatience.count() * 1000));
        std::fprintf(stderr, "nothing to wait for %d, before %d, ended %d, FFmpeg %d, libcurl %d\n", nothingToWaitFor,
                     before, ended, LibraryLoaded("libavformat.so"), LibraryLoaded("libcurl.so"));
        // At once, without the exit-time leak check: the loading thread may
        // still be ending, its libraries' per-thread state (OpenSSL's) not
        // yet given back.
        std::_Exit(0);
    };
    EXPECT_EXIT(preload(), testing::ExitedWithCode(0), "nothing to wait for 1, before 0, ended 1, FFmpeg 1, libcurl 1");
}

}  // namespace
