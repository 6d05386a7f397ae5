/*
 * Checks the commands an asset carries out itself: setting properties, loading a source, firing an
 * event and detaching. Each test sends a command number with an argument array through
 * ExecuteCommand and then looks for the effect in the asset's memento, in the loads noted by the
 * test presentation or in the event registry. Wrong arguments raise an exception before anything
 * has changed. The return value differs by command: true for the property commands, false for the
 * others tested here.
 */
#include "playback/actions/AssetAction.h"

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "../PlaybackDoubles.h"
#include "foundation/values/ComponentTypes.h"
#include "playback/actions/NodeKindActions.h"
#include "playback/presentation/PresentationData.h"
#include "playback/vasset/VAssetNode.h"
#include "properties/VAssetTestDoubles.h"
#include "properties/attributes/AttributeList.h"
#include "properties/events/EventController.h"
#include "properties/ids/PropertyTable.h"

namespace {

// Wraps several values into one attribute. The tests use it to build a reference, whose first two
// items are the path of an asset and the name of a property.
CAttribute List(std::initializer_list<CAttribute> items)
{
    CAttributeList list;
    for (const CAttribute& item : items)
        list.Add(item);
    return CAttribute(list);
}

class AssetActionTest : public ::testing::Test {
protected:
    // The presentation is declared before the asset, so its host exists when the asset is built.
    // The fixed id gives the event tests an address to listen at.
    AssetActionTest() : m_Asset(CMemento::Create(kTypeGroup), m_Presentation.GetActivationHost())
    {
        m_Asset.SetId(CGUID(7, 7, 7, 7));
    }

    // Takes the count from the vector, so count and array always agree; the tests for a bad count
    // call ExecuteCommand directly. Without a resolver argument a null one is passed.
    bool Run(int32_t command, std::vector<CAttribute> arguments, IVAssetResolver* resolver = nullptr)
    {
        return m_Asset.ExecuteCommand(command, arguments.data(), static_cast<int32_t>(arguments.size()), 0, resolver);
    }
    int32_t Priority() const { return m_Asset.GetMemento()->GetLong(kPropertyAssetPriority); }

    CTestPresentation m_Presentation;
    CGroupAction m_Asset;
};

// Both commands return true even when nothing was set, so the result proves little and the
// priority itself is checked after them.
TEST_F(AssetActionTest, SetsPropertiesByNameAndReportsTrue)
{
    EXPECT_TRUE(Run(kCommandSetProperty, {CAttribute(u"priority"), CAttribute(4)}));
    EXPECT_EQ(Priority(), 4);
    EXPECT_TRUE(Run(kCommandSetPropertyByReference, {CAttribute(u"Priority"), CAttribute(5)}));
    EXPECT_EQ(Priority(), 5);
    // A name the class does not know and a value of another kind change nothing.
    EXPECT_TRUE(Run(kCommandSetProperty, {CAttribute(u"NoSuchProperty"), CAttribute(1)}));
    // 1.5 is not rounded to fit the integer property; it is refused and the 5 stays.
    EXPECT_TRUE(Run(kCommandSetProperty, {CAttribute(u"Priority"), CAttribute(1.5f)}));
    EXPECT_EQ(Priority(), 5);
}

TEST_F(AssetActionTest, CopiesAReferencedValueWhenTheReferenceHasOne)
{
    CTestCommandTarget source(CMemento::Create(kTypeModel));
    source.m_Memento->SetLong(kPropertyAssetPriority, 42);
    CTestResolver resolver;
    resolver.m_ByPath[CString(u"source")] = &source;

    EXPECT_TRUE(Run(kCommandSetPropertyByReference,
                    {CAttribute(u"Priority"), List({CAttribute(u"source"), CAttribute(u"Priority"), CAttribute(u"")})},
                    &resolver));
    EXPECT_EQ(Priority(), 42);
    // The source now differs from the 42 copied before, so a value copied by mistake would show up
    // as 43 in the checks below.
    source.m_Memento->SetLong(kPropertyAssetPriority, 43);
    EXPECT_TRUE(Run(kCommandSetPropertyByReference,
                    {CAttribute(u"Priority"), List({CAttribute(u"nobody"), CAttribute(u"Priority"), CAttribute(u"")})},
                    &resolver));
    EXPECT_EQ(Priority(), 42);
    // Without a resolver nothing can be found either.
    EXPECT_TRUE(
        Run(kCommandSetPropertyByReference,
            {CAttribute(u"Priority"), List({CAttribute(u"source"), CAttribute(u"Priority"), CAttribute(u"")})}));
    EXPECT_EQ(Priority(), 42);
}

TEST_F(AssetActionTest, RejectsWrongArgumentsBeforeChangingAnything)
{
    const CAttribute name(u"Priority"), text(u"x");
    struct Row {
        int32_t command;
        std::vector<CAttribute> arguments;
    };
    // The rows sit on both sides of what is accepted: one and three arguments where two are
    // needed, and lists of two and four items where a reference has three.
    const Row rows[] = {
        {kCommandSetPropertyByReference, {name}},
        {kCommandSetPropertyByReference, {name, CAttribute(1), CAttribute(2)}},
        {kCommandSetPropertyByReference, {name, List({text, text})}},
        {kCommandSetPropertyByReference, {name, List({text, text, text, text})}},
        {kCommandSetPropertyByReference, {CAttribute(3), CAttribute(1)}},  // a name that is no text
        {kCommandSetProperty, {}},
        {kCommandSetProperty, {name, CAttribute(9), CAttribute(9)}},
        {kCommandLoadSource, {}},
        {kCommandLoadSource, {text, CAttribute(true), CAttribute(true)}},
        {kCommandLoadSource, {text, CAttribute(1)}},  // the flag is no boolean
        {kCommandFireEvent, {}},
        {kCommandFireEvent, {text, text}},
        {kCommandFireEvent, {CAttribute(1.0f)}},
    };
    // Listens for the event named x, the text used in the rows, so an event fired in spite of its
    // wrong arguments would be recorded.
    CEventRecorder recorder;
    m_Presentation.GetEventRegistry()->AddListenerByName(m_Asset.GetId(), CString(u"x"), &recorder);
    for (const Row& row : rows) {
        // Run takes its arguments by value, so this copy still has its size for the failure
        // message.
        std::vector<CAttribute> arguments = row.arguments;
        EXPECT_THROW(Run(row.command, arguments), CZVExceptionClass) << row.command << " " << arguments.size();
    }
    EXPECT_EQ(Priority(), 0);
    EXPECT_TRUE(m_Presentation.m_Loads.empty());
    EXPECT_TRUE(recorder.m_Events.empty());

    // A count the array cannot hold.
    EXPECT_THROW(m_Asset.ExecuteCommand(kCommandSetProperty, nullptr, 2, 0, nullptr), CZVExceptionClass);
    EXPECT_THROW(m_Asset.ExecuteCommand(kCommandDetach, nullptr, -1, 0, nullptr), CZVExceptionClass);
}

// The second argument is passed on inverted: true gives the load flag false, while false or no
// argument gives true. The slide index is taken over for one load alone, the one made while the
// asset is active and has its own clock.
TEST_F(AssetActionTest, AsksThePresentationToLoadIntoTheAsset)
{
    EXPECT_FALSE(Run(kCommandLoadSource, {CAttribute(u"a.zm")}));
    EXPECT_FALSE(Run(kCommandLoadSource, {CAttribute(u"b.zm"), CAttribute(true)}));
    EXPECT_FALSE(Run(kCommandLoadSource, {CAttribute(u"c.zm"), CAttribute(false)}));
    m_Asset.SetHasTimeContext(true);
    m_Asset.GetTreeNode()->SetCurrentSlideIndex(4);
    Run(kCommandLoadSource, {CAttribute(u"d.zm")});  // not active yet
    m_Asset.Activate(0);                             // the current slide is the clock's active one
    // Activating changed the current slide, so index 4 has to be set again before the load that
    // should carry it.
    m_Asset.GetTreeNode()->SetCurrentSlideIndex(4);
    Run(kCommandLoadSource, {CAttribute(u"e.zm")});
    m_Asset.SetHasTimeContext(false);
    Run(kCommandLoadSource, {CAttribute(u"f.zm")});  // active, without a clock of its own

    struct Expected {
        const char16_t* source;
        int32_t slideIndex;
        bool flag;
    };
    const Expected expected[] = {
        {u"a.zm", 0, true}, {u"b.zm", 0, false}, {u"c.zm", 0, true},
        {u"d.zm", 0, true}, {u"e.zm", 4, true},  {u"f.zm", 0, true},
    };
    // Fatal on a wrong count, since the loop indexes the noted loads by the length of the expected
    // table.
    ASSERT_EQ(m_Presentation.m_Loads.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const CTestPresentation::Load& load = m_Presentation.m_Loads[i];
        EXPECT_EQ(load.asset, &m_Asset);
        EXPECT_EQ(load.source, CString(expected[i].source));
        EXPECT_EQ(load.slideIndex, expected[i].slideIndex) << i;
        EXPECT_EQ(load.flag, expected[i].flag) << i;
    }
}

// Three arguments that mean nothing to this command are accepted, and so are none.
TEST_F(AssetActionTest, DetachesWhateverTheArguments)
{
    CGroupAction parent(CMemento::Create(kTypeGroup), m_Presentation.GetActivationHost());
    parent.GetTreeNode()->AddChild(&m_Asset);
    EXPECT_FALSE(Run(kCommandDetach, {CAttribute(1), CAttribute(2), CAttribute(3)}));
    EXPECT_EQ(parent.GetTreeNode()->GetChildCount(), 0);
    EXPECT_EQ(m_Asset.GetTreeNode()->GetParent(), nullptr);
    // The asset has no parent any more, and detaching it again does no harm.
    EXPECT_FALSE(Run(kCommandDetach, {}));
}

TEST_F(AssetActionTest, FiresTheNamedEventAtTheAssetThroughTheRegistry)
{
    CEventController& registry = *m_Presentation.GetEventRegistry();
    CEventRecorder recorder;
    registry.AddListenerByName(m_Asset.GetId(), CString(u"onOpen"), &recorder);
    // Looked up before firing, so the recorded event can be compared with an id that does not come
    // from the command.
    const int32_t id = registry.GetEventId(CString(u"onOpen"));
    EXPECT_GE(id, 38);

    EXPECT_FALSE(Run(kCommandFireEvent, {CAttribute(u"onOpen")}));
    ASSERT_EQ(recorder.m_Events.size(), 1u);
    EXPECT_EQ(recorder.m_Events[0].GetId(), id);
    EXPECT_EQ(recorder.m_Events[0].GetTarget(), m_Asset.GetId());
    EXPECT_EQ(registry.GetLatestEvent().GetId(), id);

    // A name nobody registered yet gets the next id and is fired all the same.
    EXPECT_FALSE(Run(kCommandFireEvent, {CAttribute(u"onNew")}));
    EXPECT_EQ(registry.GetEventId(CString(u"onNew")), id + 1);
    // Looking up an unknown name may itself assign an id, so the check above does not prove that
    // the event was fired; the latest event does.
    EXPECT_EQ(registry.GetLatestEvent().GetId(), id + 1);
}

TEST_F(AssetActionTest, OtherCommandsDoNothing)
{
    // The arguments are the ones that would set the priority to 9 under the property command, so a
    // number wrongly treated as that command would show in the final check.
    for (int32_t command : std::initializer_list<int32_t>{0, 4, 7, kCommandPlay, kCommandSeek, 30000})
        EXPECT_FALSE(Run(command, {CAttribute(u"Priority"), CAttribute(9)})) << command;
    EXPECT_EQ(Priority(), 0);
}

}  // namespace
