/*
 * Checks how the actions held by a slide state are registered for events and when they run. A test
 * adds an action, connects the holder and dispatches an event; if a registration matches, the
 * action sends its command and the test presentation notes it in a list that is then counted. The
 * action's value names the asset whose event is awaited, by id or by a path from the owner, and
 * connecting turns it into an id. Later changes of value, event name or ids must move the
 * registration along with the action.
 */
#include "playback/actions/ActionHolder.h"

#include "../SlideDoubles.h"
#include "properties/commands/PropertyIdentifier.h"
#include "properties/events/EventController.h"
#include "properties/events/EventTargets.h"
#include "properties/ids/PropertyTable.h"

namespace {

constexpr int32_t kCommand = 30001;  // reaches the test presentation, which notes it

// The kid's slide state holds the actions; each sends the command to the kid.
class ActionHolderTest : public SlideTreeTest {
protected:
    ActionHolderTest() : m_Root(Make(u"root")), m_Kid(Make(u"kid"))
    {
        for (CVAsset* asset : {static_cast<CVAsset*>(&m_Root), static_cast<CVAsset*>(&m_Kid)}) {
            // Events are sent to ids, so each asset needs one of its own; with equal ids an event
            // for one would also reach the other.
            CGUID id;
            id.Create();
            asset->SetId(id);
        }
        Drive(m_Root, m_Kid);
        // Creates the slide state before Holder() dereferences it.
        Node(m_Kid).EnsureSlideState(0);
    }
    CActionHolder& Holder() { return *Node(m_Kid).GetSlide(0); }
    CEventController& Registry() { return *m_Presentation.GetActivationHost()->GetEventRegistry(); }

    // The value names where the event is awaited, and the path this makes the kid the target of
    // the command. The action is added last because a connected holder registers it at once, and
    // by then its event name must be set. The test never deletes it; the returned pointer serves
    // to inspect it and to name it to the holder.
    CPropertyIdentifier* Add(const CAttribute& value, const char16_t* eventName)
    {
        auto* action = new CPropertyIdentifier(&m_Kid, value, CAttribute(u"this"));
        action->SetPropertyId(kCommand);
        action->SetSourceName(CString(eventName));
        Holder().AddAction(action);
        return action;
    }
    // How many commands the event at the target set off.
    size_t Fire(const CGUID& target, const char16_t* eventName)
    {
        // Cleared first, so the count belongs to this event alone. Commands noted by an earlier
        // call are gone after this.
        m_Presentation.m_Commands.clear();
        Registry().DispatchEvent(CEvent(target, Registry().GetEventId(CString(eventName))));
        return m_Presentation.m_Commands.size();
    }

    CSlideTestAsset& m_Root;
    CSlideTestAsset& m_Kid;
};

// Both actions name the root as their source. For onKeyDown that is overruled by the global
// target, while onClick waits at the root as asked.
TEST_F(ActionHolderTest, GlobalEventsAreAwaitedAtTheGlobalTargetWhateverTheValueNames)
{
    CPropertyIdentifier* key = Add(CAttribute(m_Root.GetId()), u"onKeyDown");
    CPropertyIdentifier* click = Add(CAttribute(m_Root.GetId()), u"onClick");
    Holder().ConnectActions();
    EXPECT_EQ(key->GetSource().GetGUID(), g_GlobalEventTarget);
    EXPECT_EQ(click->GetSource().GetGUID(), m_Root.GetId());
    EXPECT_EQ(Fire(g_GlobalEventTarget, u"onKeyDown"), 1u);
    EXPECT_EQ(Fire(m_Root.GetId(), u"onKeyDown"), 0u);
    EXPECT_EQ(Fire(m_Root.GetId(), u"onClick"), 1u);
    // The event happened at the root, but the command goes to the kid, because the target path
    // this starts from the owner of the action.
    EXPECT_EQ(m_Presentation.m_Commands.at(0).asset, &m_Kid);
}

TEST_F(ActionHolderTest, PathsResolveFromTheOwnerAndMovesFollowTheRegistration)
{
    // The path starts at the kid, so parent leads to the root.
    CPropertyIdentifier* action = Add(CAttribute(u"parent"), u"onClick");
    Holder().ConnectActions();
    EXPECT_EQ(Fire(m_Root.GetId(), u"onClick"), 1u);

    // A path that names nobody waits at the null id; an empty value names the owner.
    Holder().SetActionValue(action, CAttribute(u"nobody"));
    EXPECT_EQ(action->GetSource().GetGUID(), CGUID());
    EXPECT_EQ(Fire(m_Root.GetId(), u"onClick"), 0u);
    Holder().SetActionValue(action, CAttribute());
    EXPECT_EQ(Fire(m_Kid.GetId(), u"onClick"), 1u);

    Holder().SetActionEventName(action, CString(u"onPress"));
    EXPECT_EQ(Fire(m_Kid.GetId(), u"onClick"), 0u);
    EXPECT_EQ(Fire(m_Kid.GetId(), u"onPress"), 1u);

    // Disconnected, nothing runs; connected again, the registration is back.
    Holder().DisconnectActions();
    EXPECT_EQ(Fire(m_Kid.GetId(), u"onPress"), 0u);
    Holder().ConnectActions();
    EXPECT_EQ(Fire(m_Kid.GetId(), u"onPress"), 1u);

    EXPECT_TRUE(Holder().RemoveAction(action));
    // The action is no longer held, so the second call finds nothing to remove and reports false.
    EXPECT_FALSE(Holder().RemoveAction(action));
    EXPECT_EQ(Fire(m_Kid.GetId(), u"onPress"), 0u);
    EXPECT_TRUE(Holder().GetRegistrations().GetRegistrations().empty());
}

// The counterpart of the next test: the holder is already connected and still empty, and the new
// action must not wait for another connect.
TEST_F(ActionHolderTest, ActionsAddedWhileConnectedAreRegisteredAtOnce)
{
    Holder().ConnectActions();
    Add(CAttribute(u"parent"), u"onClick");
    EXPECT_EQ(Fire(m_Root.GetId(), u"onClick"), 1u);
}

TEST_F(ActionHolderTest, AFirstActionAddedWhileDisconnectedWaitsForTheNextConnect)
{
    Holder().ConnectActions();
    // Having been connected once must not count as being connected: the action added next stays
    // silent until the second connect.
    Holder().DisconnectActions();
    Add(CAttribute(u"parent"), u"onClick");
    EXPECT_EQ(Fire(m_Root.GetId(), u"onClick"), 0u);
    Holder().ConnectActions();
    EXPECT_EQ(Fire(m_Root.GetId(), u"onClick"), 1u);
}

TEST_F(ActionHolderTest, AnActionRunsOnlyWhileItsConditionsHold)
{
    CPropertyIdentifier* action = Add(CAttribute(), u"onClick");
    CPropertyCondition inside;
    inside.GetWatchedProperty() = CActionParameter(&m_Kid, CAttribute(u"parent"), CString(u"Priority"), CString());
    // The operands are given as 10 and then 2, yet the range works as 2 to 10, so their order does
    // not matter.
    inside.GetOperands().Add(CAttribute(10));
    inside.GetOperands().Add(CAttribute(2));
    inside.SetOperatorIndex(4);
    action->InsertCondition(inside, -1, 0);
    Holder().ConnectActions();
    // Both ends belong to the range: 2, 5 and 10 let the action run, 11 and 1 do not. The priority
    // is set on the root, which the condition watches, while the event goes to the kid.
    for (int32_t priority : {2, 5, 10, 11, 1}) {
        m_Root.GetMemento()->SetLong(kPropertyAssetPriority, priority);
        EXPECT_EQ(Fire(m_Kid.GetId(), u"onClick"), priority >= 2 && priority <= 10 ? 1u : 0u) << priority;
    }
    // A disabled group holds whatever its conditions say.
    action->SetGroupEnabled(false, 0);
    // The priority is still 1 from the last round and outside the range, so this run is due to the
    // disabled group alone.
    EXPECT_EQ(Fire(m_Kid.GetId(), u"onClick"), 1u);
}

TEST_F(ActionHolderTest, InClientModeNothingIsRegistered)
{
    Add(CAttribute(), u"onClick");
    // Set before connecting, since ConnectActions is the call that has to refuse here.
    SetClientModeFlag(kClientModeFlagBit);
    Holder().ConnectActions();
    EXPECT_FALSE(Holder().IsConnected());
    EXPECT_TRUE(Holder().GetRegistrations().GetRegistrations().empty());
    EXPECT_EQ(Fire(m_Kid.GetId(), u"onClick"), 0u);
}

TEST_F(ActionHolderTest, MovesActionsAndRemapsBothIdsTheyHold)
{
    CPropertyIdentifier* first = Add(CAttribute(m_Root.GetId()), u"onClick");
    CPropertyIdentifier* second = Add(CAttribute(), u"onClick");
    CPropertyIdentifier* third = Add(CAttribute(), u"onClick");
    // The order starts as first, second, third. Moving third to 0 gives third, first, second;
    // moving first to 99 gives third, second, first, as an index past the end means the last
    // place.
    Holder().MoveAction(third, 0);
    Holder().MoveAction(first, 99);
    EXPECT_EQ(Holder().GetAction(0), third);
    EXPECT_EQ(Holder().GetAction(1), second);
    EXPECT_EQ(Holder().GetAction(2), first);
    EXPECT_EQ(Holder().GetAction(3), nullptr);

    // Replaces the path this with the root's id, so the action now holds that id twice, as value
    // and as target.
    first->SetTargetReference(CAttribute(m_Root.GetId()));
    Holder().ConnectActions();
    CGUID copied;
    copied.Create();
    // Remapped while connected, so the registration has to leave the root's id as well as the two
    // stored ids.
    Holder().RemapIds({{m_Root.GetId(), copied}});
    EXPECT_EQ(first->GetValue().RefGuid(), copied);
    EXPECT_EQ(first->GetTargetReference().RefGuid(), copied);
    EXPECT_EQ(first->GetSource().GetGUID(), copied);  // resolved again
    EXPECT_EQ(Fire(copied, u"onClick"), 0u);          // sent to an id nobody has
    EXPECT_EQ(Fire(m_Root.GetId(), u"onClick"), 0u);
}

}  // namespace
