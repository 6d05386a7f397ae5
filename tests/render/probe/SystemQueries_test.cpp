/*
 * Tests what the program reports about the operating system, the DirectDraw layer and the OpenGL
 * driver. The system answers are checked twice, on hand-written version records and on the machine
 * running the test. The DirectDraw and OpenGL answers depend on process-wide settings, so those
 * tests install their own layer or binding, ask, and clear it again at the end.
 */
#include "render/probe/SystemQueries.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/gl/EglHeadlessGLBinding.h"
#include "render/dx7/FakeDX7System.h"
#include "render/probe/GLProbeWindow.h"

namespace {

TEST(SystemQueriesTest, SystemNamesByVersion)
{
    struct Case {
        uint32_t platform, major, minor;
        const char* name;
        bool recent;
    };
    // The 4.10, 4.89 and 4.90 rows pin the edge between two names: minor 89 is still WIN98 and 90
    // is WINME. A platform or version with no name of its own is Unknown but counts as recent.
    const Case cases[] = {
        {kOSPlatformNT, 3, 51, "WINNT40", false},      {kOSPlatformNT, 4, 0, "WINNT40", false},
        {kOSPlatformNT, 5, 0, "WIN2K", true},          {kOSPlatformNT, 5, 1, "WINXP", true},
        {kOSPlatformNT, 5, 2, "WIN.NET Server", true}, {kOSPlatformNT, 6, 3, "Unknown", true},
        {kOSPlatformWindows, 4, 0, "WIN95", false},    {kOSPlatformWindows, 4, 10, "WIN98", true},
        {kOSPlatformWindows, 4, 89, "WIN98", true},    {kOSPlatformWindows, 4, 90, "WINME", true},
        {kOSPlatformLinux, 6, 1, "Unknown", true},     {0, 0, 0, "Unknown", true},
    };
    for (const Case& test : cases) {
        OSVersionInfo version;
        version.platformId = test.platform;
        version.majorVersion = test.major;
        version.minorVersion = test.minor;
        const char* name = nullptr;
        EXPECT_EQ(CSystemQueries::ClassifyOSVersion(version, name), test.recent) << test.name;
        EXPECT_STREQ(name, test.name);
    }
}

TEST(SystemQueriesTest, ThisSystemIsUnknownAndRecentCutToTheBuffer)
{
    // The x filling makes the match prove that GetOSName wrote its own terminator.
    char buffer[16] = "xxxxxxxxxxxxxxx";
    EXPECT_TRUE(CSystemQueries::GetOSName(sizeof(buffer), buffer));
    EXPECT_STREQ(buffer, "Unknown");
    // Four bytes hold three characters and the terminator, and a cut name still returns true.
    char small[4] = "xxx";
    EXPECT_TRUE(CSystemQueries::GetOSName(sizeof(small), small));
    EXPECT_STREQ(small, "Unk");
}

TEST(SystemQueriesTest, DirectDrawVersionOfTheInstalledLayer)
{
    char buffer[32] = {};
    SetDX7System(nullptr);
    EXPECT_FALSE(CSystemQueries::GetDirectDrawVersion(sizeof(buffer), buffer));

    // A layer that is installed but whose driver cannot be created gives the same false as no
    // layer.
    DX7Driver broken = fake_dx7::Primary({fake_dx7::Hal()});
    broken.createFails = true;
    SetDX7System(std::make_shared<CFakeDX7System>(std::vector<DX7Driver>{broken}));
    EXPECT_FALSE(CSystemQueries::GetDirectDrawVersion(sizeof(buffer), buffer));

    SetDX7System(std::make_shared<CFakeDX7System>(std::vector<DX7Driver>{fake_dx7::Primary({})}));
    EXPECT_TRUE(CSystemQueries::GetDirectDrawVersion(sizeof(buffer), buffer));
    EXPECT_STREQ(buffer, "7.0.0.1");
    // The size passed counts, not the real 32 bytes: 4 leaves room for "7.0" and its terminator.
    EXPECT_TRUE(CSystemQueries::GetDirectDrawVersion(4, buffer));
    EXPECT_STREQ(buffer, "7.0");
    SetDX7System(nullptr);
}

TEST(SystemQueriesTest, OpenGLQuestionsGoToTheDriver)
{
    SetProbeGLBindings(CreateEglHeadlessGLBinding);
    EXPECT_TRUE(CSystemQueries::HasGLExtensions("GL_ARB_multitexture GL_WIN_swap_hint"));
    // One missing name fails the whole list, even though the other is present.
    EXPECT_FALSE(CSystemQueries::HasGLExtensions("GL_ARB_multitexture GL_NO_such_thing"));
    CGLProbeWindow window;
    window.Query();
    const std::string vendor = window.GetVendor();
    ASSERT_FALSE(vendor.empty());
    EXPECT_TRUE(CSystemQueries::IsGLVendor(vendor.c_str()));
    // One extra trailing space is enough to make the vendor differ.
    EXPECT_FALSE(CSystemQueries::IsGLVendor((vendor + " ").c_str()));
    EXPECT_FALSE(CSystemQueries::IsGLVendor(""));
    SetProbeGLBindings({});
    EXPECT_FALSE(CSystemQueries::HasGLExtensions("GL_ARB_multitexture"));
}

}  // namespace
