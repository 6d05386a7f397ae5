/*
 * Checks how CAsset links components into a tree: which parents accept which children, in what
 * order siblings are kept, and which callbacks run when a subtree is attached, moved or detached.
 * The fixture starts from scene > layer > group, and being attached depends on the chain of
 * parents up to the scene. Two records are compared throughout: the global component journal holds
 * the attach and detach calls in order, and the log recorder holds the alerts. The last test
 * repeats the tree walks on a very deep chain.
 */
#include <functional>

#include <gtest/gtest.h>

#include "../ComponentDoubles.h"
#include "components/asset/Asset.h"
#include "components/asset/ComponentErrors.h"
#include "components/traversal/UpdateMessenger.h"
#include "foundation/ThrownCode.h"

namespace {

using Journal = std::vector<std::string>;

// The reason of the CZVExceptionClass the action raises, "none" without one.
std::string RaisedReason(const std::function<void()>& action)
{
    try {
        action();
    } catch (const CZVExceptionClass& e) {
        return e.GetReason();
    }
    // Only CZVExceptionClass is caught above; another exception leaves this function and fails the
    // test.
    return "none";
}

// Reads the children by index as a caller would, so the order of the names is the order of the
// list. A kind without a list counts 0 and gives an empty result.
std::vector<std::string> NamesOf(const CAsset& parent, uint32_t kind)
{
    std::vector<std::string> names;
    for (int32_t i = 0; i < parent.GetChildCount(kind); ++i)
        names.push_back(parent.GetChild(kind, i)->GetName().ToUtf8());
    return names;
}

class AssetChildrenTest : public ComponentTest {
protected:
    // scene > layer > group
    void SetUp() override
    {
        ComponentTest::SetUp();
        m_Scene = Make(kTypeScene, u"scene");
        m_Layer = Make(kTypeLayer, u"layer");
        m_Group = Make(kTypeGroup, u"group");
        m_Scene->AddChild(m_Layer);
        m_Layer->AddChild(m_Group);
        // The journal is global, and the attachments above may have written to it. Clearing it
        // here leaves each test with its own events only.
        g_ComponentJournal.clear();
    }

    CLogRecorder m_Log;
    CAsset* m_Scene = nullptr;
    CAsset* m_Layer = nullptr;
    CAsset* m_Group = nullptr;
};

TEST_F(AssetChildrenTest, AChildBelowAttachedParentsIsAttached)
{
    EXPECT_EQ(m_Group->GetParent(), m_Layer);
    EXPECT_EQ(m_Layer->GetChild(kTypeGroup, 0), m_Group);
    EXPECT_TRUE(m_Layer->IsAttached());
    EXPECT_TRUE(m_Group->IsAttached());
    // The question is about kinds, not the present state: the layer is already a child of the
    // scene and the answer is still true.
    EXPECT_TRUE(m_Scene->CanAttachChild(m_Layer));
    EXPECT_FALSE(m_Scene->CanAttachChild(m_Group));
    EXPECT_FALSE(m_Scene->CanAttachChild(nullptr));
    EXPECT_TRUE(m_Log.Entries().empty());

    // Adding null is ignored, whereas RemoveChild throws for null.
    m_Layer->AddChild(nullptr);
    EXPECT_EQ(m_Layer->GetChildKindCount(), 1);
}

TEST_F(AssetChildrenTest, RefusedAttachmentsLogAnAlertAndChangeNothing)
{
    // Builds group > inner > deeper, so that the cycle rows below can try a direct parent as well
    // as an ancestor two levels up.
    CAsset* inner = Make(kTypeGroup, u"inner");
    CAsset* deeper = Make(kTypeGroup, u"deeper");
    m_Group->AddChild(inner);
    inner->AddChild(deeper);
    const std::u16string notAttachable =
        u"\"COMPONENT: *** ATTACHABLE ALERT *** Child is not attachable to this type of parent ####\"";
    const std::u16string itself = u"\"COMPONENT: *** ATTACHABLE ALERT *** Cannot attach a child to itself ####\"";
    struct Row {
        const char* what;
        CAsset* parent;
        CAsset* child;
        uint32_t code;
        std::u16string alert;
        const char* reason;
    };
    // Groups may hold groups, so the kind rule would let the last three rows through; a separate
    // check on the parent's ancestors has to stop them. They share one code and one alert, and
    // only the reason tells the child itself from an ancestor.
    const Row rows[] = {
        {"group under scene", m_Scene, Make(kTypeGroup, u"loose"), kErrorNotAttachable, notAttachable,
         "child kind not allowed under this parent"},
        {"scene under group", m_Group, Make(kTypeScene, u"other"), kErrorNotAttachable, notAttachable,
         "child kind not allowed under this parent"},
        {"itself", m_Group, m_Group, kErrorAttachToItself, itself, "child attached to itself"},
        {"its own parent", deeper, inner, kErrorAttachToItself, itself, "child attached below itself"},
        {"an ancestor further up", deeper, m_Group, kErrorAttachToItself, itself, "child attached below itself"},
    };
    for (const Row& row : rows) {
        m_Log.Clear();
        g_ComponentJournal.clear();
        // Taken before the attempt, to show afterwards that the child kept its old parent, or
        // still has none, and that the parent gained no list.
        CAsset* oldParent = row.child->GetParent();
        const int32_t kinds = row.parent->GetChildKindCount();
        EXPECT_EQ(ThrownCode([&] { row.parent->AddChild(row.child); }), row.code) << row.what;
        EXPECT_EQ(RaisedReason([&] { row.parent->AddChild(row.child); }), row.reason) << row.what;
        // Two entries because the refused call is made twice above, once for its code and once for
        // its reason.
        ASSERT_EQ(m_Log.Entries().size(), 2u) << row.what;
        EXPECT_EQ(m_Log.Entries()[0].text, row.alert) << row.what;
        EXPECT_EQ(m_Log.Entries()[0].category, LOG_SCENE);
        EXPECT_EQ(m_Log.Entries()[0].level, 1);
        EXPECT_EQ(row.child->GetParent(), oldParent) << row.what;
        EXPECT_EQ(row.parent->GetChildKindCount(), kinds) << row.what;
        // An empty journal means the refusal comes before any callback, so a child is not detached
        // from its old parent and then left without a new one.
        EXPECT_TRUE(g_ComponentJournal.empty()) << row.what;
    }
    EXPECT_EQ(NamesOf(*m_Group, kTypeGroup), std::vector<std::string>{"inner"});

    // Constructed directly instead of through Make. Such a component refuses children with its own
    // error code, even though a group is allowed under a group.
    CTestNodeComponent uninitialised(kTypeGroup);
    EXPECT_EQ(ThrownCode([&] { uninitialised.AddChild(m_Group); }), kErrorComponent);
}

TEST_F(AssetChildrenTest, AMovedChildLeavesItsOldParentWithTheParentAlert)
{
    CAsset* other = Make(kTypeLayer, u"other");
    m_Scene->AddChild(other);
    m_Log.Clear();
    g_ComponentJournal.clear();

    other->AddChild(m_Group);
    ASSERT_EQ(m_Log.Entries().size(), 1u);
    EXPECT_EQ(m_Log.Entries()[0].text,
              CString::Formatted(u"COMPONENT: *** PARENT ALERT *** Child %ld had Parent %ld, now has parent %ld ####",
                                 m_Group->GetAssetId(), m_Layer->GetAssetId(), other->GetAssetId())
                  .ToU16String());
    // The move is a full detach followed by a full attach. Between the two the child has been told
    // it is unattached, so its callbacks must cope with that state.
    EXPECT_EQ(g_ComponentJournal,
              (Journal{"ondetach group layer", "attach group false", "onattach group other", "attach group true"}));
    EXPECT_EQ(m_Group->GetParent(), other);
    EXPECT_EQ(m_Layer->GetChildCount(kTypeGroup), 0);
    EXPECT_EQ(m_Layer->GetChildKindCount(), 1);  // the emptied kind stays

    // Attached again to the same parent: still once in its list.
    other->AddChild(m_Group);
    EXPECT_EQ(other->GetChildCount(kTypeGroup), 1);
}

TEST_F(AssetChildrenTest, ChildrenKeepPriorityOrderAndLookupsStayInRange)
{
    CAsset* group = Make(kTypeGroup, u"parent");
    const struct {
        const char16_t* name;
        int32_t priority;
    } children[] = {{u"a2", 2}, {u"b5", 5}, {u"c2", 2}, {u"d5", 5}, {u"e0", 0}, {u"f9", 9}};
    for (const auto& child : children) {
        CAsset* made = Make(kTypeGroup, child.name);
        made->SetPriority(child.priority);
        group->AddChild(made);
    }
    // Higher priorities come first, and equal ones keep the order in which they were added: b5
    // before d5, a2 before c2.
    EXPECT_EQ(NamesOf(*group, kTypeGroup), (std::vector<std::string>{"f9", "b5", "d5", "a2", "c2", "e0"}));

    // A priority change shows once the list is sorted again.
    group->GetChild(kTypeGroup, 5)->SetPriority(5);
    group->SortAllChildren();
    EXPECT_EQ(NamesOf(*group, kTypeGroup), (std::vector<std::string>{"f9", "b5", "d5", "e0", "a2", "c2"}));

    EXPECT_EQ(group->GetChild(kTypeGroup, -1), nullptr);
    EXPECT_EQ(group->GetChild(kTypeGroup, 6), nullptr);
    EXPECT_EQ(group->GetChild(kTypeModel, 0), nullptr);
    EXPECT_EQ(group->GetChildCount(kTypeModel), 0);
    group->SortChildren(kTypeModel);  // makes the kind's list
    EXPECT_EQ(group->GetChildKindCount(), 2);
    // The index rules differ from those of GetChild: a negative index gives the first kind, and
    // only an index past the end gives the empty answer, here 0.
    EXPECT_EQ(group->GetChildKind(-1), static_cast<uint32_t>(kTypeGroup));
    EXPECT_EQ(group->GetChildKind(1), static_cast<uint32_t>(kTypeModel));
    EXPECT_EQ(group->GetChildKind(2), 0u);
}

TEST_F(AssetChildrenTest, ImagesAndVideosShareOneListUnderAMaterial)
{
    CAsset* material = Make(kTypeMaterial, u"material");
    CAsset* image = Make(kTypeImage, u"image");
    CAsset* video = Make(kTypeVideo, u"video");
    video->SetPriority(1);
    material->AddChild(image);
    material->AddChild(video);
    EXPECT_EQ(material->GetChildKindCount(), 1);
    // Both types are sorted together in the one list, so the video with priority 1 comes before
    // the image added earlier.
    EXPECT_EQ(NamesOf(*material, kChildKindImage), (std::vector<std::string>{"video", "image"}));
    // Removal has to map the video to the shared list just as adding did, or it would not be found
    // there.
    material->RemoveChild(video);
    EXPECT_EQ(NamesOf(*material, kChildKindImage), std::vector<std::string>{"image"});
}

TEST_F(AssetChildrenTest, RemovingDetachesOnlyRealChildren)
{
    CAsset* other = Make(kTypeLayer, u"other");
    EXPECT_EQ(ThrownCode([&] { m_Layer->RemoveChild(nullptr); }), kErrorComponent);

    // A child without a parent is passed over silently, while a child of some other parent, as
    // below, raises an alert and stays where it is.
    other->RemoveChild(Make(kTypeGroup, u"loose"));  // no parent: nothing at all
    EXPECT_TRUE(m_Log.Entries().empty());
    other->RemoveChild(m_Group);
    ASSERT_EQ(m_Log.Entries().size(), 1u);
    EXPECT_EQ(m_Log.Entries()[0].text,
              CString::Formatted(u"\"COMPONENT: *** PARENT ALERT *** Child %ld is not a child of Parent %ld ####\"",
                                 m_Group->GetAssetId(), other->GetAssetId())
                  .ToU16String());
    EXPECT_EQ(m_Group->GetParent(), m_Layer);

    m_Layer->RemoveChild(m_Group);
    EXPECT_EQ(m_Group->GetParent(), nullptr);
    EXPECT_FALSE(m_Group->IsAttached());
    // Only the real removal is journalled; the two attempts through the other layer ran no
    // callbacks.
    EXPECT_EQ(g_ComponentJournal, (Journal{"ondetach group layer", "attach group false"}));
    // Detaching a component that has no parent, or null, must simply return.
    CAsset::DetachFromParent(m_Group);
    CAsset::DetachFromParent(nullptr);
}

TEST_F(AssetChildrenTest, AttachingAParentTakesItsWholeSubtreeAlong)
{
    CAsset* layer = Make(kTypeLayer, u"layer2");
    CAsset* group = Make(kTypeGroup, u"g");
    CAsset* model = Make(kTypeModel, u"m");
    CAsset* light = Make(kTypeLight, u"l");
    layer->AddChild(group);
    group->AddChild(light);
    group->AddChild(model);
    // Having a parent is not enough: the chain above the model ends at a layer that is not yet
    // under the scene.
    EXPECT_FALSE(model->IsAttached());
    g_ComponentJournal.clear();

    // Only the layer gets a new parent, so it alone gets "onattach"; the components below it are
    // just told that they are attached. The model comes before the light although it was added
    // later, because its kind is lower.
    m_Scene->AddChild(layer);
    // Parents before children, kinds in ascending order.
    EXPECT_EQ(g_ComponentJournal, (Journal{"onattach layer2 scene", "attach layer2 true", "attach g true",
                                           "attach m true", "attach l true"}));
}

TEST_F(AssetChildrenTest, RemoveAllChildrenEmptiesEachSubtreeBeforeTheNextSibling)
{
    CAsset* model = Make(kTypeModel, u"model");
    CAsset* light = Make(kTypeLight, u"light");
    CAsset* inner = Make(kTypeGroup, u"inner");
    m_Layer->AddChild(model);
    m_Layer->AddChild(light);
    m_Group->AddChild(inner);
    g_ComponentJournal.clear();

    // Detaching the group already marks inner as unattached, so when the walk then removes inner
    // from the group, only "ondetach" follows and "attach inner false" is not repeated.
    m_Layer->RemoveAllChildren(true);
    // Last kind first (light 0x40 after group 4 and model 8), last child first; the
    // group's subtree is detached with it.
    EXPECT_EQ(g_ComponentJournal,
              (Journal{"ondetach light layer", "attach light false", "ondetach model layer", "attach model false",
                       "ondetach group layer", "attach group false", "attach inner false", "ondetach inner group"}));
    EXPECT_EQ(m_Layer->GetChildKindCount(), 3);
    EXPECT_EQ(inner->GetParent(), nullptr);

    m_Layer->AddChild(m_Group);
    m_Group->AddChild(inner);
    // With false only the direct children are detached, and the group keeps its own child.
    m_Layer->RemoveAllChildren(false);
    EXPECT_EQ(inner->GetParent(), m_Group);
}

// A chain far deeper than any presentation, as a hostile file could build:
// every walk over it works from a list, not the stack.
TEST_F(AssetChildrenTest, EveryWalkSurvivesAChainOfAHundredThousandGroups)
{
    constexpr int kDepth = 100000;
    CAsset* top = Make(kTypeGroup, u"top");
    CAsset* bottom = top;
    // Starts at 1 because top is the first of the kDepth groups.
    for (int i = 1; i < kDepth; ++i) {
        CAsset* next = Make(kTypeGroup, u"g");
        bottom->AddChild(next);
        bottom = next;
    }
    m_Layer->AddChild(top);
    EXPECT_TRUE(bottom->IsAttached());
    // The ancestor check has to climb the whole chain from bottom before it meets top.
    EXPECT_EQ(ThrownCode([&] { bottom->AddChild(top); }), kErrorAttachToItself);

    CUpdateMessenger messenger;
    CFrameStatistics statistics;
    messenger.SetFrameStatistics(&statistics);
    m_Scene->Traverse(&messenger);
    // The chain plus the fixture's scene, layer and group.
    EXPECT_EQ(statistics.VisitedComponents, kDepth + 3);
    // The stack does not keep an entry for each level once the walk is over.
    EXPECT_EQ(messenger.GetPickStack().GetCount(), 1);

    top->SetFrozen(true);
    EXPECT_TRUE(bottom->IsFrozen());

    CAsset* copy = Own(top->Clone(true));
    // Three fixture components, the chain and its copy: 3 + 100000 + 100000.
    EXPECT_EQ(m_Factory.made, 2 * kDepth + 3);
    // Each copied group is handed to Own separately. Following the first child reaches them all,
    // since every level has just one.
    for (CAsset* below = copy->GetChild(kTypeGroup, 0); below; below = below->GetChild(kTypeGroup, 0))
        Own(below);

    m_Layer->RemoveAllChildren(true);
    EXPECT_FALSE(bottom->IsAttached());
    EXPECT_EQ(bottom->GetParent(), nullptr);
    // The clone is a tree of its own, so taking the original apart leaves its links in place.
    EXPECT_EQ(copy->GetChildCount(kTypeGroup), 1);
}

}  // namespace
