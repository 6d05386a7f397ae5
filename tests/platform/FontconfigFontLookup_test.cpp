/*
 * Installs the fontconfig lookup as the process-wide font lookup, then asks it for a table of face
 * names and checks the flag, the path and the face index of each answer. The final reset to null
 * keeps the lookup from staying in place for tests that run later in the same process.
 */
#include "platform/FontconfigFontLookup.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// The faces come from fonts-dejavu-core (scripts/install-deps.sh).
TEST(FontconfigFontLookup, FindsInstalledFacesByFamilyOrFamilyAndStyle)
{
    SetSystemFontLookup(CreateFontconfigFontLookup());
    const struct {
        const char16_t* face;
        const char* file;  // null: not found
    } cases[] = {
        {u"DejaVu Sans", "DejaVuSans.ttf"},
        {u"dejavu sans", "DejaVuSans.ttf"},
        {u"DejaVu Sans Book", "DejaVuSans.ttf"},
        {u"DejaVu Sans Bold", "DejaVuSans-Bold.ttf"},
        {u"DEJAVU SANS BOLD", "DejaVuSans-Bold.ttf"},
        {u"DejaVu Sans Mono", "DejaVuSansMono.ttf"},
        {u"DejaVu Sans Mono Bold", "DejaVuSansMono-Bold.ttf"},
        {u"DejaVu Serif Bold", "DejaVuSerif-Bold.ttf"},
        // fontconfig would stand DejaVu in for these; a stand-in is not the face.
        {u"No Such Face Anywhere", nullptr},
        {u"DejaVu Sans Nonexistent", nullptr},
        {u" ", nullptr},
        {u"", nullptr},
    };
    for (const auto& c : cases) {
        CString path;
        // Starts at -1 so the check for 0 below passes only if the lookup wrote the index itself.
        int32_t index = -1;
        bool found = FindSystemFontFile(CString(c.face), path, index);
        EXPECT_EQ(found, c.file != nullptr) << CString(c.face).ToUtf8() << " -> " << path.ToUtf8();
        if (c.file) {
            // Only the file name is compared, because the font directory differs between systems.
            EXPECT_EQ(std::filesystem::path(path.ToUtf8()).filename(), c.file) << CString(c.face).ToUtf8();
            EXPECT_TRUE(std::filesystem::exists(path.ToUtf8()));
            EXPECT_EQ(index, 0);
        }
    }
    SetSystemFontLookup(nullptr);
}

}  // namespace
