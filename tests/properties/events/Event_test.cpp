/*
 * Tests CEvent as a value: an id, a target, a delivery flag and named parameters that each hold a
 * CAttribute. The free GetEvent and SetEvent functions are thin typed access to those parameters,
 * so a value stored by SetParameter can be read by a getter and the other way round. The tests
 * cover construction, copying, moving and assignment, then the getters' defaults and conversions,
 * and last the text form. Copies must be independent of their source, down to the sharing of
 * strings and vectors.
 */
#include "properties/events/Event.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "properties/events/BuiltInEvents.h"
#include "properties/events/EventParameters.h"
#include "properties/events/EventTargets.h"

namespace {

TEST(Event, DefaultEventIsEmpty)
{
    CEvent event;
    EXPECT_EQ(event.GetId(), 0);
    EXPECT_TRUE(event.GetTarget().IsNull());
    EXPECT_TRUE(event.GetParameters().empty());
    EXPECT_EQ(event.GetDeliveryFlag(), 0);
    EXPECT_TRUE(event.ToString().IsEmpty());
}

TEST(Event, EveryConstructorAndCopyIsCounted)
{
    // Counts are compared with this starting value because other events may be alive in the
    // process, for example in static storage.
    const uint32_t before = g_ClassInfo_CEvent.GetLiveCount();
    {
        CEvent a;
        CEvent b(CGUID(1, 2, 3, 4), 7);
        CEvent c(b);
        EXPECT_EQ(g_ClassInfo_CEvent.GetLiveCount(), before + 3);
        // Assignment creates no object, so the count stays. Move construction does create one, and
        // the moved-from c still counts until its scope ends, which gives before + 4.
        a = c;
        EXPECT_EQ(g_ClassInfo_CEvent.GetLiveCount(), before + 3);
        CEvent d(std::move(c));
        EXPECT_EQ(g_ClassInfo_CEvent.GetLiveCount(), before + 4);
        a = std::move(d);
        EXPECT_EQ(g_ClassInfo_CEvent.GetLiveCount(), before + 4);
    }
    EXPECT_EQ(g_ClassInfo_CEvent.GetLiveCount(), before);
}

TEST(Event, AMovedEventKeepsEverything)
{
    CEvent source(CGUID(1, 2, 3, 4), 20);
    source.SetDeliveryFlag(1);
    source.SetParameter(u"label", CAttribute(u"hello"));
    std::vector<CEvent> queue;
    queue.push_back(std::move(source));
    // Going from one element to 40 makes the vector allocate new storage, so the event is
    // transferred a second time, after the move into push_back. Target, flag and parameters must
    // survive both.
    queue.resize(40);  // grows by moving what it holds
    EXPECT_EQ(queue[0].GetId(), 20);
    EXPECT_EQ(queue[0].GetTarget(), CGUID(1, 2, 3, 4));
    EXPECT_EQ(queue[0].GetDeliveryFlag(), 1);
    CAttribute label;
    ASSERT_TRUE(queue[0].GetParameter(u"label", label));
    EXPECT_EQ(label.RefString(), CString(u"hello"));
}

TEST(Event, SettingANameAgainReplacesItsValueAndKind)
{
    CEvent event;
    event.SetParameter(u"positionX", CAttribute(int32_t{3}));
    // The second call gives the existing entry a new kind as well as a new value; an int is not
    // kept beside the text, nor is the text converted to an int.
    event.SetParameter(u"positionX", CAttribute(u"text"));
    ASSERT_EQ(event.GetParameters().size(), 1u);
    CAttribute value;
    ASSERT_TRUE(event.GetParameter(u"positionX", value));
    EXPECT_EQ(value.GetType(), ESTRING);
    EXPECT_EQ(value.RefString(), CString(u"text"));
}

TEST(Event, NamesAreCaseSensitive)
{
    CEvent event;
    event.SetParameter(u"PositionX", CAttribute(int32_t{5}));
    // "PositionX" and "positionX" are different names, so the getter finds nothing and gives its
    // default of -1 instead of 5. The setter then adds a second entry and leaves the first in
    // place.
    EXPECT_EQ(GetEventPositionX(event), -1);
    SetEventPositionX(event, 9);
    EXPECT_EQ(event.GetParameters().size(), 2u);
    EXPECT_EQ(GetEventPositionX(event), 9);
}

TEST(Event, GetParameterOfAnAbsentNameLeavesTheOutputAlone)
{
    CEvent event;
    event.SetParameter(u"a", CAttribute(int32_t{1}));
    // Preset to a vector, a kind the event doesn't contain, so a write on the failing path would
    // show up in the kind or the value.
    CAttribute out(CVector3(1, 2, 3));
    EXPECT_FALSE(event.GetParameter(u"b", out));
    ASSERT_EQ(out.GetType(), EVECTOR3);
    EXPECT_EQ(out.RefVector3(), CVector3(1, 2, 3));
}

TEST(Event, GettersOfAnEmptyEventGiveTheirDefaults)
{
    const CEvent event;
    // Positions default to -1, which keeps a missing position apart from a real coordinate of 0.
    // The other numeric getters here default to 0.
    EXPECT_EQ(GetEventPositionX(event), -1);
    EXPECT_EQ(GetEventPositionY(event), -1);
    EXPECT_EQ(GetEventMouseScroll(event), 0);
    EXPECT_EQ(GetEventKeyCode(event), 0);
    EXPECT_EQ(GetEventErrorCode(event), 0);
    EXPECT_EQ(GetEventProgress(event), 0);
    EXPECT_FALSE(GetEventShift(event));
    EXPECT_FALSE(GetEventCtrl(event));
    EXPECT_FALSE(GetEventCapsLock(event));
    EXPECT_TRUE(GetEventKeyChar(event).IsEmpty());
    EXPECT_TRUE(GetEventInternalCommand(event).IsEmpty());
    EXPECT_TRUE(GetEventInternalCommandParam(event).IsEmpty());
    EXPECT_TRUE(GetEventObject(event).IsNull());
    EXPECT_TRUE(GetEventTargetParameter(event).IsNull());
    EXPECT_EQ(GetEventPercentDone(event), 0.0f);
    EXPECT_EQ(GetEventDeltaTime(event), 0.0f);
}

// Values stored with a kind other than the setter's: numbers convert between
// long and float, nothing else is read.
TEST(Event, GettersReadOnlyUsableKinds)
{
    struct Case {
        const char16_t* name;
        CAttribute stored;
        std::function<bool(const CEvent&)> check;
    };
    // Floats are cut towards zero when read as long: 12.75 gives 12 and -2.5 gives -2, where
    // rounding down would give -3. Text is not parsed as a number or a GUID, a bool is not read as
    // a float, and the long 1 is not read as true.
    const Case cases[] = {
        {u"positionX", CAttribute(12.75f), [](const CEvent& e) { return GetEventPositionX(e) == 12; }},
        {u"positionY", CAttribute(-2.5f), [](const CEvent& e) { return GetEventPositionY(e) == -2; }},
        {u"keyCode", CAttribute(u"65"), [](const CEvent& e) { return GetEventKeyCode(e) == 0; }},
        {u"percentDone", CAttribute(int32_t{1}), [](const CEvent& e) { return GetEventPercentDone(e) == 1.0f; }},
        {u"deltaTime", CAttribute(true), [](const CEvent& e) { return GetEventDeltaTime(e) == 0.0f; }},
        {u"shift", CAttribute(int32_t{1}), [](const CEvent& e) { return !GetEventShift(e); }},
        {u"keyChar", CAttribute(int32_t{65}), [](const CEvent& e) { return GetEventKeyChar(e).IsEmpty(); }},
        {u"object", CAttribute(u"{00000001-0000-0000-0000-000000000000}"),
         [](const CEvent& e) { return GetEventObject(e).IsNull(); }},
    };
    for (const Case& c : cases) {
        // A fresh event for each case, so a getter can't be satisfied by a parameter left from an
        // earlier row.
        CEvent event;
        event.SetParameter(c.name, c.stored);
        EXPECT_TRUE(c.check(event)) << CString(c.name).ToUtf8();
    }
}

TEST(Event, CombinedSettersWriteEveryName)
{
    CEvent event;
    SetEventMouseParameters(event, CGUID(1, 0, 0, 0), 10, 20);
    SetEventInternalCommand(event, u"quit", u"now");
    EXPECT_EQ(GetEventObject(event), CGUID(1, 0, 0, 0));
    EXPECT_EQ(GetEventPositionX(event), 10);
    EXPECT_EQ(GetEventPositionY(event), 20);
    EXPECT_EQ(GetEventInternalCommand(event), CString(u"quit"));
    EXPECT_EQ(GetEventInternalCommandParam(event), CString(u"now"));
    // The mouse setter writes the object and both coordinates, the command setter writes the
    // command and its parameter: 3 + 2 = 5 names.
    EXPECT_EQ(event.GetParameters().size(), 5u);
    EXPECT_EQ(event.GetParameterMemorySize(), 200);
}

TEST(Event, CopiesShareNoValueOrTextWithTheSource)
{
    CEvent source(CGUID(1, 2, 3, 4), 20);
    source.SetDeliveryFlag(1);
    // The caller keeps its own handle to this vector, so a change made through it later reveals
    // who still shares it.
    CSharedVector3 vector = CSharedVector3::Make(1.0f, 2.0f, 3.0f);
    source.SetParameter(u"position", CAttribute(vector));
    source.SetParameter(u"label", CAttribute(u"hello"));

    CEvent copy(source);
    CEvent assigned;
    assigned = source;
    for (const CEvent* c : {&copy, &assigned}) {
        EXPECT_EQ(c->GetId(), 20);
        EXPECT_EQ(c->GetTarget(), CGUID(1, 2, 3, 4));
        EXPECT_EQ(c->GetDeliveryFlag(), 1);
        // Bound by reference so that the loop itself adds no share to the name or the text before
        // the counts are read.
        for (const auto& [name, value] : c->GetParameters()) {
            EXPECT_EQ(name.GetShareCount(), 1) << name.ToUtf8();
            if (value.GetType() == ESTRING) {
                EXPECT_EQ(value.RefString().GetShareCount(), 1);
            }
        }
    }

    // Both copies must still read 1, while the source, which was given the caller's handle, reads
    // 99.
    vector->x = 99.0f;
    CAttribute seen;
    ASSERT_TRUE(copy.GetParameter(u"position", seen));
    EXPECT_EQ(seen.RefSharedVector3()->x, 1.0f);
    ASSERT_TRUE(assigned.GetParameter(u"position", seen));
    EXPECT_EQ(seen.RefSharedVector3()->x, 1.0f);
    // The source itself still shares the caller's vector.
    ASSERT_TRUE(source.GetParameter(u"position", seen));
    EXPECT_EQ(seen.RefSharedVector3()->x, 99.0f);
}

TEST(Event, SelfAssignmentKeepsEverything)
{
    CEvent event(CGUID(1, 0, 0, 0), 3);
    SetEventKeyCode(event, 65);
    // Assigning through a reference avoids the compiler warning for a plain self-assignment. An
    // assignment that cleared its parameters before copying would lose the key code here.
    CEvent& alias = event;
    event = alias;
    EXPECT_EQ(event.GetId(), 3);
    EXPECT_EQ(GetEventKeyCode(event), 65);
}

TEST(Event, TextFormNamesTheBuiltInEventAndListsParametersInOrder)
{
    CEvent wheel(g_GlobalEventTarget, kEventOnMouseWheel);
    SetEventMouseScroll(wheel, 120);
    EXPECT_EQ(wheel.ToString(), CString(u"onMouseWheel mouseScroll=120 "));

    CEvent other(g_GlobalEventTarget, 99);
    other.SetParameter(u"b", CAttribute(true));
    other.SetParameter(u"\u00e9", CAttribute(u"\u00fc"));
    other.SetParameter(u"a", CAttribute(u"x"));
    // Each parameter is written as a space, name=value and another space, which gives two spaces
    // between neighbours. Parameters come out sorted by name, not in the order they were set, true
    // prints as 1, and id 99 has no built-in name, so the text starts with the first parameter's
    // space.
    EXPECT_EQ(other.ToString(), CString(u" a=x  b=1  \u00e9=\u00fc "));
}

}  // namespace
