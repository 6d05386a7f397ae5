/*
 * Checks label names, the list of labels, their iterator and the events they put on a clock. The
 * tests change labels through a clock, then read them back through an iterator as pairs of time
 * and name. One test also plays the clock, to show that renamed and moved labels raise their
 * events under the new name and time.
 */
#include "../TimeContextDoubles.h"
#include "foundation/ThrownCode.h"
#include "playback/timeline/TimeLabel.h"

namespace {

std::vector<std::pair<int32_t, std::string>> Labels(const TimeContext& clock)
{
    // The pairs keep the iterator's order, so comparisons check order as well as content.
    std::vector<std::pair<int32_t, std::string>> labels;
    for (TimeLabelIterator it = clock.GetLabelIterator(); !it.IsDone(); it.Next()) {
        const TimeLabel label = it.GetLabel();
        labels.emplace_back(label.time, label.name.ToUtf8());
    }
    return labels;
}

}  // namespace

TEST_F(TimeContextTest, RepeatedNamesGetNumberedSuffixes)
{
    for (const char16_t* name : {u"Intro", u"Intro", u"Intro", u"Intro (1)"})
        Clock().AddLabel(CString(name), 0);
    // The literal "Intro (1)" is already taken by the second Intro, so it gets a suffix of its own
    // on top.
    EXPECT_EQ(Labels(Clock()), (std::vector<std::pair<int32_t, std::string>>{
                                   {0, "Intro"}, {0, "Intro (1)"}, {0, "Intro (2)"}, {0, "Intro (1) (1)"}}));
    // A freed suffix is the first free one again.
    EXPECT_TRUE(Clock().RemoveLabel(TimeLabel{CString(u"Intro (1)"), 0}));
    EXPECT_EQ(Clock().AddLabel(TimeLabel{CString(u"Intro"), 5}).ToUtf8(), "Intro (1)");
    // Intro, Intro (1) and Intro (2) are taken at this point, so 3 is the first free number. Case
    // counts, so intro is still free.
    EXPECT_EQ(Clock().MakeUniqueLabelName(CString(u"Intro")).ToUtf8(), "Intro (3)");
    EXPECT_EQ(Clock().MakeUniqueLabelName(CString(u"intro")).ToUtf8(), "intro");
}

TEST_F(TimeContextTest, RenameMoveAndRemoveLabels)
{
    Listen({u"A", u"B", u"C"});
    Clock().AddLabel(CString(u"A"), 100);
    Clock().AddLabel(CString(u"B"), 200);
    Clock().RenameLabel(CString(u"A"), CString(u"B"), 100);  // taken: nothing
    Clock().RenameLabel(CString(u"A"), CString(u"C"), 999);  // no label there
    EXPECT_EQ(Labels(Clock()), (std::vector<std::pair<int32_t, std::string>>{{100, "A"}, {200, "B"}}));
    Clock().RenameLabel(CString(u"A"), CString(u"C"), 100);
    Clock().MoveLabel(CString(u"B"), 200, 50);
    // A move to the label's own time leaves it where it is.
    Clock().MoveLabel(CString(u"C"), 100, 100);
    EXPECT_FALSE(Clock().RemoveLabel(TimeLabel{CString(u"B"), 200}));
    EXPECT_EQ(Labels(Clock()), (std::vector<std::pair<int32_t, std::string>>{{50, "B"}, {100, "C"}}));

    // The events follow their labels.
    Clock().Activate(0);
    Frames(0, 300, 10);
    EXPECT_EQ(Heard(), (std::vector<std::string>{"B", "C"}));
    EXPECT_TRUE(Clock().RemoveLabel(TimeLabel{CString(u"B"), 50}));
    EXPECT_EQ(Clock().GetTimeEvents().size(), 1u);
}

TEST_F(TimeContextTest, IteratorEndsAndChecksMembership)
{
    Clock().AddLabel(CString(u"A"), 1);
    Clock().AddLabel(CString(u"B"), 2);
    TimeLabelIterator it = Clock().GetLabelIterator();
    EXPECT_TRUE(it.Contains(TimeLabel{CString(u"B"), 2}));
    EXPECT_FALSE(it.Contains(TimeLabel{CString(u"B"), 1}));
    // Five steps over two labels run past the end, where IsDone holds and GetLabel throws.
    it.Advance(5);
    EXPECT_TRUE(it.IsDone());
    EXPECT_EQ(ThrownCode([&] { it.GetLabel(); }), kErrorGeneric);
    EXPECT_TRUE(TimeLabelIterator().IsDone());
}

TEST_F(TimeContextTest, ClockWithoutOwnerKeepsLabelsButNoEvents)
{
    CClockHolderDouble bare(nullptr);
    TimeContext clock(&bare, &Manager());
    clock.AddLabel(CString(u"A"), 1);
    EXPECT_EQ(clock.GetLabelCount(), 1);
    EXPECT_TRUE(clock.GetTimeEvents().empty());
}
