/*
 * Checks that a wrapper passes parameters, actions, events and script settings to the behavior it
 * points at and reads them back. Data crosses in records that hold a pointer and a capacity for
 * each text: on the way in the texts are read, on the way out they are written into the caller's
 * buffers. Results are inspected through the wrapper or on the behavior itself.
 */
#include "components/wrappers/BehaviorInterface.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "../ComponentDoubles.h"
#include "components/behavior/Behavior.h"
#include "foundation/ThrownCode.h"

namespace {

// A record with buffers of its own.
struct OwnedParamRecord {
    // The record points into the four vectors, so a plain copy of this struct would carry pointers
    // to the original's buffers. The vectors start out zeroed.
    OwnedParamRecord(int32_t capacity = 64) : name(capacity), formalName(capacity), help(capacity), value(capacity)
    {
        record.name = {name.data(), capacity};
        record.formalName = {formalName.data(), capacity};
        record.help = {help.data(), capacity};
        record.value = {value.data(), capacity};
    }
    std::vector<char16_t> name, formalName, help, value;
    ParamRecord record;
};

// For input only: the texts are string literals, and a call that writes into the record's buffers
// would have undefined behaviour.
ParamRecord Describe(const char16_t* name, const char16_t* value)
{
    ParamRecord record;
    record.type = ELONG;
    record.name = {const_cast<char16_t*>(name), 64};
    record.value = {const_cast<char16_t*>(value), 64};
    record.formalName = {const_cast<char16_t*>(u"Formal"), 64};
    record.publishLevel = 3;
    record.maximum = 10;
    record.animatable = 1;
    return record;
}

class BehaviorInterfaceTest : public ::testing::Test {
protected:
    BehaviorInterfaceTest() { m_Behavior.Initialize(&m_Host); }

    // Members are built in this order and destroyed in reverse, so the host outlives the behavior
    // and the behavior outlives the wrapper.
    CNullHost m_Host;
    CBehavior m_Behavior;
    IBehavior m_Wrapper{&m_Behavior};
};

TEST_F(BehaviorInterfaceTest, ParametersGoInAndComeBackThroughRecords)
{
    m_Wrapper.AddParam(Describe(u"speed", u"4"));
    m_Wrapper.AddParam(Describe(u"speed", u"7"));  // replaces
    m_Wrapper.AddParam(Describe(u"size", u"2"));
    // The second speed takes the place of the first at index 0, so two parameters remain and the
    // value read there is 7.
    ASSERT_EQ(m_Wrapper.GetParamCount(), 2);

    OwnedParamRecord out;
    m_Wrapper.GetParam(0, out.record);
    EXPECT_EQ(std::u16string(out.name.data()), u"speed");
    EXPECT_EQ(std::u16string(out.formalName.data()), u"Formal");
    EXPECT_EQ(std::u16string(out.value.data()), u"7");
    EXPECT_EQ(out.record.type, ELONG);
    EXPECT_EQ(out.record.publishLevel, 3);
    EXPECT_EQ(out.record.maximum, 10.0f);
    EXPECT_EQ(out.record.animatable, 1);

    // Index 2 equals the count and throws, whereas GetAction() and GetEvent() answer an index past
    // the end with false.
    EXPECT_EQ(ThrownCode([&] { m_Wrapper.GetParam(2, out.record); }), kErrorGeneric);
    m_Wrapper.ClearParams();
    EXPECT_EQ(m_Wrapper.GetParamCount(), 0);
}

TEST_F(BehaviorInterfaceTest, FunctionsEventsAndTheirParametersReachTheBuffer)
{
    char16_t formal[] = u"Spin";
    char16_t function[] = u"doSpin";
    // Each capacity counts the terminator: 4 + 1 for Spin, 6 + 1 for doSpin.
    BehaviorActionInfo action{{formal, 5}, {function, 7}, {}, {}};
    m_Wrapper.AddAction(action);
    EXPECT_EQ(m_Wrapper.GetActionCount(), 1);
    EXPECT_EQ(m_Behavior.FindFunction(CString(u"Spin"))->GetFunction(), CString(u"doSpin"));

    m_Wrapper.AddActionParam(u"Spin", Describe(u"turns", u"3"));
    EXPECT_EQ(m_Wrapper.GetActionParamCount(u"Spin"), 1);
    OwnedParamRecord param;
    m_Wrapper.GetActionParam(u"Spin", 0, param.record);
    EXPECT_EQ(std::u16string(param.value.data()), u"3");
    // Actions are found by their formal name, and the case must match.
    EXPECT_EQ(ThrownCode([&] { m_Wrapper.GetActionParamCount(u"spin"); }), kErrorGeneric);

    // A record of capacity 4 takes "abc" from a longer text.
    char16_t cut[4];
    char16_t other[16];
    BehaviorActionInfo small{{cut, 4}, {other, 16}, {}, {}};
    m_Wrapper.AddAction(BehaviorActionInfo{{const_cast<char16_t*>(u"abcdef"), 7}, {}, {}, {}});
    ASSERT_TRUE(m_Wrapper.GetAction(1, small));
    EXPECT_EQ(std::u16string(cut), u"abc");
    EXPECT_FALSE(m_Wrapper.GetAction(2, small));

    char16_t eventName[] = u"onHit";
    m_Wrapper.AddEvent(BehaviorEventInfo{{eventName, 6}, {}, {}, {}});
    EXPECT_EQ(m_Wrapper.GetEventCount(), 1);
    char16_t name[8];
    BehaviorEventInfo read{{name, 8}, {}, {}, {}};
    ASSERT_TRUE(m_Wrapper.GetEvent(0, read));
    EXPECT_EQ(std::u16string(name), u"onHit");
    EXPECT_FALSE(m_Wrapper.GetEvent(1, read));
}

TEST_F(BehaviorInterfaceTest, ScriptTypeAndVersionForwardAndTheWrapperOwnsNothing)
{
    m_Wrapper.SetScriptText(u"function f() {}");
    m_Wrapper.SetScriptType(u"Other");
    m_Wrapper.SetVersion(5);
    EXPECT_EQ(m_Behavior.GetScriptText(), CString(u"function f() {}"));
    EXPECT_EQ(m_Wrapper.GetScriptType(), CString(u"Other"));
    EXPECT_EQ(m_Wrapper.GetVersion(), 5);

    // The count is compared across a wrapper's whole life, so it would show a behavior created by
    // the constructor as well as one destroyed with the wrapper.
    const uint32_t live = g_ClassInfo_CBehavior.GetLiveCount();
    {
        IBehavior temporary(&m_Behavior);
    }
    EXPECT_EQ(g_ClassInfo_CBehavior.GetLiveCount(), live);
}

}  // namespace

namespace {

TEST_F(BehaviorInterfaceTest, AParameterWithAnEmptyValueTextReadsBackEmpty)
{
    m_Wrapper.AddParam(Describe(u"target", u""));
    OwnedParamRecord out;
    m_Wrapper.GetParam(0, out.record);
    EXPECT_EQ(std::u16string(out.value.data()), u"");
    // The buffers start out zeroed, so it is the name that shows the record was filled.
    EXPECT_EQ(std::u16string(out.name.data()), u"target");
}

}  // namespace
