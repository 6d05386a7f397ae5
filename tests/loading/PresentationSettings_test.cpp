/*
 * Tests the passage of presentation settings between a canonical node and a target object, in both
 * directions, and the making of a font list node from a font cache. The settings tests fill a node
 * or a recording target, convert it and compare; a saved node is applied to a second target to see
 * what survives the trip. The font tests first empty the cache, so that the list holds just what
 * the test added.
 */
#include "loading/PresentationSettings.h"

#include <gtest/gtest.h>

#include <vector>

#include "media/fonts/FontCache.h"
#include "media/fonts/FontCatalogue.h"
#include "media/fonts/FontsFolderFixture.h"
#include "zmfile/cf/CFNode.h"
#include "zmfile/cf/CFWideString.h"
#include "zmfile/payloads/CFFontBufferNode.h"

namespace {

// Keeps the last value given to each setter and hands it back through the getters, so the same
// type can be the target of a load or the source of a save. There is no getter for the version, so
// a version set here cannot reach a saved node.
struct CRecordingTarget : IPresentationSettingsTarget {
    void SetFrameRect(const CPixelRect& r) override { rect = r; }
    void SetScaleMode(int32_t m) override { scaleMode = m; }
    void SetName(const CString& n) override { name = n.GetText(); }
    void SetBorderColor(uint32_t c) override { border = c; }
    void SetPreferredRenderer(int32_t r) override { renderer = r; }
    void SetFSAAMode(int32_t m) override { fsaa = m; }
    void SetVersion(int32_t v) override { version = v; }

    CString GetName() const override { return CString(name.c_str()); }
    CPixelRect GetFrameRect() const override { return rect; }
    int32_t GetScaleMode() const override { return scaleMode; }
    uint32_t GetBorderColor() const override { return border; }
    int32_t GetPreferredRenderer() const override { return renderer; }
    int32_t GetFSAAMode() const override { return fsaa; }

    // The starting values differ from the defaults the tests expect, so a setting that was never
    // applied shows up: scaleMode, for instance, starts at -1 where the default is 0.
    CPixelRect rect{-1, -1, -1, -1};
    int32_t scaleMode = -1;
    std::u16string name = u"unset";
    uint32_t border = 0xFFFFFFFF;
    int32_t renderer = -1;
    int32_t fsaa = -1;
    int32_t version = -1;
};

// Canonical ids of the settings node.
constexpr int32_t kName = 5;
// The target has no setter for this one; it is checked on the saved node alone, where it reads 0.
constexpr int32_t kFlags = 6;
constexpr int32_t kWidth = 7;
constexpr int32_t kHeight = 8;
constexpr int32_t kBorder = 9;
constexpr int32_t kScaleMode = 10;
constexpr int32_t kVersion = 11;
constexpr int32_t kRenderer = 12;
constexpr int32_t kFsaa = 13;

}  // namespace

TEST(PresentationSettings, AnEmptyNodeAppliesTheDefaults)
{
    // With no property set, the values below are the fallbacks: a 640 by 480 frame at the origin,
    // version 1 and zeros for the other numbers.
    CCFNode node(kCFNodePresentationSettings);
    CRecordingTarget target;
    ApplyPresentationSettings(node, target);
    EXPECT_EQ(target.name, u"Presentation");
    EXPECT_EQ(target.rect.left, 0);
    EXPECT_EQ(target.rect.top, 0);
    EXPECT_EQ(target.rect.right, 640);
    EXPECT_EQ(target.rect.bottom, 480);
    EXPECT_EQ(target.scaleMode, 0);
    EXPECT_EQ(target.border, 0u);
    EXPECT_EQ(target.renderer, 0);
    EXPECT_EQ(target.fsaa, 0);
    EXPECT_EQ(target.version, 1);
}

TEST(PresentationSettings, StoredValuesReachTheTarget)
{
    CCFNode node(kCFNodePresentationSettings);
    CCFWideString name;
    name.AssignText(u"Tour");
    node.SetProperty(kName, CCFValueHolder(name));
    // The node stores a size and not edges; for a frame that starts at the origin, 800 by 600
    // means right 800 and bottom 600.
    node.SetProperty(kWidth, CCFValueHolder(int32_t{800}));
    node.SetProperty(kHeight, CCFValueHolder(int32_t{600}));
    node.SetProperty(kScaleMode, CCFValueHolder(int32_t{2}));
    node.SetProperty(kVersion, CCFValueHolder(int32_t{5}));
    node.SetProperty(kRenderer, CCFValueHolder(int32_t{3}));
    node.SetProperty(kFsaa, CCFValueHolder(int32_t{4}));
    CRecordingTarget target;
    ApplyPresentationSettings(node, target);
    EXPECT_EQ(target.name, u"Tour");
    EXPECT_EQ(target.rect.right, 800);
    EXPECT_EQ(target.rect.bottom, 600);
    EXPECT_EQ(target.scaleMode, 2);
    EXPECT_EQ(target.version, 5);
    EXPECT_EQ(target.renderer, 3);
    EXPECT_EQ(target.fsaa, 4);
}

TEST(PresentationSettings, SavedSettingsHoldAllNineAndApplyBack)
{
    CRecordingTarget source;
    // A frame away from the origin: 650 - 10 = 640 wide and 500 - 20 = 480 high. Only the size is
    // saved, so the position is lost and the reloaded rect is 0, 0, 640, 480.
    source.rect = CPixelRect{10, 20, 650, 500};
    source.name = u"Tour";
    source.scaleMode = 2;
    source.border = 0x00336699;
    source.renderer = 3;
    source.fsaa = 4;
    source.version = 7;  // not saved: a saved node says 1
    const auto node = PresentationSettingsToCF(source);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetType(), kCFNodePresentationSettings);

    // Comparing the collected ids as a vector pins the order of the properties as well as their
    // presence.
    std::vector<int32_t> ids;
    node->ForEachProperty([&](int32_t id, const CCFValueHolder&) { ids.push_back(id); });
    EXPECT_EQ(ids,
              (std::vector<int32_t>{kName, kFlags, kWidth, kHeight, kBorder, kScaleMode, kVersion, kRenderer, kFsaa}));
    const auto longOf = [&](int32_t id) {
        // Starts at -1 so that a value GetLong did not fill in cannot pass for the 0 expected of
        // kFlags.
        int32_t value = -1;
        node->GetPropertyRef(id).GetLong(value);
        return value;
    };
    EXPECT_EQ(longOf(kWidth), 640);
    EXPECT_EQ(longOf(kHeight), 480);
    EXPECT_EQ(longOf(kVersion), 1);
    EXPECT_EQ(longOf(kFlags), 0);

    CRecordingTarget loaded;
    ApplyPresentationSettings(*node, loaded);
    EXPECT_EQ(loaded.rect.left, 0);
    EXPECT_EQ(loaded.rect.top, 0);
    EXPECT_EQ(loaded.rect.right, 640);
    EXPECT_EQ(loaded.rect.bottom, 480);
    EXPECT_EQ(loaded.name, u"Tour");
    EXPECT_EQ(loaded.scaleMode, 2);
    EXPECT_EQ(loaded.border, 0x00336699u);  // no alpha byte comes back
    EXPECT_EQ(loaded.renderer, 3);
    EXPECT_EQ(loaded.fsaa, 4);
    EXPECT_EQ(loaded.version, 1);
}

TEST(PresentationSettings, DefaultSettingsAreStillWritten)
{
    CRecordingTarget source;
    source.rect = CPixelRect{0, 0, 640, 480};
    source.name = u"Presentation";
    source.scaleMode = 0;
    source.border = 0;
    source.renderer = 0;
    source.fsaa = 0;
    const auto node = PresentationSettingsToCF(source);
    // Leaving defaults out of the node would load back to the same values, so the count is what
    // shows that they were written.
    EXPECT_EQ(node->GetPropertyCount(), 9);
    CRecordingTarget loaded;
    ApplyPresentationSettings(*node, loaded);
    EXPECT_EQ(loaded.name, u"Presentation");
    EXPECT_EQ(loaded.rect.right, 640);
    // The mask drops the top byte, so this looks at the low 24 bits of the colour only.
    EXPECT_EQ(loaded.border & 0x00FFFFFFu, 0u);
}

namespace {

// Gives the font tests a suite name of their own while the set-up comes from the shared fixture.
class FontListTest : public fonttest::FontsFolderTest {};

}  // namespace

TEST_F(FontListTest, FlagZeroMakesNothingAndAnEmptyCacheAnEmptyList)
{
    CFontCatalogue catalogue;
    CFontCache cache(catalogue);
    // Null has two separate causes here: flag 0 with a usable cache, and flag 1 with no cache. An
    // empty cache with flag 1 is neither, and gives a list node without children.
    EXPECT_EQ(FontListToCF(&cache, 0), nullptr);
    EXPECT_EQ(FontListToCF(nullptr, 1), nullptr);

    cache.Release(CString(u"Courier New"));
    cache.Release(CString(u"Default"));
    // The checks on an empty list mean nothing unless the cache is really empty, hence an ASSERT
    // that stops the test.
    ASSERT_EQ(cache.GetEntryCount(), 0);
    const auto list = FontListToCF(&cache, 1);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetType(), kCFNodeList);
    EXPECT_EQ(list->GetChildCount(), 0);
}

TEST_F(FontListTest, FontsAreListedInTheCachesOrderWithTheirBytesAndStyle)
{
    CFontCatalogue catalogue;
    CFontCache cache(catalogue);
    cache.Release(CString(u"Courier New"));
    cache.Release(CString(u"Default"));
    const std::vector<uint8_t> zeta(9, 5);
    const std::vector<uint8_t> alpha{1, 2};
    // Zeta Face goes in before Alpha, so a list in the order of insertion would fail below.
    cache.AddFontData(std::make_unique<CFontFileData>(CString(u"Zeta Face"), zeta.data(), 9, 3));
    cache.AddFontData(std::make_unique<CFontFileData>(CString(u"Alpha"), alpha.data(), 2, 0));

    const auto list = FontListToCF(&cache, 1);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetChildCount(), 2);
    struct Expected {
        const char16_t* name;
        std::vector<uint8_t> bytes;
        int32_t style;
    };
    // Names are expected sorted and in lower case: "Zeta Face", added first, comes back second as
    // "zeta face".
    const Expected expected[] = {{u"alpha", alpha, 0}, {u"zeta face", zeta, 3}};
    for (int32_t i = 0; i < 2; ++i) {
        const auto* font = dynamic_cast<const CCFFontBufferNode*>(list->GetChild(i));
        ASSERT_NE(font, nullptr) << i;
        EXPECT_EQ(std::u16string(font->GetName().ToString().GetText()), expected[i].name);
        // Rebuilding a vector from pointer and size makes a wrong length fail as well as wrong
        // content.
        EXPECT_EQ(std::vector<uint8_t>(font->GetData(), font->GetData() + font->GetDataSize()), expected[i].bytes);
        EXPECT_EQ(font->GetStyle(), expected[i].style);
    }
}
