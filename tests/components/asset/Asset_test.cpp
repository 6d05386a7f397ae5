/*
 * Exercises the component base class, through test doubles and real kinds alike: naming, ids,
 * mementos, tree links, freezing and memory reports. A component has its id and type from
 * construction but no memento until Initialize gets a host, so tests that write properties must
 * initialise first or expect a raise. Components from Make belong to the fixture's m_Owned, and
 * erasing an entry there is how a test deletes one in mid-tree. Expected raises run inside
 * ThrownCode, which turns them into a code to compare.
 */
#include "components/asset/Asset.h"

#include <algorithm>
#include <functional>
#include <map>
#include <thread>

#include <gtest/gtest.h>

#include "../ComponentDoubles.h"
#include "components/asset/ComponentErrors.h"
#include "components/traversal/MeltHandler.h"
#include "foundation/ThrownCode.h"
#include "foundation/objects/TrackedObject.h"
#include "properties/ids/PropertyTable.h"

namespace {

using AssetTest = ComponentTest;

TEST_F(AssetTest, InitializeNamesTheComponentAfterItsKindAndId)
{
    CTestNodeComponent group(kTypeGroup);
    EXPECT_EQ(group.GetTypeName(), CString(u"Group"));
    EXPECT_FALSE(group.HasMemento());
    group.SetAssetId(12);
    group.Initialize(&m_Host);
    EXPECT_EQ(group.GetName(), CString(u"Group12"));
    EXPECT_EQ(group.GetMemento().GetTypeCode(), kTypeGroup);
    EXPECT_EQ(group.GetPresentation(), &m_Host);

    // The scene marks its id with the top bit, and its name shows it.
    CTestComponent scene(kTypeScene);
    // Read as a signed 32-bit number, 0x8000000C is -2147483648 + 12 = -2147483636. The dash in
    // the expected name is therefore the minus sign of the id and not a separator.
    scene.SetAssetId(static_cast<int32_t>(0x8000000Cu));
    scene.Initialize(&m_Host);
    EXPECT_EQ(scene.GetName(), CString(u"Scene-2147483636"));

    CTestComponent orphan(kTypeMusic);
    // A null host must be refused without leaving a half-initialised component: neither a memento
    // nor a presentation may remain after the raise.
    EXPECT_EQ(ThrownCode([&] { orphan.Initialize(nullptr); }), kErrorComponent);
    EXPECT_FALSE(orphan.HasMemento());
    EXPECT_EQ(orphan.GetPresentation(), nullptr);
}

TEST_F(AssetTest, AssetIdsStayUniqueAndLiveCountsExactAcrossThreads)
{
    // The count covers the whole process, so the test compares with a starting value and not with
    // zero.
    const uint32_t liveBefore = g_ClassInfo_CAsset.GetLiveCount();
    constexpr int kThreads = 4, kEach = 500;
    std::vector<std::vector<int32_t>> ids(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop goes on changing it. The outer vector has its
        // full size before the first thread starts and each thread appends only to its own inner
        // list, so no lock is needed.
        threads.emplace_back([&ids, t] {
            for (int i = 0; i < kEach; ++i) {
                // The component dies at the end of each pass. Ids must therefore stay unique even
                // against components that are already gone, and the live count rises and falls
                // concurrently in all four threads.
                CTestNodeComponent component(kTypeGroup);
                ids[static_cast<size_t>(t)].push_back(component.GetAssetId());
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    std::vector<int32_t> all;
    for (const auto& list : ids)
        all.insert(all.end(), list.begin(), list.end());
    // Sorting puts equal ids side by side, so finding no equal neighbours proves that all 4 * 500
    // = 2000 ids differ. It also leaves the largest id at the back for the last check.
    std::sort(all.begin(), all.end());
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
    EXPECT_EQ(all.size(), static_cast<size_t>(kThreads * kEach));
    EXPECT_EQ(g_ClassInfo_CAsset.GetLiveCount(), liveBefore);

    // An id taken after the threads have ended must lie above all of theirs, which rules out a
    // counter that was set back or reuses freed ids.
    CTestComponent later(kTypeMusic);
    EXPECT_GT(later.GetAssetId(), all.back());
}

TEST_F(AssetTest, PropertiesReadDefaultsUntilThereIsAMemento)
{
    CTestNodeComponent group(kTypeGroup);
    EXPECT_EQ(group.GetName(), CString());
    EXPECT_TRUE(group.GetActive());
    EXPECT_EQ(group.GetPriority(), 0);
    // Reads fall back to defaults without a memento, but a write would have nowhere to go and
    // raises, as does asking for the memento itself. The calls are wrapped in lambdas so that each
    // runs inside ThrownCode.
    for (auto write : std::initializer_list<std::function<void()>>{
             [&] { group.SetName(CString(u"x")); }, [&] { group.SetActive(false); }, [&] { group.SetPriority(1); },
             [&] { group.GetMemento(); }})
        EXPECT_EQ(ThrownCode(write), kErrorComponent);

    group.Initialize(&m_Host);
    group.SetActive(false);
    group.SetPriority(7);
    // Reading through the memento shows that the setters store their values there under the
    // property ids.
    EXPECT_FALSE(group.GetMemento().GetBool(kPropertyActive));
    EXPECT_EQ(group.GetMemento().GetLong(kPropertyAssetPriority), 7);
}

TEST_F(AssetTest, MementoIsCopiedInAndOutAndShared)
{
    CAsset* group = Make(kTypeGroup, u"group");
    CMementoPtr other = CMemento::Create(kTypeLayer);
    other->SetString(kPropertyAssetName, CString(u"other"));

    // Cleared first, so that the flag checked below can only have been set by SetMementoFrom.
    group->SetMementoChanged(false);
    const CMemento* before = group->GetMementoHolder().Get();
    // The contents are copied into the memento already held, and the type code goes with them: the
    // group's memento reports kTypeLayer afterwards.
    group->SetMementoFrom(other.Get());
    EXPECT_EQ(group->GetMementoHolder().Get(), before);  // the holders keep their memento
    EXPECT_EQ(group->GetName(), CString(u"other"));
    EXPECT_EQ(group->GetMemento().GetTypeCode(), kTypeLayer);
    EXPECT_TRUE(group->IsMementoChanged());

    group->SetName(CString(u"back"));
    group->CopyMementoTo(other.Get());
    EXPECT_EQ(other->GetString(kPropertyAssetName), CString(u"back"));
    // Null is ignored in both directions, so the name set above survives.
    group->CopyMementoTo(nullptr);
    group->SetMementoFrom(nullptr);
    EXPECT_EQ(group->GetName(), CString(u"back"));

    // Sharing, unlike copying, makes the component hold the very memento passed in, so a later
    // write through other shows in the group. Sharing an empty pointer takes the memento away.
    group->ShareMemento(other);
    other->SetString(kPropertyAssetName, CString(u"shared"));
    EXPECT_EQ(group->GetName(), CString(u"shared"));
    EXPECT_TRUE(group->GetMementoHolder().SharesWith(other));
    group->ShareMemento(CMementoPtr());
    EXPECT_FALSE(group->HasMemento());
}

TEST_F(AssetTest, EventTargetIdIsTakenOnceAndTheVirtualAssetWithItsId)
{
    CAsset* group = Make(kTypeGroup, u"group");
    group->SetEventTargetId(CGUID(1, 1, 1, 1));
    // The first id stays; the second call is ignored and does not raise.
    group->SetEventTargetId(CGUID(2, 2, 2, 2));
    EXPECT_EQ(group->GetEventTargetId(), CGUID(1, 1, 1, 1));

    auto* holder = reinterpret_cast<CVAsset*>(group);  // only compared
    group->SetVirtualAsset(holder, CGUID(3, 3, 3, 3));
    EXPECT_EQ(group->GetVirtualAsset(), holder);
    EXPECT_EQ(group->GetVirtualAssetId(), CGUID(3, 3, 3, 3));
    // Clearing the asset clears its id too, whatever id is passed along with the null.
    group->SetVirtualAsset(nullptr, CGUID(3, 3, 3, 3));
    EXPECT_TRUE(group->GetVirtualAssetId().IsNull());
}

// ASan reports any use of a component after its delete.
TEST_F(AssetTest, ADestroyedComponentLeavesNoPointerToItself)
{
    // The chain is scene, layer, group, model. Deleting the group tests a node with both a parent
    // and a child, and deleting the scene tests the root.
    CAsset* scene = Make(kTypeScene, u"scene");
    CAsset* layer = Make(kTypeLayer, u"layer");
    CAsset* group = Make(kTypeGroup, u"group");
    CAsset* model = Make(kTypeModel, u"model");
    scene->AddChild(layer);
    layer->AddChild(group);
    group->AddChild(model);

    // Erasing the owning entry runs the destructor. From here on the group's pointer must not be
    // followed; the lambda only compares its address.
    std::erase_if(m_Owned, [group](const auto& owned) { return owned.get() == group; });
    EXPECT_EQ(layer->GetChildCount(kTypeGroup), 0);
    EXPECT_EQ(model->GetParent(), nullptr);
    EXPECT_FALSE(model->IsAttached());  // it left the live tree with its parent
    // The tracked objects form a tree of their own beside the component tree, and the deleted
    // group must have left that one as well.
    EXPECT_EQ(std::distance(layer->GetTrackedObject().ChildrenBegin(), layer->GetTrackedObject().ChildrenEnd()), 0);

    std::erase_if(m_Owned, [scene](const auto& owned) { return owned.get() == scene; });
    EXPECT_EQ(layer->GetParent(), nullptr);
    // Joining the two survivors walks their links again, which would touch freed memory if either
    // still pointed to a deleted relative.
    layer->AddChild(model);
    EXPECT_EQ(model->GetParent(), layer);
}

TEST_F(AssetTest, FreezingTakesTheSubtreeAndAChildCannotThawAlone)
{
    CAsset* layer = Make(kTypeLayer, u"layer");
    CAsset* group = Make(kTypeGroup, u"group");
    CAsset* model = Make(kTypeModel, u"model");
    layer->AddChild(group);
    group->AddChild(model);

    layer->SetFrozen(true);
    EXPECT_TRUE(group->IsFrozen() && model->IsFrozen());
    // The layer above is still frozen, so this call has no effect on the group; thawing has to
    // start at the layer and then reaches the whole subtree.
    group->SetFrozen(false);
    EXPECT_TRUE(group->IsFrozen());
    layer->SetFrozen(false);
    EXPECT_FALSE(group->IsFrozen() || model->IsFrozen());

    // The plain getter raises until the handler exists. GetOrCreateMeltHandler makes it once, and
    // later calls to either method return that same object.
    EXPECT_EQ(ThrownCode([&] { layer->GetMeltHandler(); }), kErrorComponent);
    CMeltHandler& handler = layer->GetOrCreateMeltHandler();
    EXPECT_EQ(&layer->GetMeltHandler(), &handler);
    EXPECT_EQ(&layer->GetOrCreateMeltHandler(), &handler);
}

TEST_F(AssetTest, ReportsGiveTheEscapedNameAndTheMemberSizes)
{
    CAsset* group = Make(kTypeGroup, u"<b>Tom & 'Jo'</b>");
    CAsset* model = Make(kTypeModel, u"model");
    CAsset* light = Make(kTypeLight, u"light");
    group->AddChild(model);
    group->AddChild(light);
    group->SetBaseURL(CString(u"file:///x"));

    // The report is appended to what the string already holds, so the text starts out non-empty.
    CString html(u"start");
    group->WriteHtmlReport(html);
    EXPECT_EQ(html.ToUtf8(), "start\r\n<div class='name'>Asset Name: &lt;b&gt;Tom &amp; &#39;Jo&#39;&lt;/b&gt;</div>");

    ITrackedObject& record = group->GetTrackedObject();
    EXPECT_STREQ(record.GetTypeName(), "Group");
    EXPECT_EQ(std::vector<ITrackedObject*>(record.ChildrenBegin(), record.ChildrenEnd()),
              (std::vector<ITrackedObject*>{&model->GetTrackedObject(), &light->GetTrackedObject()}));
    // The result is dropped: the call is made so that the member records are current before they
    // are walked. It is repeated below once the melt handler exists.
    record.GetOwnSize();
    std::map<std::string, int32_t> members;
    for (auto member = record.MembersBegin(); member != record.MembersEnd(); ++member)
        members[member->name] = member->byteCount;
    EXPECT_EQ(members["m_Type"], 4 * 5);
    EXPECT_EQ(members["m_AssetMap"], 8 * 2 + 4 * 2);
    EXPECT_EQ(members["m_Memento"], group->GetMemento().GetMemoryUsage() + 24);
    EXPECT_EQ(members["m_BaseURL"], 4 * 9);
    // count is used because indexing the map would insert the missing name. No handler has been
    // made yet, so no record may exist for it.
    EXPECT_EQ(members.count("m_MeltHandler"), 0u);
    group->GetOrCreateMeltHandler();
    record.GetOwnSize();
    // The handler's record is expected at the end of the list.
    EXPECT_EQ(std::prev(record.MembersEnd())->byteCount, 76);
}

}  // namespace
