#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "../InstanceRecords.h"
#include "../PlaybackDoubles.h"
#include "../aspects/SlidesFixture.h"
#include "components/node/Scene.h"
#include "foundation/ThrownCode.h"
#include "playback/library/Library.h"
#include "playback/presentation/Presentation.h"
#include "playback/presentation/PresentationLoader.h"
#include "playback/timeline/TimeContext.h"
#include "playback/vasset/VAsset.h"
#include "playback/vasset/VAssetMediator.h"
#include "playback/vasset/VAssetNode.h"
#include "playback/vasset/VAssetSlideState.h"
#include "playback/vasset/VAssetTimeContext.h"
#include "properties/containers/Memento.h"
#include "properties/ids/PropertyTable.h"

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

// A record whose id is no id (a hostile file) fails where it stands: the
// records before it are made, the ones after it are not.
TEST(PresentationInstantiation, ARecordWhoseIdIsNoIdRaisesAfterTheRecordsBeforeIt)
{
    CInstantiationFixture f;
    ASSERT_TRUE(
        f.presentation.GetLibrary()->AddSourceAssetFromMemento(kGroupSource, CGUID(), CMemento::Create(kTypeGroup)));
    CPresentation::InstanceList list;
    list.push_back(InstanceRecord(kTypeGroup, kOrphan));  // no source: dropped
    list.push_back(InstanceRecord(kTypeGroup, kGroupInstance, kGroupSource));
    list.push_back(InstanceRecord(kTypeGroup, kOrphan, kGroupSource));
    list.back()->GetProperties().Set(kPropertyId, CAttribute(CString(u"not an id")));
    list.push_back(InstanceRecord(kTypeLayer, kLayerInstance, kGroupSource));

    EXPECT_EQ(ThrownCode([&] { f.presentation.InstantiateWithVersion(6, &list); }), 0x80004005u);
    ASSERT_NE(f.Find(kGroupInstance), nullptr);
    EXPECT_EQ(f.Find(kGroupInstance)->GetNodeId(), kGroupSource);
    EXPECT_EQ(f.Find(kLayerInstance), nullptr);
    EXPECT_EQ(f.presentation.GetLibrary()->FindById(kGroupSource)->GetDynamicInstanceCount(), 1);
    EXPECT_EQ(list.size(), 3u);  // the sourceless record went before the failure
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

// The kept records rebuild the same tree on every restart: the scene's own
// clock with its slides and label, the group's slide states and action, and
// no clock where the record has none.
TEST(PresentationInstantiation, EveryRestartRebuildsClocksAndSlideStatesFromTheKeptRecords)
{
    CInstantiationFixture f;
    auto tree = slidesfixture::SlidesPresentationTree();
    slidesfixture::LoadInto(f.presentation, *tree);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        if (round > 0)
            f.presentation.Restart();
        CVAsset* root = f.Find(CPresentation::GetRootAssetId());
        CVAsset* group = f.Find(slidesfixture::GroupInstance());
        ASSERT_NE(root, nullptr);
        ASSERT_NE(group, nullptr);
        ASSERT_TRUE(root->HasTimeContext());
        const CVAssetTimeContext& clock = *root->GetTimeContext();
        ASSERT_EQ(clock.GetSlideCount(), 2);
        EXPECT_EQ(clock.GetSlide(0)->GetName(), CString(u"First"));
        EXPECT_EQ(clock.GetSlide(1)->GetName(), CString(u"Second"));
        EXPECT_EQ(clock.GetSlide(0)->GetLabelCount(), 1);
        EXPECT_FALSE(group->HasTimeContext());
        EXPECT_EQ(group->GetTreeParent(), root);
        EXPECT_EQ(group->GetTreeTimeParent(), root);
        const CVAssetNode& node = *group->GetTreeNode();
        ASSERT_EQ(node.GetSlideCount(), 2);
        EXPECT_EQ(node.GetSlide(1)->GetStart(), 100);
        EXPECT_EQ(node.GetSlide(1)->GetDuration(), 2000);
        EXPECT_EQ(node.GetSlide(1)->GetActionCount(), 1);
    }
}

namespace {

constexpr int32_t kCFPropPriority = 24;

bool Stores(const CMementoPtr& memento, int32_t id)
{
    std::vector<int32_t> ids;
    memento->GetStoredPropertyIds(ids);
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

}  // namespace

// The group of the slides presentation overrides Priority on both slides (3,
// then 7) and its Name with the same text on both. Revision 4 (a converted
// older file: the loader reads a current file's revision 4 as 5) restores
// from the first slide; revision 5 from the first from slide 1 on, and then
// drops the slide values that no longer differ (the name), so the slides
// inherit it; newer files keep the instance's own values.
TEST(PresentationInstantiation, OlderRevisionsRestoreTheFirstSlideAndRevisionFivePrunes)
{
    struct Case {
        uint32_t revision;
        int32_t priority;
        const char16_t* name;
        bool slidesKeepName;
    };
    for (const Case& c : {Case{4, 3, u"Moved", true}, Case{5, 7, u"Moved", false}, Case{6, 0, u"Group1", true}}) {
        SCOPED_TRACE(c.revision);
        auto tree = slidesfixture::SlidesPresentationTree();
        CCFNode& place = *tree->GetChild(1)->GetChild(2)->GetChild(0);
        for (int32_t slide : {0, 1}) {
            place.GetChild(slide)->SetProperty(kCFPropPriority, CCFValueHolder(int32_t{slide == 0 ? 3 : 7}));
            place.GetChild(slide)->SetProperty(slidesfixture::kCFPropName, slidesfixture::Text(u"Moved"));
        }
        CInstantiationFixture f;
        if (c.revision == 4) {
            CLibraryActivationTarget library(*f.presentation.GetLibrary());
            CVAssetCacheMaker records;
            CAssetActivator activator(f.presentation.GetActivationHost(), &library, &records, false);
            activator.Activate(*tree);
            f.presentation.SetInstanceList(activator.TakeInstanceList());
            f.presentation.InstantiateWithVersion(4);
        } else {
            loadtest::CMemoryInput input(loadtest::WriteFile(*tree, c.revision));
            f.presentation.GetLoader().LoadSynchronously(input.Get(), false);
        }

        CVAsset* group = f.Find(slidesfixture::GroupInstance());
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(group->GetMemento()->GetLong(kPropertyAssetPriority), c.priority);
        EXPECT_EQ(group->GetName(), CString(c.name));
        // The initial values agree, so a reset to them changes nothing.
        EXPECT_EQ(group->GetInitialMemento()->GetLong(kPropertyAssetPriority), c.priority);
        EXPECT_EQ(group->GetInitialMemento()->GetString(kPropertyAssetName), CString(c.name));

        const CVAssetNode& node = *group->GetTreeNode();
        ASSERT_EQ(node.GetSlideCount(), 2);
        for (int32_t slide : {0, 1}) {
            const CMementoPtr memento = node.GetSlideMemento(slide);
            EXPECT_EQ(memento->GetLong(kPropertyAssetPriority), slide == 0 ? 3 : 7) << slide;
            EXPECT_EQ(Stores(memento, kPropertyAssetName), c.slidesKeepName) << slide;
            // Pruned, the slides inherit the name they held.
            EXPECT_EQ(memento->GetString(kPropertyAssetName), CString(u"Moved")) << slide;
        }
    }
}

// Each slide state starts from its own copy of the instance's values as
// instantiation left them: the record's own values over the source's.
TEST(PresentationInstantiation, EachSlideStateStartsFromItsOwnCopyOfTheInstancesValues)
{
    auto tree = slidesfixture::SlidesPresentationTree();
    CCFNode& list = *tree->GetChild(1);
    CCFNode& group = *list.GetChild(list.GetChildCount() - 1);
    group.SetProperty(slidesfixture::kCFPropName, slidesfixture::Text(u"Own name"));
    CInstantiationFixture f;
    slidesfixture::LoadInto(f.presentation, *tree);

    CVAsset* asset = f.Find(slidesfixture::GroupInstance());
    ASSERT_NE(asset, nullptr);
    const CVAssetNode& node = *asset->GetTreeNode();
    ASSERT_EQ(node.GetSlideCount(), 2);
    std::vector<const CMemento*> seen{asset->GetMemento(), asset->GetInitialMemento()};
    for (int32_t slide : {0, 1}) {
        const CMementoPtr memento = node.GetSlideMemento(slide);
        ASSERT_TRUE(memento);
        EXPECT_EQ(std::count(seen.begin(), seen.end(), memento.Get()), 0) << slide;
        seen.push_back(memento.Get());
        EXPECT_EQ(memento->GetString(kPropertyAssetName), CString(u"Own name")) << slide;
    }
    node.GetSlideMemento(0)->SetString(kPropertyAssetName, CString(u"Changed on the slide"));
    EXPECT_EQ(asset->GetName(), CString(u"Own name"));
    EXPECT_EQ(node.GetSlideMemento(1)->GetString(kPropertyAssetName), CString(u"Own name"));
}
