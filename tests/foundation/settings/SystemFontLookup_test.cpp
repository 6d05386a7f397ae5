/*
 * Checks that a font query goes through whichever lookup is installed, passing names and paths as
 * UTF-8 bytes. The fake is shared with the test, which reads back the names it received, and it is
 * uninstalled at the end so that later tests find no lookup.
 */
#include "foundation/settings/SystemFontLookup.h"

#include <gtest/gtest.h>

namespace {

// Knows one face, and records the names it was asked for.
class CFakeFontLookup : public ISystemFontLookup {
public:
    bool FindFontFile(const std::string& faceName, std::string& path, int32_t& faceIndex) override
    {
        asked.push_back(faceName);
        if (faceName != "Caf\xC3\xA9 Sans")
            return false;
        path = "/fonts/caf\xC3\xA9.ttc";
        faceIndex = 2;
        return true;
    }
    std::vector<std::string> asked;
};

TEST(FindSystemFontFile, AsksTheInstalledLookupInUtf8)
{
    // Both outputs start with leftover values, so the empty path and index 0 show that a failed
    // call resets them.
    CString path(u"stale");
    int32_t index = 9;
    EXPECT_FALSE(FindSystemFontFile(CString(u"Caf\u00e9 Sans"), path, index));  // nothing installed
    EXPECT_TRUE(path.IsEmpty());
    EXPECT_EQ(index, 0);

    auto lookup = std::make_shared<CFakeFontLookup>();
    SetSystemFontLookup(lookup);
    // This success fills both outputs again, so the failed call after it has something to clear.
    EXPECT_TRUE(FindSystemFontFile(CString(u"Caf\u00e9 Sans"), path, index));
    EXPECT_EQ(path.ToU16String(), u"/fonts/caf\u00e9.ttc");
    EXPECT_EQ(index, 2);
    EXPECT_FALSE(FindSystemFontFile(CString(u"Other"), path, index));
    EXPECT_TRUE(path.IsEmpty());
    EXPECT_EQ(index, 0);
    EXPECT_FALSE(FindSystemFontFile(CString(), path, index));
    EXPECT_EQ(lookup->asked.size(), 2u);  // an empty name is not asked for
    SetSystemFontLookup(nullptr);
}

}  // namespace
