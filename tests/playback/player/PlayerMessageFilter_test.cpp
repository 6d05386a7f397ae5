/*
 * Checks the filter that turns mouse and keyboard messages into script events and remembers which
 * mouse buttons are down. Each test feeds messages to Filter and reads the events that came out of
 * a recording outlet, which also supplies the pointer position. Button state builds up from
 * message to message within one filter, so the order of the messages matters there. Bad input must
 * raise an error code and post nothing.
 */
#include "playback/player/PlayerMessageFilter.h"

#include <gtest/gtest.h>

#include <vector>

#include "foundation/ThrownCode.h"
#include "properties/attributes/Attribute.h"
#include "properties/events/BuiltInEvents.h"
#include "properties/events/Event.h"
#include "properties/events/EventTargets.h"

namespace {

// Answers a fixed pointer of (70, 80), unlike the coordinates in the messages, so a test can tell
// which of the two an event used. Events are kept as copies and can be examined after Filter has
// returned.
class CRecordingOutlet : public IInputEventOutlet {
public:
    void GetMousePosition(int32_t& x, int32_t& y) override
    {
        x = 70;
        y = 80;
    }
    void PostEvent(const CEvent& event, int32_t presentationId) override
    {
        m_Events.push_back(event);
        m_PresentationIds.push_back(presentationId);
    }
    std::vector<CEvent> m_Events;
    std::vector<int32_t> m_PresentationIds;
};

// A missing parameter gives a shared empty attribute, so calls can be chained without a null
// check. It cannot tell a missing parameter from an empty one; where that matters, ask
// FindParameter directly. A found value is a reference into the event and lives only as long as
// the event does.
const CAttribute& Parameter(const CEvent& event, const char16_t* name)
{
    static const CAttribute none;
    const CAttribute* value = event.FindParameter(CString(name));
    return value ? *value : none;
}

// The outlet is declared before the filter, which takes its address, so it is built first and
// destroyed last. Each test gets a fresh pair, with no buttons down.
class MessageFilterTest : public ::testing::Test {
protected:
    CRecordingOutlet m_Outlet;
    CPlayerMessageFilter m_Filter{&m_Outlet};
};

TEST_F(MessageFilterTest, EachMouseCodePostsItsEventOnTheGlobalTargetAtTheHostsPointer)
{
    const struct {
        int32_t code;
        int32_t eventId;
    } rows[] = {
        {IInputMessage::kLeftDown, kEventOnMouseDown},
        {IInputMessage::kLeftUp, kEventOnMouseUp},
        {IInputMessage::kLeftDoubleClick, kEventOnMouseDblClick},
        {IInputMessage::kRightDown, kEventOnRightMouseDown},
        {IInputMessage::kRightUp, kEventOnRightMouseUp},
        {IInputMessage::kRightDoubleClick, 19},
        {IInputMessage::kMiddleDown, kEventOnMiddleMouseDown},
        {IInputMessage::kMiddleUp, kEventOnMiddleMouseUp},
        {IInputMessage::kMiddleDoubleClick, kEventOnMiddleMouseDblClick},
    };
    for (const auto& row : rows) {
        // Cleared in every round, so a size of 1 below means that this one message posted exactly
        // one event. The presentation ids are left to pile up; only the last is checked, after the
        // loop.
        m_Outlet.m_Events.clear();
        // The message's own coordinates are not used.
        CMouseMessage message(row.code, 1, 2);
        EXPECT_FALSE(m_Filter.Filter(&message));
        ASSERT_EQ(m_Outlet.m_Events.size(), 1u) << row.code;
        const CEvent& event = m_Outlet.m_Events[0];
        EXPECT_EQ(event.GetId(), row.eventId);
        EXPECT_EQ(event.GetTarget(), g_GlobalEventTarget);
        EXPECT_EQ(Parameter(event, u"positionX").AsLong(), 70);
        EXPECT_EQ(Parameter(event, u"positionY").AsLong(), 80);
    }
    EXPECT_EQ(m_Outlet.m_PresentationIds.back(), 0);
}

TEST_F(MessageFilterTest, MovesAndUnknownCodesPostNothingAndTheWheelCarriesItsSignedDelta)
{
    // Neither a plain move nor a code outside the known set is an error: both pass through without
    // an event.
    CMouseMessage move(IInputMessage::kMouseMove, 5, 5);
    CMouseMessage unknown(0x2000042, 5, 5);
    EXPECT_FALSE(m_Filter.Filter(&move));
    EXPECT_FALSE(m_Filter.Filter(&unknown));
    EXPECT_TRUE(m_Outlet.m_Events.empty());

    // The negative delta has to keep its sign on its way into the event parameter.
    CMouseMessage wheel(IInputMessage::kWheel, 0, 0, -120);
    m_Filter.Filter(&wheel);
    ASSERT_EQ(m_Outlet.m_Events.size(), 1u);
    EXPECT_EQ(m_Outlet.m_Events[0].GetId(), kEventOnMouseWheel);
    EXPECT_EQ(Parameter(m_Outlet.m_Events[0], u"mouseScroll").AsLong(), -120);
}

TEST_F(MessageFilterTest, KeysCarryShiftControlCapsLockTheCharacterAndTheKeyCodeButNotAlt)
{
    CKeyboardMessage down(IInputMessage::kKeyDown, u'A', 65);
    down.SetModifier(IKeyboardMessage::kShift, true);
    down.SetModifier(IKeyboardMessage::kCapsLock, true);
    down.SetModifier(IKeyboardMessage::kAlt, true);
    // A key code of -1 must reach the event unchanged.
    CKeyboardMessage up(IInputMessage::kKeyUp, u'a', -1);
    up.SetModifier(IKeyboardMessage::kControl, true);
    CKeyboardMessage character(IInputMessage::kCharacter, u'x', 88);
    for (const CKeyboardMessage* message : {&down, &up, &character})
        EXPECT_FALSE(m_Filter.Filter(message));
    ASSERT_EQ(m_Outlet.m_Events.size(), 3u);

    const CEvent& first = m_Outlet.m_Events[0];
    EXPECT_EQ(first.GetId(), kEventOnKeyDown);
    EXPECT_TRUE(Parameter(first, u"shift").AsBool());
    EXPECT_TRUE(Parameter(first, u"capsLock").AsBool());
    EXPECT_FALSE(Parameter(first, u"ctrl").AsBool());
    // Asked of the event itself: the parameter must be absent, and the helper would give an empty
    // attribute that reads much like false.
    EXPECT_EQ(first.FindParameter(CString(u"alt")), nullptr);
    EXPECT_EQ(Parameter(first, u"keyChar").RefString(), CString(u"A"));
    EXPECT_EQ(Parameter(first, u"keyCode").AsLong(), 65);

    const CEvent& second = m_Outlet.m_Events[1];
    EXPECT_EQ(second.GetId(), kEventOnKeyUp);
    EXPECT_TRUE(Parameter(second, u"ctrl").AsBool());
    EXPECT_FALSE(Parameter(second, u"shift").AsBool());
    EXPECT_EQ(Parameter(second, u"keyCode").AsLong(), -1);
    EXPECT_EQ(m_Outlet.m_Events[2].GetId(), kEventOnChar);
}

TEST_F(MessageFilterTest, ANullMessageOrAMessageOfTheWrongKindRaises)
{
    // A null message has an error code of its own, different from that of a message whose code
    // does not fit its class.
    EXPECT_EQ(ThrownCode([&] { m_Filter.Filter(nullptr); }), 0x800438a4u);
    // The mismatch is between the code and the object: a key code in a mouse message, and a button
    // code in a keyboard message.
    CMouseMessage keyOnMouse(IInputMessage::kKeyDown, 0, 0);
    CKeyboardMessage clickOnKeys(IInputMessage::kLeftDown, u'a', 1);
    EXPECT_EQ(ThrownCode([&] { m_Filter.Filter(&keyOnMouse); }), 0x80004005u);
    EXPECT_EQ(ThrownCode([&] { m_Filter.Filter(&clickOnKeys); }), 0x80004005u);
    EXPECT_TRUE(m_Outlet.m_Events.empty());
}

}  // namespace

// The button state scripts read: down (or a double click) until its own up
// passes, each button apart; a reset forgets all.
TEST_F(MessageFilterTest, ButtonsStayDownFromTheirPressToTheirRelease)
{
    // Each row gives the state after its message, on top of all the rows before it. Left goes
    // down, then right by a double click; the move changes nothing; left up leaves right; middle
    // joins it; right up leaves middle alone.
    const struct {
        int32_t code;
        bool left, middle, right;
    } rows[] = {
        {IInputMessage::kLeftDown, true, false, false},  {IInputMessage::kRightDoubleClick, true, false, true},
        {IInputMessage::kMouseMove, true, false, true},  {IInputMessage::kLeftUp, false, false, true},
        {IInputMessage::kMiddleDown, false, true, true}, {IInputMessage::kRightUp, false, true, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.code);
        const CMouseMessage message(row.code, 0, 0);
        m_Filter.Filter(&message);
        // The buttons are numbered 0 for left, 1 for middle and 2 for right.
        EXPECT_EQ(m_Filter.IsButtonDown(0), row.left);
        EXPECT_EQ(m_Filter.IsButtonDown(1), row.middle);
        EXPECT_EQ(m_Filter.IsButtonDown(2), row.right);
    }
    // A number outside that range reads as not down and raises nothing.
    EXPECT_FALSE(m_Filter.IsButtonDown(3));
    // The last row leaves the middle button down, so a false answer afterwards can only come from
    // the reset.
    m_Filter.Reset();
    EXPECT_FALSE(m_Filter.IsButtonDown(1));
}
