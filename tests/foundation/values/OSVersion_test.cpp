#include "foundation/values/OSVersion.h"

#include <gtest/gtest.h>

#include <sys/utsname.h>

#include <string>

namespace {

TEST(OSVersion, KernelReleaseNumbersAndPlatform)
{
    utsname name{};
    ASSERT_EQ(uname(&name), 0);
    int major = 0, minor = 0, build = 0;
    std::sscanf(name.release, "%d.%d.%d", &major, &minor, &build);
    const std::string expected =
        std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(build) + ".2";
    EXPECT_EQ(GetOSVersionString().ToUtf8(), expected);
}

}  // namespace
