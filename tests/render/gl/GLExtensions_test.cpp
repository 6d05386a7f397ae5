/*
 * Checks how an extension name is matched in a driver's list, and how a probe turns a driver's
 * answers into the shared extension state and log messages. A fake driver answers from sets of
 * names, so no GL context is needed. The state is one object for the whole process and keeps its
 * values from test to test, so tests that depend on a starting value set it before they probe.
 */
#include "render/gl/GLExtensions.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "foundation/RecordingLog.h"

namespace {

struct WordCase {
    const char* list;
    const char* name;
    bool found;
};

TEST(GLExtensions, NamesCountOnlyAsWholeWords)
{
    // A plain substring search would wrongly accept the first row, where the name is just the
    // start of GL_EXT_texture3D. The third row starts with the same partial hit and needs the
    // search to go on to the whole word behind it. A null list and an empty name both give false.
    const WordCase cases[] = {
        {"GL_EXT_texture3D GL_EXT_texture_object", "GL_EXT_texture", false},
        {"GL_EXT_texture GL_EXT_texture3D", "GL_EXT_texture", true},
        {"GL_EXT_texture3D GL_EXT_texture", "GL_EXT_texture", true},
        {"GL_A GL_EXT_texture GL_B", "GL_EXT_texture", true},
        {"XGL_EXT_texture", "GL_EXT_texture", false},
        {"GL_EXT_texture3D GL_EXT_texture ", "GL_EXT_texture", true},
        {"", "GL_EXT_texture", false},
        {nullptr, "GL_EXT_texture", false},
        {"GL_A", "", false},
    };
    for (const WordCase& c : cases)
        EXPECT_EQ(HasExtensionWord(c.list, c.name), c.found) << (c.list ? c.list : "(null)") << " / " << c.name;
}

// A driver described by its extension names, entry points and vendor.
class CFakeDriver : public IGLExtensionSource {
public:
    CFakeDriver(std::set<std::string> extensions, std::set<std::string> entryPoints, const char* vendor)
        : m_Extensions(std::move(extensions)), m_EntryPoints(std::move(entryPoints)), m_Vendor(vendor)
    {
    }
    bool HasExtension(const char* name) override { return m_Extensions.count(name) != 0; }
    void* GetProcAddress(const char* name) override
    {
        // Any non-null address will do; the probe only stores it.
        return m_EntryPoints.count(name) != 0 ? this : nullptr;
    }
    const char* GetVendor() override { return m_Vendor; }

private:
    std::set<std::string> m_Extensions;
    std::set<std::string> m_EntryPoints;
    // Kept as a bare pointer, so the string must outlive the driver; the tests pass literals.
    const char* m_Vendor;
};

std::vector<std::u16string> Texts(const CScopedRecordingLog& log)
{
    std::vector<std::u16string> texts;
    for (const CLoggedEntry& entry : log.GetEntries())
        texts.push_back(entry.text);
    return texts;
}

TEST(GLExtensions, ADriverWithoutAnyFeatureLogsEachOnceInOrderAndKeepsEarlierFlags)
{
    GLExtensionState& state = GetGLExtensionState();
    // Set by hand, so that the checks at the end can tell a flag the probe leaves alone from one
    // it clears.
    state.combiner = true;
    state.reflectionTexgen = true;
    state.multisample = true;
    CScopedRecordingLog log;
    CFakeDriver driver({}, {}, "Nobody");
    ProbeGLExtensions(driver);

    // The combiner and reflection messages are expected although their flags are already set: the
    // log follows the driver's answers, not the state.
    const std::vector<std::u16string> expected = {
        u"glDrawRangeElements function not available on this driver.",
        u"GL_ARB_multitexture not available on this driver.",
        u"GL_WIN_swap_hint not available on this driver.",
        u"OpenGL texture compression not available on this driver.",
        u"OpenGL programmable texture combiner operations not available on this driver.",
        u"OpenGL environment map bump mapping operations not available on this driver.",
        u"Reflection texture coordinate generation not available on this driver.",
    };
    EXPECT_EQ(Texts(log), expected);
    for (const CLoggedEntry& entry : log.GetEntries())
        EXPECT_EQ(entry.level, 1);
    // A probe only ever sets these; the multisample flag and entry points follow the driver.
    EXPECT_TRUE(state.combiner);
    EXPECT_TRUE(state.reflectionTexgen);
    EXPECT_FALSE(state.multisample);
    EXPECT_EQ(state.activeTexture.load(), nullptr);
    EXPECT_EQ(state.addSwapHintRect.load(), nullptr);
}

TEST(GLExtensions, AFullDriverLogsNothingAndAnAtiVendorLosesTheRangedDraw)
{
    const std::set<std::string> all = {"GL_EXT_draw_range_elements",
                                       "GL_ARB_multitexture",
                                       "GL_WIN_swap_hint",
                                       "GL_ARB_texture_compression",
                                       "GL_EXT_texture_compression_s3tc",
                                       "GL_EXT_texture_env_combine",
                                       "GL_ATI_envmap_bumpmap",
                                       "GL_NV_texgen_reflection",
                                       "GL_ARB_multisample"};
    const std::set<std::string> entries = {"glDrawRangeElementsEXT", "glClientActiveTextureARB", "glActiveTextureARB",
                                           "glAddSwapHintRectWIN"};
    GLExtensionState& state = GetGLExtensionState();
    // Both probes write to the same state. The second one must bring drawRangeElements back to
    // null after the first has filled it, although the driver still offers the extension and its
    // entry point.
    for (const char* vendor : {"Mesa/X.org", "ATI Technologies Inc."}) {
        CScopedRecordingLog log;
        CFakeDriver driver(all, entries, vendor);
        ProbeGLExtensions(driver);
        EXPECT_TRUE(log.GetEntries().empty()) << vendor;
        EXPECT_EQ(state.drawRangeElements.load() == nullptr, std::string(vendor).find("ATI") != std::string::npos);
        EXPECT_NE(state.activeTexture.load(), nullptr);
        EXPECT_NE(state.clientActiveTexture.load(), nullptr);
        EXPECT_NE(state.addSwapHintRect.load(), nullptr);
        EXPECT_TRUE(state.multisample);
        EXPECT_TRUE(state.combiner);
        EXPECT_TRUE(state.atiBumpMap);
    }
}

TEST(GLExtensions, TheTextureShaderCountsOnlyWithoutTheAtiBumpMap)
{
    // Cleared first, so that a true value afterwards can come from this probe alone.
    GetGLExtensionState().textureShader = false;
    CScopedRecordingLog log;
    // The ATI bump map needs the EXT combiner too; the ARB one alone does not do.
    CFakeDriver driver({"GL_ATI_envmap_bumpmap", "GL_ARB_texture_env_combine", "GL_NV_texture_shader"}, {}, "x");
    ProbeGLExtensions(driver);
    EXPECT_TRUE(GetGLExtensionState().textureShader);
    // Other messages are still logged, such as the one for the multitexture extension this driver
    // lacks. The bump mapping one must be absent, because the texture shader is enough for that
    // feature.
    for (const std::u16string& text : Texts(log))
        EXPECT_EQ(text.find(u"bump mapping"), std::u16string::npos);
}

}  // namespace
