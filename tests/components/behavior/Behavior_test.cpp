/*
 * Tests behaviours as holders of a script buffer that several of them can share. Assign and
 * ShareBufferFrom make two behaviours use one buffer, SwapBuffer exchanges buffers, and the copy
 * constructor gives the copy a new one of its own. Functions, script text and version are read
 * through the buffer, so with a shared one a change made through either behaviour shows in both.
 */
#include "components/behavior/Behavior.h"

#include <memory>

#include <gtest/gtest.h>

#include "../ComponentDoubles.h"
#include "components/node/Scene.h"
#include "foundation/ThrownCode.h"

namespace {

CBehaviorDescriptor Function(const char16_t* formalName, const char16_t* function)
{
    return CBehaviorDescriptor(CString(formalName), CString(), CString(function), CString());
}

CBVSParam Param(const char16_t* name, const char16_t* formalName, int32_t value)
{
    CBVSParam parameter;
    parameter.SetName(CString(name));
    parameter.SetFormalName(CString(formalName));
    parameter.SetType(ELONG);
    parameter.SetValue(CAttribute(value));
    return parameter;
}

class BehaviorTest : public ::testing::Test {
protected:
    // Initialises the behaviour on the fixture's host, which outlives the behaviours because they
    // are locals of the tests.
    std::unique_ptr<CBehavior> Make()
    {
        auto behavior = std::make_unique<CBehavior>();
        behavior->Initialize(&m_Host);
        return behavior;
    }

    CNullHost m_Host;
};

TEST_F(BehaviorTest, ANewBehaviourHasAVersionOneJavaScriptBuffer)
{
    const uint32_t live = g_ClassInfo_CBehavior.GetLiveCount();
    auto behavior = Make();
    EXPECT_EQ(g_ClassInfo_CBehavior.GetLiveCount(), live + 1);
    EXPECT_TRUE(behavior->HasSharedBuffer());
    ASSERT_NE(behavior->GetSharedBuffer(), nullptr);
    EXPECT_EQ(behavior->GetSharedBuffer()->GetKind(), kBufferKindBehavior);
    // A buffer made on its own starts at version 2; the one a behaviour makes for itself reports
    // 1.
    EXPECT_EQ(behavior->GetVersion(), 1);
    EXPECT_EQ(behavior->GetScriptType(), CString(u"JavaScript"));
    EXPECT_EQ(behavior->GetFunctionCount(), 0);

    behavior->SetName(CString(u"Spinner"));
    EXPECT_EQ(behavior->GetName(), CString(u"Spinner"));
    // The name is passed on to the buffer too, so both places must agree.
    EXPECT_EQ(behavior->GetBuffer()->GetBehaviorName(), CString(u"Spinner"));
    behavior.reset();
    EXPECT_EQ(g_ClassInfo_CBehavior.GetLiveCount(), live);
}

TEST_F(BehaviorTest, AssignSharesTheBufferAndMergesParameterDescriptors)
{
    auto source = Make();
    auto target = Make();
    // Same key as in the source but with an empty formal name and another value, so the check
    // after Assign can tell whose descriptor was kept.
    source->AddParameter(Param(u"speed", u"Speed", 9));
    target->AddParameter(Param(u"speed", u"", 1));
    source->SetScriptText(CString(u"function spin() {}"));

    target->Assign(source.get());
    EXPECT_EQ(target->GetSharedBuffer(), source->GetSharedBuffer());
    // Added through one behaviour and found through the other, which only works when both hold the
    // same buffer.
    target->AddFunction(Function(u"Spin", u"spin"));
    EXPECT_NE(source->FindFunction(CString(u"Spin")), nullptr);
    EXPECT_EQ(target->GetScriptText(), CString(u"function spin() {}"));
    // The common copy brought the other's parameters along; the descriptor
    // merge then keeps their own descriptors.
    ASSERT_NE(target->FindParameter(CString(u"speed")), nullptr);
    EXPECT_EQ(target->FindParameter(CString(u"speed"))->GetFormalName(), CString(u"Speed"));

    // The last holder deletes the shared buffer.
    const uint32_t buffers = g_ClassInfo_CBehaviorBuffer.GetLiveCount();
    source.reset();
    EXPECT_EQ(g_ClassInfo_CBehaviorBuffer.GetLiveCount(), buffers);
    target.reset();
    EXPECT_EQ(g_ClassInfo_CBehaviorBuffer.GetLiveCount(), buffers - 1);
}

TEST_F(BehaviorTest, OtherKindsAndNullChangeNothing)
{
    auto behavior = Make();
    behavior->AddFunction(Function(u"Spin", u"spin"));
    CSharedBuffer* buffer = behavior->GetSharedBuffer();
    // A scene is a component but has no script buffer to give. Neither Assign nor ShareBufferFrom
    // may then touch the buffer, and the behaviour must not take over the scene's type code.
    CScene scene;
    scene.Initialize(&m_Host);
    behavior->Assign(&scene);
    behavior->ShareBufferFrom(&scene, CGUID());
    behavior->ShareBufferFrom(nullptr, CGUID());
    EXPECT_EQ(behavior->GetSharedBuffer(), buffer);
    EXPECT_EQ(behavior->GetFunctionCount(), 1);
    EXPECT_EQ(behavior->GetTypeCode(), kTypeBehavior);
    // Null raises here, whereas ShareBufferFrom ignored it above.
    EXPECT_EQ(ThrownCode([&] { behavior->Assign(nullptr); }), kErrorComponent);
}

TEST_F(BehaviorTest, ACopyHasItsOwnEmptyBuffer)
{
    auto original = Make();
    original->AddFunction(Function(u"Spin", u"spin"));
    original->SetScriptText(CString(u"x"));
    // Unlike Assign, copying neither shares the buffer nor carries over functions or script text:
    // the copy starts with a new buffer at version 1.
    CBehavior copy(*original);
    EXPECT_NE(copy.GetSharedBuffer(), original->GetSharedBuffer());
    EXPECT_EQ(copy.GetFunctionCount(), 0);
    EXPECT_EQ(copy.GetScriptText(), CString());
    EXPECT_EQ(copy.GetVersion(), 1);
    copy.AddFunction(Function(u"Stop", u"stop"));
    EXPECT_EQ(original->GetFunctionCount(), 1);
}

TEST_F(BehaviorTest, ShareAndSwapExchangeBuffers)
{
    auto a = Make();
    auto b = Make();
    CSharedBuffer* first = a->GetSharedBuffer();
    CSharedBuffer* second = b->GetSharedBuffer();
    // The buffers change hands as they are, with no contents copied, so the old pointers simply
    // turn up on the other side.
    a->SwapBuffer(*b);
    EXPECT_EQ(a->GetSharedBuffer(), second);
    EXPECT_EQ(b->GetSharedBuffer(), first);
    // a now holds second, so b ends up sharing it and gives up first. With that, first has lost
    // its last holder and must not be followed any more.
    b->ShareBufferFrom(a.get(), CGUID());
    EXPECT_EQ(b->GetSharedBuffer(), second);
    // The id is that of the buffer taken over, even though an empty one was passed in.
    EXPECT_EQ(b->GetBufferUniqueId(), *second->GetUniqueID());
}

}  // namespace
