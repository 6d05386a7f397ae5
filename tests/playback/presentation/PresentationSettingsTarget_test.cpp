/*
 * Checks how presentation settings travel between a CPresentation and a settings node.
 * CPresentationSettingsTarget wraps the presentation; ApplyPresentationSettings writes a node's
 * values through it, and PresentationSettingsToCF reads them out into a new node. One test applies
 * a nearly empty node, the other sends a filled presentation through a node into a fresh one.
 */
#include "playback/presentation/PresentationSettingsTarget.h"

#include <gtest/gtest.h>

#include "playback/presentation/Presentation.h"
#include "zmfile/cf/CFNode.h"

TEST(PresentationSettingsTarget, ASettingsNodeWithoutValuesGivesTheDefaultFrame)
{
    CPresentation presentation;
    // Starts away from the origin, so the zeros expected below must come from applying the node
    // and not from a rectangle left as it was.
    presentation.SetFrameRect(CPixelRect{10, 20, 650, 500});
    CCFNode node(kCFNodePresentationSettings);
    node.SetProperty(kCFPropVersion, CCFValueHolder(int32_t{5}));
    CPresentationSettingsTarget target(presentation);
    ApplyPresentationSettings(node, target);
    EXPECT_EQ(std::u16string(presentation.GetName().GetText()), u"Presentation");
    const CPixelRect& rect = presentation.GetFrameRect();
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.top, 0);
    EXPECT_EQ(rect.right, 640);
    EXPECT_EQ(rect.bottom, 480);
    EXPECT_EQ(presentation.GetVersion(), 5);
    EXPECT_EQ(presentation.GetPreferredRenderer(), 0);
}

TEST(PresentationSettingsTarget, APresentationSavesAndLoadsItsSettings)
{
    CPresentation saved;
    saved.SetFrameRect(CPixelRect{10, 20, 650, 500});
    saved.SetName(CString(u"Tour"));
    saved.SetBorderColor(0x00102030);
    const int32_t renderer = 2;
    saved.SetPreferredRenderer(&renderer);
    saved.SetFSAAMode(4);
    const auto node = PresentationSettingsToCF(CPresentationSettingsTarget(saved));

    CPresentation loaded;
    CPresentationSettingsTarget target(loaded);
    ApplyPresentationSettings(*node, target);
    EXPECT_EQ(std::u16string(loaded.GetName().GetText()), u"Tour");
    const CPixelRect& rect = loaded.GetFrameRect();
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.top, 0);
    // The saved rectangle is 650 - 10 = 640 wide and 500 - 20 = 480 high; it comes back with that
    // size but with its corner at the origin.
    EXPECT_EQ(rect.right, 640);
    EXPECT_EQ(rect.bottom, 480);
    EXPECT_EQ(loaded.GetBorderColor(), 0x00102030u);
    EXPECT_EQ(loaded.GetPreferredRenderer(), 2);
    EXPECT_EQ(loaded.GetFSAAMode(), 4);
    EXPECT_EQ(loaded.GetVersion(), 1);
}
