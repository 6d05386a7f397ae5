/*
 * Tests the buffer that holds a behaviour's functions and events, together with the descriptors
 * kept in it. A descriptor is built outside, copied in by AddFunction or AddEvent, and from then
 * on reached by key or by index as the buffer's own object. Keys are case-sensitive and need not
 * be unique; a search or removal takes the first match.
 */
#include "components/behavior/BehaviorBuffer.h"

#include <gtest/gtest.h>

#include "components/asset/ComponentErrors.h"
#include "foundation/ThrownCode.h"

namespace {

CBVSParam Param(const char16_t* name, int32_t value)
{
    CBVSParam parameter;
    parameter.SetName(CString(name));
    parameter.SetType(ELONG);
    parameter.SetValue(CAttribute(value));
    return parameter;
}

// Help text and category are fixed, so two descriptors built from the same names are equal until
// their parameters differ.
CBehaviorDescriptor Function(const char16_t* formalName, const char16_t* function)
{
    return CBehaviorDescriptor(CString(formalName), CString(u"help"), CString(function), CString(u"cat"));
}

TEST(BehaviorBuffer, StartsEmptyAsJavaScriptVersionTwo)
{
    const uint32_t live = g_ClassInfo_CBehaviorBuffer.GetLiveCount();
    {
        CBehaviorBuffer buffer;
        EXPECT_EQ(g_ClassInfo_CBehaviorBuffer.GetLiveCount(), live + 1);
        EXPECT_EQ(buffer.GetKind(), kBufferKindBehavior);
        EXPECT_EQ(buffer.GetScriptType(), CString(u"JavaScript"));
        int32_t version = 0;
        EXPECT_EQ(buffer.GetVersion(&version), 0);
        EXPECT_EQ(version, 2);
        EXPECT_EQ(buffer.GetFunctionCount(), 0);
        EXPECT_EQ(buffer.GetEventCount(), 0);
        // The version comes back through the pointer and the return value is only a status, yet a
        // null pointer raises and is not answered with a status.
        EXPECT_EQ(ThrownCode([&] { buffer.GetVersion(nullptr); }), kErrorBehaviorBuffer);
    }
    EXPECT_EQ(g_ClassInfo_CBehaviorBuffer.GetLiveCount(), live);
}

TEST(BehaviorBuffer, FindAndRemoveTakeTheFirstOfOneKeyExactly)
{
    CBehaviorBuffer buffer;
    // This pointer is compared again after two more additions, so a stored descriptor must keep
    // its address while the buffer grows.
    CBehaviorDescriptor* first = buffer.AddFunction(Function(u"Spin", u"spinA"));
    buffer.AddFunction(Function(u"Spin", u"spinB"));
    buffer.AddFunction(Function(u"Stop", u"stop"));

    EXPECT_EQ(buffer.FindFunction(CString(u"Spin")), first);
    EXPECT_EQ(buffer.FindFunction(CString(u"spin")), nullptr);
    EXPECT_FALSE(buffer.RemoveFunction(CString(u"SPIN")));

    // Only the first of the two equal keys goes. The rest keep their order and move down: spinB
    // from index 1 to 0, stop from 2 to 1.
    EXPECT_TRUE(buffer.RemoveFunction(CString(u"Spin")));
    ASSERT_EQ(buffer.GetFunctionCount(), 2);
    EXPECT_EQ(buffer.GetFunction(0)->GetFunction(), CString(u"spinB"));
    EXPECT_EQ(buffer.GetFunction(1)->GetFunction(), CString(u"stop"));

    // With two functions left, valid indexes are 0 and 1. One below, one past the end and one
    // further all give null and do not raise.
    for (int32_t index : {-1, 2, 3})
        EXPECT_EQ(buffer.GetFunction(index), nullptr) << index;

    buffer.AddEvent(CBehaviorEventDescriptor(CString(u"onHit"), CString(u"Hit"), CString(), CString()));
    EXPECT_NE(buffer.FindEvent(CString(u"onHit")), nullptr);
    EXPECT_EQ(buffer.FindEvent(CString(u"Hit")), nullptr);  // the formal name is no key
    EXPECT_EQ(buffer.GetEvent(1), nullptr);
    EXPECT_TRUE(buffer.RemoveEvent(CString(u"onHit")));
    EXPECT_FALSE(buffer.RemoveEvent(CString(u"onHit")));
}

TEST(BehaviorBuffer, AddedDescriptorsAreCopiesTheBufferOwns)
{
    CBehaviorBuffer buffer;
    CBehaviorDescriptor given = Function(u"Spin", u"spin");
    given.AddParam(Param(u"speed", 3));
    CBehaviorDescriptor* stored = buffer.AddFunction(given);
    // Both changes are made to the caller's descriptor after the addition. The stored one must
    // keep the function name spin and the value 3.
    given.AddParam(Param(u"speed", 9));
    given.SetFunction(CString(u"other"));
    EXPECT_EQ(stored->GetFunction(), CString(u"spin"));
    EXPECT_EQ(stored->FindByName(CString(u"speed"))->GetValueConst().GetLong(), 3);
}

TEST(BehaviorDescriptor, CopiesAreDeepAndEqualityFollowsTheKind)
{
    CBehaviorDescriptor function = Function(u"Spin", u"spin");
    function.AddParam(Param(u"speed", 3));
    CBehaviorDescriptor copy = function;
    EXPECT_EQ(copy, function);
    // Writing 7 into the copy's parameter must leave 3 in the original; a shallow copy would
    // change both.
    copy.GetAt(0).SetValue(CAttribute(7));
    EXPECT_EQ(function.GetAt(0).GetValueConst().GetLong(), 3);
    EXPECT_NE(copy, function);

    // Same texts, other argument lists: different functions.
    CBehaviorDescriptor bare = Function(u"Spin", u"spin");
    EXPECT_NE(bare, function);
    bare = function;
    EXPECT_EQ(bare, function);
    // Assigning an object to itself must not empty the parameter list before copying from it.
    bare = bare;
    EXPECT_EQ(bare.GetCount(), 1);

    // An IParamSink replaces a parameter of the same name.
    IParamSink& sink = bare;
    sink.AddParam(Param(u"speed", 5));
    EXPECT_EQ(bare.GetCount(), 1);
    EXPECT_EQ(bare.GetAt(0).GetValueConst().GetLong(), 5);

    const CBehaviorEventDescriptor a(CString(u"onHit"), CString(u"Hit"), CString(u"h"), CString(u"c"));
    const CBehaviorEventDescriptor b(CString(u"onHit"), CString(u"Hit"), CString(u"h"), CString(u"c"));
    EXPECT_EQ(a, b);
    // Differs from a only in the case of the formal name. Equality thus looks at the formal name,
    // exactly, although events are not found by it.
    const CBehaviorEventDescriptor c(CString(u"onHit"), CString(u"hit"), CString(u"h"), CString(u"c"));
    EXPECT_NE(a, c);
}

}  // namespace
