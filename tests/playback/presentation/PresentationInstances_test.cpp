/*
 * Checks how a presentation makes live assets and keeps hold of them. A component tree put into
 * the library is instantiated by name, and a tree registered elsewhere is adopted as a copy; in
 * both cases each new asset must be found by its id and share the presentation's mediator. Two
 * further tests send a flag to the live videos and read the record of the presentation's memory.
 * The tests dispose of the assets they create themselves, children before parents.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "components/asset/Asset.h"
#include "components/media/Video.h"
#include "foundation/ThrownCode.h"
#include "foundation/objects/TrackedObject.h"
#include "foundation/values/ComponentTypes.h"
#include "playback/actions/ImageAction.h"
#include "playback/library/Library.h"
#include "playback/presentation/Presentation.h"
#include "playback/presentation/PresentationComponentFactory.h"
#include "playback/vasset/VAsset.h"
#include "playback/vasset/VAssetMediator.h"
#include "playback/vasset/VAssetNode.h"

namespace {

// Every asset of a tree-node subtree, parents before children.
std::vector<CVAsset*> TreeOf(CVAsset* root)
{
    std::vector<CVAsset*> all, pending{root};
    while (!pending.empty()) {
        CVAsset* asset = pending.back();
        pending.pop_back();
        all.push_back(asset);
        // The last entry of pending is taken first, so children are pushed from last to first to
        // come out in order. A root with children A and B gives root, A, B.
        for (int32_t i = asset->GetTreeNode()->GetChildCount() - 1; i >= 0; --i)
            pending.push_back(asset->GetTreeNode()->GetChild(i));
    }
    return all;
}

class PresentationInstances : public ::testing::Test {
protected:
    PresentationInstances() { presentation.Initialize(1, nullptr, nullptr, nullptr, nullptr, nullptr); }

    CAsset* MakeComponent(int32_t typeCode, const char16_t* name)
    {
        CAsset* made = nullptr;
        CreateFromPresentation(&presentation, typeCode, &made);
        EXPECT_NE(made, nullptr);
        made->SetName(CString(name));
        return made;
    }
    // Each asset of the tree unregistered and deleted, children first.
    static void DisposeTree(CVAsset* root)
    {
        // The whole list is gathered before the first asset is disposed of, since the tree cannot
        // be walked once its nodes start to go. Parents come first in it, so reading it backwards
        // reaches children first.
        std::vector<CVAsset*> all = TreeOf(root);
        for (auto asset = all.rbegin(); asset != all.rend(); ++asset)
            (*asset)->Dispose(false);
    }
    // Compares the pointer as well, so an id under which another asset is found does not count.
    bool IsRegistered(CVAsset* asset) const { return presentation.FindAssetById(asset->GetId()) == asset; }

    CPresentation presentation;
};

TEST_F(PresentationInstances, ASourceNamedIsInstantiatedWithItsChildrenAndRegistered)
{
    CAsset* door = MakeComponent(kTypeGroup, u"Door");
    door->AddChild(MakeComponent(kTypeModel, u"Panel"));
    CVAsset* source = presentation.GetLibrary()->AddSourceAsset(door);
    ASSERT_NE(source, nullptr);

    CVAsset* instance = presentation.InstantiateByName(kTypeGroup, CString(u"Door"));
    ASSERT_NE(instance, nullptr);
    const std::vector<CVAsset*> tree = TreeOf(instance);
    ASSERT_EQ(tree.size(), 2u);
    // The instance has an id of its own and names its source through the node id.
    EXPECT_EQ(instance->GetNodeId(), source->GetId());
    EXPECT_EQ(tree[1]->GetName(), CString(u"Panel"));
    for (CVAsset* asset : tree) {
        EXPECT_TRUE(IsRegistered(asset));
        EXPECT_EQ(asset->GetMediator(), presentation.GetMediator());
        ASSERT_TRUE(asset->HasRealAsset());
    }
    // Copies of the components, not the library's own.
    EXPECT_NE(instance->GetRealAssetHandle().Get(), source->GetRealAssetHandle().Get());
    EXPECT_EQ(instance->GetRealAssetHandle()->GetName(), CString(u"Door"));

    // Names compare with case, types by their bits.
    EXPECT_EQ(presentation.InstantiateByName(kTypeGroup, CString(u"door")), nullptr);
    EXPECT_EQ(presentation.InstantiateByName(kTypeModel, CString(u"Door")), nullptr);
    EXPECT_EQ(presentation.InstantiateByName(kTypeGroup, CString(u"Window")), nullptr);
    // A null source throws, whereas a name that is not found just returns null.
    EXPECT_EQ(ThrownCode([&] { presentation.InstantiateSourceAsset(nullptr); }), kErrorLibraryNullArgument);

    // Copied first, because the instance is gone by the time the lookup below needs its id.
    const CGUID id = instance->GetId();
    DisposeTree(instance);
    EXPECT_EQ(presentation.FindAssetById(id), nullptr);
}

TEST_F(PresentationInstances, AnAdoptedTreeIsACopyRegisteredWholeHere)
{
    CVAsset* parent = presentation.CreateAsset(kTypeGroup);
    CVAsset* child = presentation.CreateAsset(kTypeModel);
    parent->GetTreeNode()->AddChild(child);
    // A tree made elsewhere: nobody here knows it yet.
    CVAssetMediator elsewhere(nullptr);
    parent->SetMediator(&elsewhere);
    // Unregistered directly at the presentation's mediator, because the parent now refers to the
    // other one.
    presentation.GetAssetMediator().Unregister(parent);
    presentation.GetAssetMediator().Unregister(child);

    // The original stays with the caller but takes on the presentation's mediator, so two separate
    // trees exist afterwards and both are disposed of below.
    CVAsset* copy = presentation.AdoptAssetTree(parent);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, parent);
    EXPECT_EQ(parent->GetMediator(), presentation.GetMediator());
    const std::vector<CVAsset*> tree = TreeOf(copy);
    ASSERT_EQ(tree.size(), 2u);
    EXPECT_NE(tree[1], child);
    EXPECT_EQ(tree[1]->GetTypeCode(), kTypeModel);
    for (CVAsset* asset : tree) {
        EXPECT_TRUE(IsRegistered(asset));
        EXPECT_EQ(asset->GetMediator(), presentation.GetMediator());
    }
    EXPECT_EQ(ThrownCode([&] { presentation.AdoptAssetTree(nullptr); }), kErrorGeneric);

    DisposeTree(copy);
    DisposeTree(parent);
}

TEST_F(PresentationInstances, TheUnclockedFlagReachesEveryLiveVideo)
{
    auto* video = static_cast<CVideoAction*>(presentation.CreateAsset(kTypeVideo));
    // Gives the broadcast an asset that is not a video to pass over.
    auto* group = presentation.CreateAsset(kTypeGroup);
    auto* component = dynamic_cast<CVideo*>(video->GetRealAssetHandle().Get());
    ASSERT_NE(component, nullptr);
    // True comes first, so the later false has a set flag to clear and cannot pass merely because
    // nothing was changed.
    for (bool unclocked : {true, false}) {
        presentation.BroadcastToAssets(unclocked);
        EXPECT_EQ(video->IsUnclocked(), unclocked);
        EXPECT_EQ(component->IsUnclocked(), unclocked);
    }
    video->Dispose(false);
    group->Dispose(false);
}

TEST_F(PresentationInstances, TheTrackedRecordReportsThePresentationsMembers)
{
    presentation.SetBaseURL(CString(u"file:///show/"));
    CTrackedObject& record = presentation.GetTrackedObject();
    const int32_t own = record.GetOwnSize();
    EXPECT_EQ(own, record.GetSize() + record.GetMemberTotal());
    // Stays at -1 if no member has the name, so the check below fails instead of comparing a size
    // that was never found.
    int32_t baseUrl = -1;
    for (auto member = record.MembersBegin(); member != record.MembersEnd(); ++member) {
        if (std::strcmp(member->name, "m_BaseURL") == 0)
            baseUrl = member->byteCount;
    }
    // The URL has 13 characters, each counted as four bytes, which makes 52.
    EXPECT_EQ(baseUrl, 13 * 4);
    // Strictly greater, because other members must add to the total besides the URL.
    EXPECT_GT(record.GetMemberTotal(), baseUrl);
}

}  // namespace
