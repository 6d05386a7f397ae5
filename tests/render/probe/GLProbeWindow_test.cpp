/*
 * Runs the GL probe window on headless bindings: Query brings up a context and reads the driver's
 * strings, limits and pixel depths, and Clear empties them again. The getters answer from what
 * Query stored, so a query that gets no context leaves them empty or zero.
 */
#include "render/probe/GLProbeWindow.h"

#include <gtest/gtest.h>

#include "platform/gl/EglHeadlessGLBinding.h"

namespace {

TEST(GLProbeWindowTest, ReadsTheDriverAndItsLimitsThenLetsGo)
{
    CGLProbeWindow window(CreateEglHeadlessGLBinding);
    window.Query();
    EXPECT_FALSE(window.GetVendor().empty());
    EXPECT_FALSE(window.GetRenderer().empty());
    EXPECT_NE(window.GetVersion().find("Mesa"), std::string::npos);
    EXPECT_GE(window.GetLimits().maxTextureUnits, 2);
    EXPECT_GE(window.GetLimits().maxTextureSize, 1024);
    EXPECT_GE(window.GetLimits().maxViewportWidth, 640);
    // The binding's own words come after the driver's.
    EXPECT_TRUE(window.HasExtension("GL_WIN_swap_hint"));
    // True only if every word of the list is present, whatever its place in the driver's own
    // string.
    EXPECT_TRUE(window.HasExtensions("GL_EXT_bgra GL_WIN_swap_hint GL_ARB_multitexture GL_EXT_texture_env_combine"));
    EXPECT_GT(window.GetDepthBits(), 0);

    window.Clear();
    EXPECT_TRUE(window.GetExtensions().empty());
    EXPECT_EQ(window.GetLimits().maxTextureSize, 0);
}

TEST(GLProbeWindowTest, ExtensionListsAreWholeWordsAndNeverEmpty)
{
    CGLProbeWindow window(CreateEglHeadlessGLBinding);
    window.Query();
    struct Case {
        const char* list;
        bool present;
    };
    // A list without words, be it empty, blanks or null, counts as not present. Extra blanks are
    // skipped, while part of a name or another letter case does not match.
    const Case cases[] = {
        {"", false},
        {"   ", false},
        {nullptr, false},
        {"GL_ARB_multitexture", true},
        {"  GL_ARB_multitexture   GL_EXT_bgra ", true},
        {"GL_ARB_multi", false},
        {"GL_ARB_multitexture gl_ext_bgra", false},
    };
    // A null list must not be streamed into the message, so a word stands in for it.
    for (const Case& test : cases)
        EXPECT_EQ(window.HasExtensions(test.list), test.present) << (test.list ? test.list : "null");
}

TEST(GLProbeWindowTest, WithoutAContextEverythingStaysEmpty)
{
    CGLProbeWindow window([] {
        auto binding = std::make_unique<CEglHeadlessGLBinding>();
        // The binding fails while making its context; Query must take that without throwing.
        binding->FailStepForTest(CEglHeadlessGLBinding::EStep::Context);
        return std::unique_ptr<GLBinding>(std::move(binding));
    });
    window.Query();
    EXPECT_TRUE(window.GetVendor().empty());
    EXPECT_TRUE(window.GetExtensions().empty());
    EXPECT_FALSE(window.HasExtensions("GL_WIN_swap_hint"));
    EXPECT_EQ(window.GetDepthBits(), 0);
    EXPECT_EQ(window.GetIndexBits(), 0);
}

}  // namespace
