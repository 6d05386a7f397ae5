/*
 * Checks how a behavior asset passes numbered commands to a script. The fixture gives the asset a
 * component with two functions. A command number picks one of them, and the asset calls the bound
 * handler with that function's name and hands back its answer. The recording handler keeps each
 * call so that the tests can compare what was passed. Without a handler or a matching function,
 * the command returns false and nothing is called.
 */
#include "playback/vasset/BehaviorVAsset.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../PlaybackDoubles.h"
#include "components/behavior/Behavior.h"
#include "foundation/values/ComponentTypes.h"
#include "playback/actions/AssetAction.h"
#include "playback/actions/AssetActionFactory.h"
#include "playback/presentation/PresentationData.h"
#include "playback/presentation/ScriptFunctionHandler.h"

namespace {

// Notes each call and answers what it is told to.
class CRecordingScriptHandler : public IScriptFunctionHandler {
public:
    bool CallHandler(const CString& function, const CAttribute* arguments, int32_t count, bool* cancel) override
    {
        // Arguments and cancel are kept as bare pointers, so a recorded call may be looked into
        // only while the caller's arguments live.
        m_Calls.push_back({function, arguments, count, cancel});
        return m_Answer;
    }

    struct Call {
        CString function;
        const CAttribute* arguments;
        int32_t count;
        bool* cancel;
    };
    std::vector<Call> m_Calls;
    bool m_Answer = true;
};

class BehaviorVAssetTest : public ::testing::Test {
protected:
    BehaviorVAssetTest() : m_Asset(CMemento::Create(kTypeBehavior), m_Presentation.GetActivationHost())
    {
        auto* behavior = new CBehavior();
        behavior->Initialize(m_Presentation.GetActivationHost());
        behavior->AddFunction(CBehaviorDescriptor(CString(u"Spin"), CString(), CString(u"doSpin"), CString()));
        behavior->AddFunction(CBehaviorDescriptor(CString(u"Stop"), CString(), CString(u"doStop"), CString()));
        behavior->SetScriptText(CString(u"function doSpin() {}"));
        m_Asset.SetRealAssetComponent(behavior, false);
    }

    bool Run(int32_t command, std::vector<CAttribute>& arguments)
    {
        return m_Asset.ExecuteCommand(command, arguments.data(), static_cast<int32_t>(arguments.size()), 0, nullptr);
    }

    // Declared before the asset, whose construction takes the activation host from it.
    CTestPresentation m_Presentation;
    CBehaviorVAsset m_Asset;
    CRecordingScriptHandler m_Handler;
};

TEST_F(BehaviorVAssetTest, FunctionNumbersCallTheScriptByFunctionName)
{
    m_Asset.SetScriptHandler(&m_Handler);
    std::vector<CAttribute> arguments{CAttribute(1), CAttribute(u"two")};
    EXPECT_TRUE(Run(kCommandBehaviorFunctionFirst, arguments));
    m_Handler.m_Answer = false;
    // The second number reaches the second function added, and the handler's false comes back as
    // the command's result.
    EXPECT_FALSE(Run(kCommandBehaviorFunctionFirst + 1, arguments));
    ASSERT_EQ(m_Handler.m_Calls.size(), 2u);
    EXPECT_EQ(m_Handler.m_Calls[0].function, CString(u"doSpin"));
    // The address is the same, so the arguments are passed on without a copy.
    EXPECT_EQ(m_Handler.m_Calls[0].arguments, arguments.data());
    EXPECT_EQ(m_Handler.m_Calls[0].count, 2);
    EXPECT_EQ(m_Handler.m_Calls[0].cancel, nullptr);
    EXPECT_EQ(m_Handler.m_Calls[1].function, CString(u"doStop"));
}

TEST_F(BehaviorVAssetTest, NoFunctionOrNoHandlerCallsNothing)
{
    std::vector<CAttribute> none;
    EXPECT_FALSE(Run(kCommandBehaviorFunctionFirst, none));  // not bound yet
    m_Asset.SetScriptHandler(&m_Handler);
    // The component has functions 0 and 1, so offset 2 is the first past the end.
    for (int32_t command : {kCommandBehaviorFunctionFirst + 2, kCommandBehaviorFunctionFirst + 1000})
        EXPECT_FALSE(Run(command, none)) << command;
    EXPECT_TRUE(m_Handler.m_Calls.empty());
}

TEST_F(BehaviorVAssetTest, ForwardsToItsComponentAndTheFactoryMakesIt)
{
    EXPECT_EQ(m_Asset.GetScriptText(), CString(u"function doSpin() {}"));
    EXPECT_FALSE(m_Asset.HasMouseListeners());

    std::unique_ptr<CVAsset> made(GetAssetActionFactory().Create(kTypeBehavior, CMemento::Create(kTypeBehavior),
                                                                 m_Presentation.GetActivationHost()));
    // The new asset is held as a plain CVAsset, and the cast gives null if the factory made
    // another class.
    EXPECT_NE(dynamic_cast<CBehaviorVAsset*>(made.get()), nullptr);
}

}  // namespace
