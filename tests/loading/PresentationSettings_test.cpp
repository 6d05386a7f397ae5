#include "loading/PresentationSettings.h"

#include <gtest/gtest.h>

#include "zmfile/cf/CFNode.h"
#include "zmfile/cf/CFWideString.h"

namespace {

struct CRecordingTarget : IPresentationSettingsTarget {
    void SetFrameRect(const CPixelRect& r) override { rect = r; }
    void SetScaleMode(int32_t m) override { scaleMode = m; }
    void SetName(const CString& n) override { name = n.GetText(); }
    void SetBorderColor(uint32_t c) override { border = c; }
    void SetPreferredRenderer(int32_t r) override { renderer = r; }
    void SetFSAAMode(int32_t m) override { fsaa = m; }
    void SetVersion(int32_t v) override { version = v; }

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
constexpr int32_t kWidth = 7;
constexpr int32_t kHeight = 8;
constexpr int32_t kScaleMode = 10;
constexpr int32_t kVersion = 11;
constexpr int32_t kRenderer = 12;
constexpr int32_t kFsaa = 13;

}  // namespace

TEST(PresentationSettings, AnEmptyNodeAppliesTheDefaults)
{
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
