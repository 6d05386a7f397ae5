#include <gtest/gtest.h>

#include "../InstanceRecords.h"
#include "../PlaybackDoubles.h"
#include "components/node/Scene.h"
#include "foundation/ThrownCode.h"
#include "playback/library/Library.h"
#include "playback/presentation/Presentation.h"
#include "playback/vasset/VAsset.h"
#include "playback/vasset/VAssetMediator.h"
#include "properties/containers/Memento.h"

using playtest::InstanceRecord;

namespace {

struct CInstantiationFixture {
    CInstantiationFixture() { presentation.Initialize(1, nullptr, nullptr, nullptr, nullptr, nullptr); }
    CVAsset* Find(const CGUID& id) { return presentation.GetAssetMediator().FindById(id); }
    CPresentation presentation;
};

const CGUID kGroupSource(0x100, 1, 1, 1);
const CGUID kGroupInstance(0x200, 1, 1, 1);
const CGUID kLayerInstance(0x300, 1, 1, 1);
const CGUID kOrphan(0x400, 1, 1, 1);

}  // namespace

TEST(PresentationInstantiation, RootGetsTheSceneAtOnceOthersWaitAndSourcelessRecordsGo)
{
    CInstantiationFixture f;
    CMementoPtr source = CMemento::Create(kTypeGroup);
    ASSERT_TRUE(f.presentation.GetLibrary()->AddSourceAssetFromMemento(kGroupSource, CGUID(), source));
    auto list = std::make_unique<CPresentation::InstanceList>();
    list->push_back(InstanceRecord(kTypeGroup, kOrphan));  // no source: dropped
    list->push_back(InstanceRecord(kTypeGroup, kGroupInstance, kGroupSource));
    list->push_back(InstanceRecord(kTypeScene, CPresentation::GetRootAssetId()));        // a scene may have none
    list->push_back(InstanceRecord(kTypeLayer, kLayerInstance, CGUID(0x999, 1, 1, 1)));  // not in the library
    f.presentation.SetInstanceList(std::move(list));

    f.presentation.InstantiateWithVersion(6);

    EXPECT_EQ(f.presentation.GetInstanceList()->size(), 3u);
    EXPECT_EQ(f.Find(kOrphan), nullptr);
    CVAsset* root = f.Find(CPresentation::GetRootAssetId());
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetRealAssetHandle().Get(), static_cast<CAsset*>(f.presentation.GetScene()));
    CVAsset* group = f.Find(kGroupInstance);
    ASSERT_NE(group, nullptr);
    EXPECT_FALSE(group->HasRealAsset());
    EXPECT_EQ(group->GetNodeId(), kGroupSource);
    EXPECT_EQ(f.presentation.GetLibrary()->FindById(kGroupSource)->GetDynamicInstanceCount(), 1);
    ASSERT_NE(f.Find(kLayerInstance), nullptr);
    EXPECT_EQ(f.Find(kLayerInstance)->GetTypeCode(), kTypeLayer);
    EXPECT_TRUE(f.presentation.IsReady());

    // Disposed of by someone else, an instance is not deleted again when the
    // presentation goes (ASan would see the second delete).
    f.Find(kLayerInstance)->Dispose(false);
    EXPECT_EQ(f.Find(kLayerInstance), nullptr);
}

TEST(PresentationInstantiation, TwoRecordsWithOneInstanceIdRaise)
{
    CInstantiationFixture f;
    CPresentation::InstanceList list;
    list.push_back(InstanceRecord(kTypeScene, CPresentation::GetRootAssetId()));
    list.push_back(InstanceRecord(kTypeScene, CPresentation::GetRootAssetId()));
    EXPECT_EQ(ThrownCode([&] { f.presentation.InstantiateWithVersion(6, &list); }), 0x80004005u);
    EXPECT_FALSE(f.presentation.IsReady());
}

TEST(PresentationInstantiation, RestartRebuildsFromTheKeptListAndRaisesWithoutARoot)
{
    CInstantiationFixture f;
    EXPECT_EQ(ThrownCode([&] { f.presentation.Restart(); }), CPresentation::kErrorNoRootAsset);

    f.presentation.SetInstanceList(playtest::RootSceneList());
    f.presentation.InstantiateWithVersion(6);
    const CVAsset* first = f.Find(CPresentation::GetRootAssetId());
    ASSERT_NE(first, nullptr);
    f.presentation.Restart();
    CVAsset* root = f.Find(CPresentation::GetRootAssetId());
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetRealAssetHandle().Get(), static_cast<CAsset*>(f.presentation.GetScene()));
    EXPECT_TRUE(root->IsActive());
    EXPECT_EQ(f.presentation.GetAssetMediator().GetAssetCount(), 1);
}
