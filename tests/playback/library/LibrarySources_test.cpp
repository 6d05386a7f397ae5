/*
 * Checks how the library turns components and mementos into source definitions, links them to each
 * other, and makes instances, copies and components from them. AddSourceAsset takes a component
 * with its children apart into linked sources, while AddSourceAssetFromMemento stores values whose
 * component is made on first use. Links form a graph kept apart from the tree in which instances
 * are placed. The fixture's note log records what the dispatcher hears, and the factory, release
 * and live counters show what was made or let go.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../LibraryDoubles.h"
#include "foundation/ThrownCode.h"
#include "playback/vasset/FastTreeNode.h"
#include "playback/vasset/VAssetNode.h"
#include "properties/events/EventTargets.h"
#include "properties/ids/PropertyTable.h"

namespace {

// Every asset of a tree-node subtree, parents before children.
std::vector<CVAsset*> TreeOf(CVAsset* root)
{
    // An explicit stack takes the place of recursion, since one test walks a chain of 100,000
    // assets. Children are pushed last to first so that the first is popped first: for a root with
    // children x and y the order is root, x, y.
    std::vector<CVAsset*> all, pending{root};
    while (!pending.empty()) {
        CVAsset* asset = pending.back();
        pending.pop_back();
        all.push_back(asset);
        for (int32_t i = asset->GetTreeNode()->GetChildCount() - 1; i >= 0; --i)
            pending.push_back(asset->GetTreeNode()->GetChild(i));
    }
    return all;
}

// The whole list is gathered before anything is deleted, because the walk needs live tree nodes.
// Going through it backwards deletes children before their parents.
void DeleteTree(CVAsset* root)
{
    std::vector<CVAsset*> all = TreeOf(root);
    for (auto asset = all.rbegin(); asset != all.rend(); ++asset)
        delete *asset;
}

TEST_F(LibraryTest, ASceneTakesTheAllOnesIdAndASecondSceneKeepsTheFirst)
{
    CAsset* scene = Make(kTypeScene, u"first");
    CVAsset* first = Library().AddSourceAsset(scene);
    // A scene gets this fixed id and no generated one, which is why a library can hold just one
    // scene.
    EXPECT_EQ(first->GetId(), g_RootEventTarget);
    EXPECT_EQ(first->GetNodeId(), g_RootEventTarget);
    EXPECT_EQ(first->GetName(), CString(u"first"));
    EXPECT_EQ(first->GetRealAssetHandle().Get(), scene);
    EXPECT_EQ(first->GetMediator(), &Library());
    EXPECT_TRUE(first->IsLibrarySource());
    // Taken without announcement.
    EXPECT_TRUE(m_Dispatch.m_Log.empty());

    // The id is taken, so the second scene's asset does not enter the library. It stays with the
    // caller, hence the unique_ptr.
    std::unique_ptr<CVAsset> second(Library().AddSourceAsset(Make(kTypeScene, u"second")));
    EXPECT_NE(second.get(), first);
    EXPECT_EQ(Library().FindById(g_RootEventTarget), first);
    EXPECT_EQ(Library().GetSourceAssets().size(), 1u);

    CAsset* group = Make(kTypeGroup, u"group");
    CVAsset* other = Library().AddSourceAsset(group);
    // Types other than a scene get an id of their own, neither null nor the scene's.
    EXPECT_NE(other->GetId(), g_RootEventTarget);
    EXPECT_FALSE(other->GetId().IsNull());
}

// Scene > layer > (g1 > model, g2): each child component becomes a source
// linked below its parent's, the last child first, and leaves its parent.
TEST_F(LibraryTest, ChildComponentsBecomeSourcesLinkedLastFirst)
{
    CAsset* scene = Make(kTypeScene, u"scene");
    CAsset* layer = Make(kTypeLayer, u"layer");
    CAsset* g1 = Make(kTypeGroup, u"g1");
    CAsset* g2 = Make(kTypeGroup, u"g2");
    CAsset* model = Make(kTypeModel, u"model");
    scene->AddChild(layer);
    layer->AddChild(g1);
    layer->AddChild(g2);
    g1->AddChild(model);

    CVAsset* root = Library().AddSourceAsset(scene);

    EXPECT_EQ(Library().GetSourceAssets().size(), 5u);
    EXPECT_EQ(ChildNames(root), (std::vector<std::string>{"layer"}));
    CVAsset* layerAsset = root->GetGraphChild(0);
    // The groups were added as g1, g2 and are linked as g2, g1, so g1 is graph child 1 in the
    // lines below.
    EXPECT_EQ(ChildNames(layerAsset), (std::vector<std::string>{"g2", "g1"}));
    CVAsset* modelAsset = layerAsset->GetGraphChild(1)->GetGraphChild(0);
    EXPECT_EQ(NameOf(modelAsset), "model");
    EXPECT_EQ(modelAsset->GetGraphParent(0), layerAsset->GetGraphChild(1));
    // Once converted, the relation lives in the graph links alone. The components no longer list
    // each other as children, and the layer has no parent.
    EXPECT_EQ(scene->GetChildCount(kTypeLayer), 0);
    EXPECT_EQ(layer->GetChildCount(kTypeGroup), 0);
    EXPECT_EQ(g1->GetChildCount(kTypeModel), 0);
    EXPECT_EQ(layer->GetParent(), nullptr);
    EXPECT_EQ(layerAsset->GetRealAssetHandle().Get(), layer);

    // The model's buffer is cached under its id, which the source keeps.
    const CGUID bufferId = *model->GetSharedBuffer()->GetUniqueID();
    EXPECT_EQ(modelAsset->GetLibrarySourceId(), bufferId);
    EXPECT_EQ(Library().FindCachedBuffer(bufferId).Get(), model);
    // A scene has no shared buffer, so its source id stays null.
    EXPECT_TRUE(root->GetLibrarySourceId().IsNull());
    EXPECT_EQ(model->GetSharedBuffer()->GetEventHost(), &Library());
}

TEST_F(LibraryTest, AComponentThatIsNoneOrHeldIsRefused)
{
    EXPECT_EQ(ThrownCode([&] { Library().AddSourceAsset(nullptr); }), 0x800432C8u);

    CTestVAsset holder(kTypeGroup, Host(), u"holder");
    CAsset* held = Make(kTypeGroup, u"held");
    // The holder now has the component. Taking it as a source too would give it two holders, so
    // the library throws and adds nothing.
    holder.SetRealAssetComponent(held, false);
    EXPECT_EQ(ThrownFailure([&] { Library().AddSourceAsset(held); }), "0x80004005: a component another asset holds");
    EXPECT_TRUE(Library().GetSourceAssets().empty());
    EXPECT_EQ(ThrownCode([&] { Library().ConvertChildrenToSourceAssets(nullptr); }), 0x800432C8u);
}

TEST_F(LibraryTest, DefinitionsFromMementos)
{
    const CGUID plain(1, 0, 0, 0), buffered(2, 0, 0, 0), bufferId(9, 9, 9, 9);
    CMementoPtr memento = CMemento::Create(kTypeGroup);
    memento->SetString(kPropertyAssetName, CString(u"stored"));
    EXPECT_TRUE(Library().AddSourceAssetFromMemento(plain, CGUID(), memento));
    // A taken id gives false and the first memento stays, as the group type checked below shows.
    EXPECT_FALSE(Library().AddSourceAssetFromMemento(plain, CGUID(), CMemento::Create(kTypeModel)));
    EXPECT_TRUE(Library().AddSourceAssetFromMemento(buffered, bufferId, CMemento::Create(kTypeModel)));
    EXPECT_EQ(ThrownCode([&] { Library().AddSourceAssetFromMemento(CGUID(3, 0, 0, 0), CGUID(), CMementoPtr()); }),
              0x800432C8u);

    CVAsset* asset = Library().FindById(plain);
    ASSERT_NE(asset, nullptr);
    EXPECT_EQ(asset->GetId(), plain);
    EXPECT_EQ(asset->GetNodeId(), plain);
    EXPECT_EQ(asset->GetName(), CString(u"stored"));
    EXPECT_EQ(asset->GetTypeCode(), kTypeGroup);
    // The name and type above were answered from the memento, with no component made for it.
    EXPECT_FALSE(asset->HasRealAsset());
    EXPECT_EQ(asset->GetMediator(), &Library());
    EXPECT_EQ(Library().FindById(buffered)->GetLibrarySourceId(), bufferId);
    // Having a buffer id does not make an asset a library source. For the plain definition, that
    // flag turns true when its component is made.
    EXPECT_FALSE(Library().FindById(buffered)->IsLibrarySource());

    // The component comes on first use, announced, with the stored values.
    CAsset* component = asset->GetRealAsset();
    ASSERT_NE(component, nullptr);
    EXPECT_EQ(component->GetName(), CString(u"stored"));
    EXPECT_TRUE(asset->IsLibrarySource());
    EXPECT_EQ(m_Dispatch.m_Log, (NoteLog{"added stored"}));
}

TEST_F(LibraryTest, DefinitionLinksRefuseUnknownIdsAndLoops)
{
    CVAsset* a = Library().AddSourceAsset(Make(kTypeGroup, u"a"));
    CVAsset* b = Library().AddSourceAsset(Make(kTypeGroup, u"b"));
    CVAsset* c = Library().AddSourceAsset(Make(kTypeGroup, u"c"));
    const CGUID unknown(7, 7, 7, 7);
    EXPECT_EQ(ThrownFailure([&] { Library().LinkSourceAssets(unknown, b->GetId()); }),
              "0x800432CA: a parent definition not found");
    EXPECT_EQ(ThrownFailure([&] { Library().LinkSourceAssets(a->GetId(), unknown); }),
              "0x800432CA: a child definition not found");

    Library().LinkSourceAssets(a->GetId(), b->GetId());
    Library().LinkSourceAssets(b->GetId(), c->GetId());
    Library().LinkSourceAssets(a->GetId(), b->GetId());  // once is enough
    // Linking a to b a second time is accepted without a second entry, so the count stays at 1.
    EXPECT_EQ(Library().GetSourceChildCount(a->GetId()), 1);
    EXPECT_EQ(Library().GetSourceChildId(b->GetId(), 0), c->GetId());

    // c > a would close a loop: refused, nothing linked.
    EXPECT_EQ(ThrownCode([&] { Library().LinkSourceAssets(c->GetId(), a->GetId()); }), kErrorTreeLink);
    EXPECT_EQ(Library().GetSourceChildCount(c->GetId()), 0);
    EXPECT_EQ(a->GetParentCount(), 0);
    // Linking a definition to itself is the shortest loop and is refused with the same code.
    EXPECT_EQ(ThrownCode([&] { Library().LinkSourceAssets(c->GetId(), c->GetId()); }), kErrorTreeLink);

    EXPECT_EQ(ThrownFailure([&] { Library().GetSourceChildCount(unknown); }), "0x800432CA: a definition not found");
    EXPECT_EQ(ThrownFailure([&] { Library().GetSourceChildId(unknown, 0); }), "0x800432CA: a definition not found");
    // The definition exists but has no children, so index 0 is out of range. The message tells
    // this from an unknown id.
    EXPECT_EQ(ThrownFailure([&] { Library().GetSourceChildId(c->GetId(), 0); }),
              "0x800432CA: a definition's child not found");
}

TEST_F(LibraryTest, FindingADefinitionByNameAndType)
{
    Library().AddSourceAsset(Make(kTypeModel, u"box"));
    CVAsset* group = Library().AddSourceAsset(Make(kTypeGroup, u"box"));
    CVAsset* model = nullptr;
    // Both sources are named box, so the model is picked out by type, without the lookup under
    // test.
    for (const auto& [id, asset] : Library().GetSourceAssets())
        if (asset->GetTypeCode() == kTypeModel)
            model = asset;
    // Any type: the first in id order.
    CVAsset* first = Library().GetSourceAssets().begin()->second;
    EXPECT_EQ(Library().FindSourceAssetByName(0, CString(u"box")), first);
    EXPECT_EQ(Library().FindSourceAssetByName(kTypeGroup, CString(u"box")), group);
    EXPECT_EQ(Library().FindSourceAssetByName(kTypeModel, CString(u"box")), model);
    EXPECT_EQ(Library().FindSourceAssetByName(kTypeCamera, CString(u"box")), nullptr);
    // Names are compared with regard to case.
    EXPECT_EQ(Library().FindSourceAssetByName(0, CString(u"Box")), nullptr);
}

// Group r > group a > model b, instantiated for a presentation's registry.
TEST_F(LibraryTest, AnInstanceCopiesTheWholeDefinitionAndRegistersEveryCopy)
{
    CAsset* r = Make(kTypeGroup, u"r");
    CAsset* a = Make(kTypeGroup, u"a");
    CAsset* b = Make(kTypeModel, u"b");
    a->AddChild(b);
    r->AddChild(a);
    CVAsset* source = Library().AddSourceAsset(r);
    CNotingMediator mediator;

    CVAsset* copy = Library().InstantiateSourceAsset(source, &mediator, true);

    // Parents register before their children, the same order in which TreeOf lists the copies.
    EXPECT_EQ(mediator.m_Log, (NoteLog{"register r", "register a", "register b"}));
    EXPECT_EQ(mediator.GetAssetCount(), 3);
    std::vector<CVAsset*> copies = TreeOf(copy);
    ASSERT_EQ(copies.size(), 3u);
    CVAsset* sourceB = source->GetGraphChild(0)->GetGraphChild(0);
    // Listed in TreeOf's order, so index i names a copy and the definition it came from.
    const CVAsset* sources[] = {source, source->GetGraphChild(0), sourceB};
    for (size_t i = 0; i < 3; ++i) {
        // A copy carries its definition's id as its node id, which is how an instance leads back
        // to its source.
        EXPECT_EQ(copies[i]->GetNodeId(), sources[i]->GetId());
        EXPECT_EQ(copies[i]->GetMediator(), &mediator);
        ASSERT_TRUE(copies[i]->HasRealAsset());
        // Each copy has a component of its own under the same name. What may be shared is the
        // buffer inside it.
        EXPECT_NE(copies[i]->GetRealAssetHandle().Get(), sources[i]->GetRealAssetHandle().Get());
        EXPECT_EQ(copies[i]->GetRealAssetHandle()->GetName(), sources[i]->GetName());
    }
    // The model's copy shares the definition's buffer; only the plain
    // non-root copy is announced.
    EXPECT_EQ(Holder(copies[2])->GetSharedBuffer(), Holder(sourceB)->GetSharedBuffer());
    // The root is announced by nobody here and the model has a buffer, so r and b do not appear in
    // the log.
    EXPECT_EQ(m_Dispatch.m_Log, (NoteLog{"added a"}));
    EXPECT_EQ(ThrownCode([&] { Library().InstantiateSourceAsset(nullptr, &mediator, true); }), 0x800432C8u);
    // Cleared while the copies it registered still exist, and only then are they deleted.
    mediator.Clear();
    DeleteTree(copy);
}

// Sources live in the link graph only: asked about the tree, they answer as
// assets with no place there (and take none by being asked), while their
// instances are placed as usual and are known by the sources' ids.
TEST_F(LibraryTest, SourcesStayOutOfTheTreeWhileTheirInstancesArePlaced)
{
    CAsset* r = Make(kTypeGroup, u"r");
    CAsset* a = Make(kTypeGroup, u"a");
    a->AddChild(Make(kTypeModel, u"b"));
    r->AddChild(a);
    CVAsset* source = Library().AddSourceAsset(r);
    CVAsset* sourceA = source->GetGraphChild(0);
    CVAsset* sourceB = sourceA->GetGraphChild(0);

    CNotingMediator mediator;
    CVAsset* copy = Library().InstantiateSourceAsset(source, &mediator, true);

    // The questions cover the tree, time, slides and paths. They must return empty answers and not
    // fail, because a definition has no tree node to ask.
    for (CVAsset* definition : {source, sourceA, sourceB}) {
        EXPECT_EQ(definition->GetTreeParent(), nullptr);
        EXPECT_EQ(definition->GetSnapshotTreeParent(), nullptr);
        EXPECT_EQ(definition->GetSnapshotTimeParent(), nullptr);
        EXPECT_EQ(definition->GetTimeParentContext(), nullptr);
        EXPECT_EQ(definition->GetSlideCount(), 0);
        EXPECT_FALSE(definition->GetSlideMemento(0));
        CSnapshotSlideEntry entry;
        EXPECT_FALSE(definition->GetSnapshotSlide(0, entry));
        // Graph children are no tree children.
        EXPECT_EQ(definition->ResolvePath(CString(u"parent")), nullptr);
        EXPECT_EQ(definition->ResolvePath(CString(u"a")), nullptr);
        // Asked last on purpose: a question above that created a tree node as a side effect would
        // show up here.
        EXPECT_EQ(definition->FindTreeNode(), nullptr) << NameOf(definition);
    }
    // A path names children with dots between them, and the word parent climbs one level, so a.b
    // and then parent.parent leads back to the copy.
    CVAsset* copyB = copy->ResolvePath(CString(u"a.b"));
    ASSERT_NE(copyB, nullptr);
    EXPECT_EQ(copyB->GetNodeId(), sourceB->GetId());
    EXPECT_EQ(copyB->ResolvePath(CString(u"parent.parent")), copy);
    // Containment looks down the tree and compares source ids. The root's copy contains b, while
    // b's copy does not contain the root.
    EXPECT_TRUE(copy->GetTreeNode()->ContainsNodeId(sourceB->GetId()));
    EXPECT_FALSE(copyB->GetTreeNode()->ContainsNodeId(source->GetId()));

    // A source placed at last takes its place like any asset.
    std::unique_ptr<CVAsset> parent(copy->CreateCopy(false, false));
    parent->AddChild(sourceB);
    EXPECT_EQ(sourceB->GetTreeParent(), parent.get());
    EXPECT_EQ(parent->ResolvePath(CString(u"b")), sourceB);
    // Taken out again before the parent goes at the end of the scope, since the definition is
    // still in the library.
    sourceB->Detach();
    EXPECT_EQ(sourceB->GetTreeParent(), nullptr);
    mediator.Clear();
    DeleteTree(copy);
}

TEST_F(LibraryTest, ACopyOfADefinitionCopiesItsLinkedChildrenIntoTheLibrary)
{
    CAsset* r = Make(kTypeGroup, u"r");
    CAsset* a = Make(kTypeGroup, u"a");
    r->AddChild(a);
    a->AddChild(Make(kTypeGroup, u"b"));
    a->AddChild(Make(kTypeGroup, u"c"));
    CVAsset* source = Library().AddSourceAsset(r);

    std::unique_ptr<CVAsset> copy(source->CreateCopy(true, false));

    // The four sources r, a, b and c gain copies of a, b and c. The copied root is not entered and
    // belongs to the caller, hence 4 + 3 and the unique_ptr.
    EXPECT_EQ(Library().GetSourceAssets().size(), 4u + 3u);
    EXPECT_EQ(ChildNames(copy.get()), (std::vector<std::string>{"a"}));
    CVAsset* copyA = copy->GetGraphChild(0);
    EXPECT_NE(copyA, source->GetGraphChild(0));
    // The copy's children keep the order of the original's links.
    EXPECT_EQ(ChildNames(copyA), ChildNames(source->GetGraphChild(0)));
    // Each copy is entered under its own id, which is its node id too.
    EXPECT_EQ(Library().FindById(copyA->GetId()), copyA);
    EXPECT_EQ(copyA->GetNodeId(), copyA->GetId());
}

TEST_F(LibraryTest, AComponentMadeFromADefinitionIsACopyOfItsComponent)
{
    CVAsset* source = Library().AddSourceAsset(Make(kTypeModel, u"shape"));
    // The caller owns the new component. It is separate from the definition's, yet the two use the
    // same shared buffer, so the data is not duplicated.
    std::unique_ptr<CAsset> component(Library().CreateComponentFromSourceAsset(source->GetId()));
    EXPECT_NE(component.get(), source->GetRealAssetHandle().Get());
    EXPECT_EQ(component->GetName(), CString(u"shape"));
    EXPECT_EQ(component->GetSharedBuffer(), Holder(source)->GetSharedBuffer());
    EXPECT_EQ(ThrownCode([&] { Library().CreateComponentFromSourceAsset(CGUID(4, 4, 4, 4)); }), 0x800432CAu);
}

TEST_F(LibraryTest, APurgeDisposesTheDefinitionsWithoutInstances)
{
    CVAsset* used = Library().AddSourceAsset(Make(kTypeModel, u"used"));
    CVAsset* unused = Library().AddSourceAsset(Make(kTypeModel, u"unused"));
    // Ids are read before the purge, because the unused asset can no longer be asked once it is
    // disposed.
    const CGUID usedId = used->GetId(), unusedId = unused->GetId();
    const CGUID usedBuffer = used->GetLibrarySourceId(), unusedBuffer = unused->GetLibrarySourceId();
    // The instance count is what the purge goes by. This one increment is the sole difference
    // between the two models.
    used->IncrementDynamicInstances();

    Library().PurgeUnusedSourceAssets();

    EXPECT_EQ(Library().FindById(usedId), used);
    EXPECT_EQ(Library().FindById(unusedId), nullptr);
    EXPECT_FALSE(Library().FindCachedBuffer(usedBuffer).IsEmpty());
    EXPECT_TRUE(Library().FindCachedBuffer(unusedBuffer).IsEmpty());
    ASSERT_EQ(m_Releases.released.size(), 1u);
    EXPECT_EQ(m_Releases.released[0], std::make_pair(int32_t{kBufferKindModel}, unusedBuffer));
}

TEST_F(LibraryTest, TheDispatcherHearsOfEveryDefinitionWithAComponent)
{
    Library().AddSourceAsset(Make(kTypeGroup, u"made"));
    // Has no component, so it appears in neither notice below.
    Library().AddSourceAssetFromMemento(CGUID(1, 0, 0, 0), CGUID(), CMemento::Create(kTypeGroup));
    Library().NotifyAssetsRemoved();
    Library().NotifyAssetsAdded();
    // Adding the group had told the dispatcher nothing, so the log holds just the two explicit
    // notices.
    EXPECT_EQ(m_Dispatch.m_Log, (NoteLog{"removed made", "added made"}));
    Library().ClearSourceAssets();
    EXPECT_TRUE(Library().GetSourceAssets().empty());
}

TEST_F(LibraryTest, ResolvingBufferIdsAndLoadingChildren)
{
    const CGUID id(1, 0, 0, 0), bufferId(9, 9, 9, 9);
    Library().AddSourceAssetFromMemento(id, bufferId, CMemento::Create(kTypeModel));
    CVAsset* asset = Library().FindById(id);
    EXPECT_EQ(Library().GetSourceBufferId(id), bufferId);
    // Answers the earlier state and sets the mark in one step, so the first call gives 0 and later
    // ones 1.
    EXPECT_EQ(Library().TestAndSetResolved(asset), 0);
    EXPECT_EQ(Library().TestAndSetResolved(asset), 1);
    EXPECT_EQ(ThrownCode([&] { Library().TestAndSetResolved(nullptr); }), 0x800432C8u);
    EXPECT_EQ(ThrownCode([&] { Library().GetSourceBufferId(CGUID(2, 0, 0, 0)); }), 0x800432CAu);

    CAsset* parent = Make(kTypeGroup, u"parent");
    parent->AddChild(Make(kTypeGroup, u"a"));
    CVAsset* source = Library().AddSourceAsset(parent);
    const CGUID childId(3, 0, 0, 0);
    Library().AddSourceAssetFromMemento(childId, CGUID(), CMemento::Create(kTypeGroup));
    // The parent already has a child with a component. This link adds one that has just a memento,
    // and loading the children must give it a component.
    Library().LinkSourceAssets(source->GetId(), childId);
    Library().LoadChildComponents(source);
    EXPECT_TRUE(Library().FindById(childId)->HasRealAsset());
    EXPECT_EQ(ThrownCode([&] { Library().LoadChildComponents(nullptr); }), 0x800432C8u);

    CAsset* made = nullptr;
    EXPECT_TRUE(Library().CreateComponentOfType(kTypeCamera, &made));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetTypeCode(), kTypeCamera);
    // The component was handed over through the pointer and joined no asset, so the caller deletes
    // it.
    delete made;
    EXPECT_EQ(ThrownCode([&] { Library().CreateComponentOfType(kTypeCamera, nullptr); }), 0x800432C8u);
}

// Definitions nest as deep as files do: converting, copying and instantiating
// a chain of 100,000 work on lists.
TEST_F(LibraryTest, DeepChainsAreConvertedCopiedAndInstantiated)
{
    constexpr int kDepth = 100000;
    CAsset* top = nullptr;
    // Built from the bottom up: each new group takes the chain so far as its child, and the last
    // one made is the top.
    for (int i = 0; i < kDepth; ++i) {
        CAsset* above = Make(kTypeGroup, u"g");
        if (top)
            above->AddChild(top);
        top = above;
    }
    CVAsset* source = Library().AddSourceAsset(top);
    EXPECT_EQ(Library().GetSourceAssets().size(), static_cast<size_t>(kDepth));

    std::unique_ptr<CVAsset> copy(source->CreateCopy(true, false));
    // The copy adds 99,999 sources to the 100,000 there, as its root is not entered: 199,999 in
    // all.
    EXPECT_EQ(Library().GetSourceAssets().size(), static_cast<size_t>(2 * kDepth - 1));

    CNotingMediator mediator;
    CVAsset* instance = Library().InstantiateSourceAsset(source, &mediator, true);
    EXPECT_EQ(mediator.GetAssetCount(), kDepth);
    mediator.Clear();
    DeleteTree(instance);
}

}  // namespace
