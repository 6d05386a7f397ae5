/*
 * Checks how a component tree is copied: deep and shallow Clone, a Clone that fails midway, and
 * Assign onto an existing component. The fixture builds a tree of six components, and Shape
 * flattens a tree to one string, so structure and order are compared in a single assertion. A
 * clone is handed to OwnTree or Own, because nothing else in the test would keep it. The factory's
 * counter shows how many copies were made and also sets the point at which one fails.
 */
#include <gtest/gtest.h>

#include "../ComponentDoubles.h"
#include "components/asset/Asset.h"
#include "components/asset/ComponentErrors.h"
#include "foundation/ThrownCode.h"
#include "properties/ids/PropertyTable.h"

namespace {

// Kind, name and the same for every child, kinds ascending.
std::string Shape(const CAsset& component)
{
    std::string shape = component.GetTypeName().ToUtf8() + ":" + component.GetName().ToUtf8();
    std::string children;
    for (const auto& [kind, list] : component.GetChildMap())
        for (const CAsset* child : list)
            children += (children.empty() ? "" : ",") + Shape(*child);
    return children.empty() ? shape : shape + "(" + children + ")";
}

class AssetCloneTest : public ComponentTest {
protected:
    // group > (light, model > material, inner group > model2)
    void SetUp() override
    {
        ComponentTest::SetUp();
        m_Group = Make(kTypeGroup, u"group");
        CAsset* inner = Make(kTypeGroup, u"inner");
        CAsset* model = Make(kTypeModel, u"model");
        m_Group->AddChild(Make(kTypeLight, u"light"));
        m_Group->AddChild(model);
        m_Group->AddChild(inner);
        model->AddChild(Make(kTypeMaterial, u"material"));
        inner->AddChild(Make(kTypeModel, u"model2"));
        m_Group->SetPriority(3);
        m_Group->SetBaseURL(CString(u"file:///base/"));
    }

    // Takes every component of the copy's tree into the test's keeping.
    CAsset* OwnTree(CAsset* copy)
    {
        // A work list instead of recursion: a component taken from it is owned first, then its
        // children are added, so the walk ends once the deepest ones have been handled.
        std::vector<CAsset*> pending{copy};
        while (!pending.empty()) {
            CAsset* component = pending.back();
            pending.pop_back();
            Own(component);
            for (const auto& [kind, list] : component->GetChildMap())
                pending.insert(pending.end(), list.begin(), list.end());
        }
        return copy;
    }

    // Root of the tree. The fixture owns the components that Make returns, so this is a plain
    // pointer.
    CAsset* m_Group = nullptr;
};

TEST_F(AssetCloneTest, ADeepCloneCopiesEveryChildInOrderAShallowOneNone)
{
    // Taken as a base value because the count may already be above zero after SetUp; only the
    // difference belongs to the clone.
    const int32_t madeBefore = m_Factory.made;
    CAsset* copy = OwnTree(m_Group->Clone(true));
    EXPECT_EQ(Shape(*copy), Shape(*m_Group));
    // The children were added as light, model, inner, yet inner comes first: the child map goes by
    // kind, not by the order of adding.
    EXPECT_EQ(Shape(*copy), "Group:group(Group:inner(Model:model2),Model:model(Material:material),Light:light)");
    EXPECT_EQ(m_Factory.made - madeBefore, 6);
    EXPECT_EQ(copy->GetParent(), nullptr);
    EXPECT_EQ(copy->GetPresentation(), &m_Host);
    EXPECT_EQ(copy->GetPriority(), 3);
    // SetUp gave the source a base URL and a priority; the priority of 3 is carried over, the URL
    // is not.
    EXPECT_TRUE(copy->GetBaseURL().IsEmpty());
    EXPECT_NE(copy->GetAssetId(), m_Group->GetAssetId());
    const CAsset* model = m_Group->GetChild(kTypeModel, 0);
    const CAsset* modelCopy = copy->GetChild(kTypeModel, 0);
    EXPECT_NE(modelCopy, model);
    EXPECT_NE(modelCopy->GetAssetId(), model->GetAssetId());
    EXPECT_EQ(modelCopy->GetParent(), copy);

    // The copy's properties are its own.
    copy->SetName(CString(u"renamed"));
    EXPECT_EQ(m_Group->GetName(), CString(u"group"));

    // Own is enough here, since a shallow copy has no children to take along.
    CAsset* shallow = Own(m_Group->Clone(false));
    EXPECT_EQ(Shape(*shallow), "Group:group");
    EXPECT_EQ(shallow->GetChildKindCount(), 0);
}

TEST_F(AssetCloneTest, AFailedCloneLeavesNothingBehind)
{
    // The two test doubles count their live objects separately, so only the sum covers the whole
    // tree.
    const int liveBefore = CTestNodeComponent::s_Live + CTestComponent::s_Live;
    const std::string shape = Shape(*m_Group);
    m_Factory.failAfter = m_Factory.made + 4;  // the fifth of six copies fails
    EXPECT_EQ(ThrownCode([&] { m_Group->Clone(true); }), kErrorComponent);
    // Four copies were made before the failure; the live count below shows that they are gone
    // again.
    EXPECT_EQ(m_Factory.made, m_Factory.failAfter);
    EXPECT_EQ(CTestNodeComponent::s_Live + CTestComponent::s_Live, liveBefore);
    EXPECT_EQ(Shape(*m_Group), shape);
}

TEST_F(AssetCloneTest, AssignCopiesPropertiesAndFlagsFromAnotherComponentOnly)
{
    CAsset* target = Make(kTypeGroup, u"target");
    CAsset* child = Make(kTypeModel, u"child");
    target->AddChild(child);
    m_Group->SetActive(false);
    m_Group->SetFrozen(true);

    EXPECT_EQ(ThrownCode([&] { target->Assign(nullptr); }), kErrorComponent);
    target->Assign(target);
    EXPECT_EQ(target->GetName(), CString(u"target"));

    // Assign must write into the memento the target already has. Replacing it would leave pointers
    // such as this one stale.
    const CMemento* memento = target->GetMementoHolder().Get();
    target->Assign(m_Group);
    EXPECT_EQ(target->GetName(), CString(u"group"));
    EXPECT_EQ(target->GetPriority(), 3);
    EXPECT_EQ(target->GetMementoHolder().Get(), memento);
    EXPECT_TRUE(target->IsFrozen());
    EXPECT_FALSE(target->GetActiveCache());
    EXPECT_NE(target->GetAssetId(), m_Group->GetAssetId());
    EXPECT_EQ(target->GetChild(kTypeModel, 0), child);  // children are not copied
    EXPECT_TRUE(target->GetBaseURL().IsEmpty());

    // Without a memento there is nothing to copy into.
    CTestNodeComponent bare(kTypeGroup);
    EXPECT_EQ(ThrownCode([&] { bare.Assign(m_Group); }), kErrorComponent);
}

}  // namespace
