/*
 * Tests reading and writing whole files, with the scratch directory holding the test data.
 */
#include "foundation/files/WholeFile.h"

#include <gtest/gtest.h>

#include "foundation/ScratchDirectory.h"

namespace {

TEST(WholeFile, ReadsToTheEndWithinItsLimit)
{
    CScratchDirectory scratch;
    const std::string path = scratch.Of("bytes");
    const std::string bytes = std::string(100000, 'a') + "end";
    ASSERT_TRUE(WriteWholeFile(path, bytes));
    EXPECT_EQ(ReadWholeTextFile(path, bytes.size()), bytes);
    // One byte over the limit gives no value at all, not a shortened text.
    EXPECT_EQ(ReadWholeTextFile(path, bytes.size() - 1), std::nullopt);
    ASSERT_TRUE(WriteWholeFile(path, ""));
    // An empty file is a success with an empty string, distinct from the nullopt of a missing
    // file.
    EXPECT_EQ(ReadWholeTextFile(path, 0), "");
    EXPECT_EQ(ReadWholeTextFile(scratch.Of("missing"), 10), std::nullopt);
    EXPECT_FALSE(WriteWholeFile(scratch.Of("missing/bytes"), "x"));
    // A file that tells no size is read to its end all the same.
    const std::optional<std::string> status = ReadWholeTextFile("/proc/self/status", 1 << 20);
    ASSERT_TRUE(status);
    EXPECT_NE(status->find("VmRSS"), std::string::npos);
}

}  // namespace
