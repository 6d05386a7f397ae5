/*
 * Checks the conversion between slide actions and their saved nodes in both directions. Reading
 * must turn malformed nodes into the canonical exception, and writing must honour the option that
 * trims a node. The round trip builds a node from a live action, reads it back, applies it to
 * another slide state and compares the two actions.
 */
#include "playback/aspects/ActionAspectCache.h"

#include <gtest/gtest.h>

#include "SlidesFixture.h"
#include "foundation/ThrownCode.h"
#include "playback/vasset/VAsset.h"
#include "playback/vasset/VAssetMediator.h"
#include "playback/vasset/VAssetNode.h"
#include "properties/commands/PropertyIdentifier.h"
#include "zmfile/cf/CFSnapshotContext.h"
#include "zmfile/cf/CanonicalException.h"

using namespace slidesfixture;

namespace {

// A valid action node: event source, command and target.
std::unique_ptr<CCFNode> ActionNode()
{
    auto node = std::make_unique<CCFNode>(kCFNodeSlideData);
    node->SetProperty(kAspectEventSource, List({CCFValueHolder(GroupInstance()), Text(u"onClick")}));
    node->SetProperty(kAspectPropertyId, CCFValueHolder(int32_t{12}));
    return node;
}

// Conditions nested depth deep below the action.
void Nest(CCFNode& action, int32_t depth)
{
    // Each new condition goes below the one before, so a depth of 3 makes one chain of three and
    // not three siblings.
    CCFNode* at = &action;
    for (int32_t i = 0; i < depth; ++i)
        at = &Condition(*at, true, -1);
}

TEST(ActionAspectCache, HostileActionNodesRaiseTheCanonicalError)
{
    struct Case {
        const char* what;
        // Each case damages one part of a fresh, valid node, so the exception can be put down to
        // that part.
        void (*spoil)(CCFNode&);
    };
    const Case cases[] = {
        {"empty object reference list", [](CCFNode& n) { n.SetProperty(kAspectObjectReference, List({})); }},
        {"empty event source list", [](CCFNode& n) { n.SetProperty(kAspectEventSource, List({})); }},
        {"no event source", [](CCFNode& n) { n.RemoveProperty(kAspectEventSource); }},
        {"event name no text",
         [](CCFNode& n) {
             n.SetProperty(kAspectEventSource, List({Text(u"this"), CCFValueHolder(int32_t{1})}));
         }},
        {"command no number", [](CCFNode& n) { n.SetProperty(kAspectPropertyId, Text(u"twelve")); }},
        {"conditions nested too deep", [](CCFNode& n) { Nest(n, kMaxConditionDepth + 1); }},
    };
    for (const Case& c : cases) {
        std::unique_ptr<CCFNode> node = ActionNode();
        c.spoil(*node);
        // The braces matter: as a statement, ActionAspectCache(*node); would declare a pointer
        // named node and construct nothing, so nothing could throw.
        EXPECT_THROW(ActionAspectCache{*node}, Zevro::CCanonicalException) << c.what;
    }
    std::unique_ptr<CCFNode> deepest = ActionNode();
    // The limit is inclusive: a chain of exactly kMaxConditionDepth loads, and one more level
    // throws.
    Nest(*deepest, kMaxConditionDepth);
    EXPECT_NO_THROW(ActionAspectCache{*deepest});
}

class ActionNodes : public ::testing::Test {
protected:
    ActionNodes()
    {
        presentation.Initialize(1, nullptr, nullptr, nullptr, nullptr, nullptr);
        LoadInto(presentation, *SlidesPresentationTree());
        group = presentation.GetAssetMediator().FindById(GroupInstance());
        // The fixture tree puts its only action on the group's second slide, hence slide 1 and
        // action 0.
        action = group->GetTreeNode()->GetSlide(1)->GetAction(0);
    }
    std::unique_ptr<CCFNode> Build(uint8_t option)
    {
        CCFSnapshotContext context(presentation.GetLibrary(), &presentation, option, 0);
        return BuildActionNode(*action, context, group);
    }

    CPresentation presentation;
    CVAsset* group = nullptr;
    CPropertyIdentifier* action = nullptr;
};

TEST_F(ActionNodes, TheOptionFlagDropsEnabledFlagsConditionsAndDisabledActions)
{
    std::unique_ptr<CCFNode> full = Build(0);
    EXPECT_TRUE(full->HasProperty(kAspectEnabled));
    // The tree gives the action one condition with another nested below it, so each of the two
    // levels has one child.
    EXPECT_EQ(full->GetChildCount(), 1);
    EXPECT_EQ(full->GetChild(0)->GetChildCount(), 1);

    std::unique_ptr<CCFNode> trimmed = Build(1);
    ASSERT_NE(trimmed, nullptr);
    EXPECT_FALSE(trimmed->HasProperty(kAspectEnabled));
    EXPECT_EQ(trimmed->GetChildCount(), 0);

    action->SetFlag(false);
    // A disabled action yields no node at all when trimmed, so callers must expect null. The full
    // form keeps it and stores the flag as false.
    EXPECT_EQ(Build(1), nullptr);
    ASSERT_NE(Build(0), nullptr);
    // Starts at 1 so that the 0 checked below can only come from the property read.
    uint8_t enabled = 1;
    Build(0)->GetPropertyRef(kAspectEnabled).GetBool(enabled);
    EXPECT_EQ(enabled, 0);
}

TEST_F(ActionNodes, ARestoredActionMatchesTheSavedOneAndEmptyTargetsMeanTheOwner)
{
    std::unique_ptr<CCFNode> node = Build(0);
    // With no object reference saved, ApplyTo aims the action at the asset that owns the slide
    // state, here the group.
    node->RemoveProperty(kAspectObjectReference);
    ActionAspectCache aspect(*node);
    // The first slide has no actions in the fixture tree, so the count of 1 is the restored action
    // alone.
    CVAssetSlideState& state = *group->GetTreeNode()->GetSlide(0);
    aspect.ApplyTo(state);
    ASSERT_EQ(state.GetActionCount(), 1);
    const CPropertyIdentifier& restored = *state.GetAction(0);
    EXPECT_EQ(restored.GetPropertyId(), action->GetPropertyId());
    EXPECT_TRUE(restored.GetSourceName() == action->GetSourceName());
    EXPECT_EQ(restored.GetTargetReference().GetGuid(), group->GetId());
    EXPECT_EQ(restored.GetConditionGroupCount(), 1);

    // Re-identification moves the source and the target.
    aspect.objectReference = CAttribute(GroupInstance());
    aspect.RemapIds({{CPresentation::GetRootAssetId(), CGUID(5, 5, 5, 5)}, {GroupInstance(), CGUID(6, 6, 6, 6)}});
    EXPECT_EQ(aspect.eventSource.GetAt(0).GetGuid(), CGUID(5, 5, 5, 5));
    EXPECT_EQ(aspect.objectReference.GetGuid(), CGUID(6, 6, 6, 6));
}

}  // namespace
