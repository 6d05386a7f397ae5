/*
 * Checks that a file is loaded whole into a new block with a zero byte after it, and that a failed
 * load clears both outputs.
 */
#include "foundation/bytes/FileToBuffer.h"

#include <gtest/gtest.h>

#include "foundation/ScratchDirectory.h"

namespace {

TEST(ReadFileToBuffer, ReadsTheWholeFileWithAZeroAfterIt)
{
    CScratchDirectory dir;
    // The explicit length keeps the bytes after the embedded zero: 4 + 1 + 4 + 1 = 10.
    const std::string content("font\0data\xFF", 10);
    dir.Write("face.ttf", content);
    std::unique_ptr<uint8_t[]> buffer;
    int32_t size = -7;
    ASSERT_TRUE(ReadFileToBuffer(dir.TextOf("face.ttf"), buffer, size));
    ASSERT_EQ(size, 10);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.get()), 10), content);
    EXPECT_EQ(buffer[10], 0);
}

TEST(ReadFileToBuffer, NothingToReadFailsWithNoBlock)
{
    CScratchDirectory dir;
    dir.Write("empty", "");
    for (const std::string& name : {std::string("empty"), std::string("missing"), std::string()}) {
        // Both outputs start with leftover values, so the checks show that failure resets them.
        std::unique_ptr<uint8_t[]> buffer(new uint8_t[1]);
        int32_t size = -7;
        EXPECT_FALSE(ReadFileToBuffer(dir.TextOf(name), buffer, size)) << name;  // the last one is a folder
        EXPECT_EQ(size, 0) << name;
        EXPECT_EQ(buffer, nullptr) << name;
    }
}

}  // namespace
