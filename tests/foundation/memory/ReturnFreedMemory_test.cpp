#include "foundation/memory/ReturnFreedMemory.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

long ResidentBytes()
{
    long pages = 0, resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return resident * sysconf(_SC_PAGESIZE);
}

// 64 MiB freed below a block still in use, so the heap cannot give it back
// by itself at its top: only the call returns it.
TEST(ReturnFreedMemory, FreedPagesBelowLiveBlocksGoBackToTheSystem)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizer's allocator keeps freed memory itself";
#endif
    constexpr size_t kBlock = 4000, kBlocks = 16384;
    std::vector<std::unique_ptr<char[]>> blocks;
    for (size_t i = 0; i < kBlocks; ++i) {
        blocks.emplace_back(new char[kBlock]);
        std::memset(blocks.back().get(), 1, kBlock);
    }
    // From the top of the heap (too large for what the vector's growth freed,
    // too small to be mapped apart).
    auto live = std::make_unique<char[]>(100000);
    blocks.clear();
    const long before = ResidentBytes();
    ReturnFreedMemoryToSystem();
    EXPECT_GT(before - ResidentBytes(), 32L << 20);
    live.reset();
}

}  // namespace
