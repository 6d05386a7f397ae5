/*
 * Checks which type codes the host turns into a wrapped component, and that a behaviour made by
 * the host reports the owner it was given. Each object made is released through its own Destroy()
 * while the owner is still alive.
 */
#include "loading/InterpreterHost.h"

#include <gtest/gtest.h>

#include "components/ComponentDoubles.h"
#include "foundation/values/ComponentTypes.h"

namespace {

TEST(InterpreterHost, CreatesEachKindWithItsWrapperAndNothingForVideoOrUnknownCodes)
{
    CNullHost owner;
    IInterpreterHost host;
    struct Case {
        int32_t typeCode;
        bool made;
    };
    const Case cases[] = {{kTypeBehavior, true}, {kTypeScene, true},  {kTypeGroup, true},
                          {kTypeText, true},     {kTypeVideo, false}, {0x1234, false}};
    for (const Case& c : cases) {
        CPropertyAccessorBase* wrapper = host.CreateComponent(&owner, c.typeCode);
        // Null is the expected result for kTypeVideo and 0x1234, so the checks inside the if run
        // only when something was made.
        EXPECT_EQ(wrapper != nullptr, c.made) << std::hex << c.typeCode;
        if (wrapper) {
            EXPECT_NE(wrapper->GetComponent(), nullptr);
            wrapper->Destroy();
        }
    }
    IBehavior* behavior = host.CreateBehavior(&owner);
    ASSERT_NE(behavior, nullptr);
    EXPECT_EQ(behavior->GetPresentation(), &owner);
    behavior->Destroy();
}

}  // namespace
