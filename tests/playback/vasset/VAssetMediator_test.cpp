/*
 * Exercises a registry of assets keyed by id, together with the tree and queue work done through
 * it. Assets are registered by hand, or a whole tree at a time, and then looked up by id, source
 * id, name or type. The tree tests share a fixture of four linked assets and a mediator subclass
 * that logs each departure, so the order of disposal can be read back. The queue tests put an
 * asset up for disposal or detaching and then process the queue, destroy the asset first or clear
 * the mediator. Assets and mediator point at each other, so much of what is checked is that
 * neither side keeps a stale link.
 */
#include "playback/vasset/VAssetMediator.h"

#include <gtest/gtest.h>

#include "../PlaybackDoubles.h"
#include "foundation/ThrownCode.h"
#include "foundation/values/ComponentTypes.h"
#include "playback/library/Library.h"
#include "playback/presentation/PresentationData.h"
#include "playback/vasset/VAssetNode.h"

namespace {

TEST(VAssetMediator, KeepsTheFirstAssetOfAnIdUntilThatOneLeaves)
{
    CTestPresentation presentation;
    CVAssetMediator& mediator = presentation.GetAssetMediator();
    EXPECT_EQ(presentation.GetMediator(), &mediator);
    EXPECT_EQ(mediator.GetHost(), &presentation);
    CTestVAsset first(kTypeGroup, presentation.GetActivationHost(), u"first");
    CTestVAsset second(kTypeGroup, presentation.GetActivationHost(), u"second");
    first.SetId(CGUID(5, 5, 5, 5));
    // Both assets carry the same id on purpose, so the second registration collides with the first
    // and must not replace it.
    second.SetId(CGUID(5, 5, 5, 5));

    mediator.Register(&first);
    mediator.Register(&second);
    EXPECT_EQ(mediator.FindById(CGUID(5, 5, 5, 5)), &first);
    mediator.Unregister(&second);  // not the one registered: the entry stays
    EXPECT_EQ(mediator.FindById(CGUID(5, 5, 5, 5)), &first);
    mediator.Unregister(&first);
    EXPECT_EQ(mediator.FindById(CGUID(5, 5, 5, 5)), nullptr);
    EXPECT_EQ(mediator.GetAssetCount(), 0);
}

TEST(VAssetMediator, FindsTheInstancesMadeFromAnAsset)
{
    CTestPresentation presentation;
    CVAssetMediator& mediator = presentation.GetAssetMediator();
    CPresentationData* host = presentation.GetActivationHost();
    CTestVAsset source(kTypeGroup, host, u"source"), copy(kTypeGroup, host, u"copy"), other(kTypeGroup, host, u"other");
    source.SetId(CGUID(1, 0, 0, 0));
    copy.SetId(CGUID(3, 0, 0, 0));
    other.SetId(CGUID(2, 0, 0, 0));
    // The node id is what ties an instance to its source: copy names source's id here, while other
    // names nothing and must stay out of the result.
    copy.SetNodeId(source.GetId());
    // Registered as ids 3, 2, 1, so a result of source before copy cannot come from the order of
    // registration.
    for (CVAsset* asset : std::initializer_list<CVAsset*>{&copy, &other, &source})
        mediator.Register(asset);

    EXPECT_EQ(mediator.FindAssets(source.GetId()), (std::vector<CVAsset*>{&source, &copy}));  // in id order
    EXPECT_EQ(mediator.GetAssetMemento(&other), other.GetMemento());
    // No library source asset to make its component from.
    EXPECT_EQ(ThrownCode([&] { mediator.LoadRealAsset(&other); }), kErrorLibraryNotFound);
    EXPECT_EQ(ThrownFailure([&] { mediator.LoadRealAsset(nullptr); }), "0x80004005: a component loaded for no asset");
    mediator.Clear();
    EXPECT_EQ(mediator.FindById(source.GetId()), nullptr);
}

// Notes the order in which assets leave it.
class CLoggingMediator : public CVAssetMediator {
public:
    using CVAssetMediator::CVAssetMediator;
    void Unregister(CVAsset* asset) override
    {
        // The name is read before the base call, while the entry is still in place, and the list
        // therefore shows the order in which the calls arrive.
        m_Left.push_back(NameOf(asset));
        CVAssetMediator::Unregister(asset);
    }
    std::vector<std::string> m_Left;
};

// Counts its destructions, so a second delete shows (and ASan reports it).
class CCountedAsset : public CTestVAsset {
public:
    CCountedAsset(CPresentationData* host, int32_t& deaths)
        : CTestVAsset(kTypeGroup, host, u"counted"), m_Deaths(deaths)
    {
    }
    ~CCountedAsset() override { ++m_Deaths; }

private:
    // The counter belongs to the test and has to outlive the asset, because the destructor writes
    // to it.
    int32_t& m_Deaths;
};

class VAssetMediatorTree : public ::testing::Test {
protected:
    VAssetMediatorTree()
    {
        uint32_t id = 0;
        // Ids follow the list: root 1, a 2, b 3, c 4. Each asset gets the mediator set as well as
        // being registered, as these are two separate steps.
        for (CTestVAsset* asset : {&root, &a, &b, &c}) {
            asset->SetId(CGUID(++id, 0, 0, 0));
            asset->SetMediator(&mediator);
            mediator.Register(asset);
        }
        root.GetTreeNode()->AddChild(&a);
        a.GetTreeNode()->AddChild(&b);
        a.GetTreeNode()->AddChild(&c);
    }

    // The order of these members matters. The host comes from the presentation, and the mediator
    // and assets are built from those. Destruction runs backwards, so the assets go while the
    // mediator they point to still exists.
    CTestPresentation presentation;
    CPresentationData* host = presentation.GetActivationHost();
    CLoggingMediator mediator{&presentation};
    CTestVAsset root{kTypeScene, host, u"root"}, a{kTypeGroup, host, u"a"}, b{kTypeModel, host, u"b"},
        c{kTypeGroup, host, u"c"};
};

TEST_F(VAssetMediatorTree, LooksUpByExactNameAndEveryBitOfTheType)
{
    EXPECT_EQ(mediator.FindByName(CString(u"b")), &b);
    EXPECT_EQ(mediator.FindByName(CString(u"B")), nullptr);
    EXPECT_EQ(mediator.FindByNameAndType(CString(u"b"), kTypeModel), &b);
    // The name c exists, but as a group, so the type alone makes this lookup fail.
    EXPECT_EQ(mediator.FindByNameAndType(CString(u"c"), kTypeModel), nullptr);
    EXPECT_EQ(mediator.FindByNameAndType(CString(u"root"), kTypeScene), &root);

    CVAssetMediator fresh(&presentation);
    // One call on the root takes in all four assets and also moves them to the new mediator, down
    // to c two levels below.
    fresh.RegisterTree(&root);
    EXPECT_EQ(fresh.GetAssetCount(), 4);
    EXPECT_EQ(c.GetMediator(), &fresh);
}

TEST_F(VAssetMediatorTree, DisposingATreeUnregistersChildrenBeforeParents)
{
    mediator.DisposeTree(&root);
    // Children leave in their list order and a parent follows its last child: b and c, then a,
    // then root.
    EXPECT_EQ(mediator.m_Left, (std::vector<std::string>{"b", "c", "a", "root"}));
    EXPECT_EQ(mediator.GetAssetCount(), 0);
    EXPECT_EQ(a.GetTreeNode()->GetParent(), nullptr);
    EXPECT_EQ(a.GetTreeNode()->GetChildCount(), 0);
    EXPECT_EQ(root.GetTreeNode()->GetChildCount(), 0);
}

TEST_F(VAssetMediatorTree, AttachingJoinsTheClockThatDrivesTheParent)
{
    CTestVAsset child(kTypeGroup, host, u"child");
    // No clock at a or above it: the failure comes after the tree link.
    EXPECT_EQ(ThrownFailure([&] { mediator.AttachChild(&a, &child); }),
              "0x80004005: a child attached where no clock drives it");
    // The link survives the failure, which is why the test has to remove this child itself further
    // down.
    EXPECT_EQ(child.GetTreeNode()->GetParent(), &a);

    root.SetHasTimeContext(true);  // a's subtree is driven by root's clock now
    EXPECT_EQ(child.GetTreeNode()->GetTimeParent(), &root);
    CTestVAsset late(kTypeGroup, host, u"late");
    // Neither b nor a has a clock, so the search climbs from b through a to root.
    EXPECT_TRUE(mediator.AttachChild(&b, &late));
    EXPECT_EQ(late.GetTreeNode()->GetTimeParent(), &root);
    EXPECT_TRUE(mediator.DetachChild(&b, &late));
    EXPECT_EQ(late.GetTreeNode()->GetTimeParent(), nullptr);
    EXPECT_EQ(b.GetTreeNode()->GetChildCount(), 0);
    // The child is a local and is destroyed before the fixture's a, so it is taken out of the tree
    // first.
    a.GetTreeNode()->RemoveChild(&child);
    root.SetHasTimeContext(false);
}

TEST_F(VAssetMediatorTree, CopiesChildrenDeeplyInOrder)
{
    CTestVAsset copy(kTypeGroup, host, u"copy");
    mediator.CloneChildren(&a, &copy);
    ASSERT_EQ(copy.GetTreeNode()->GetChildCount(), 2);
    // The clones are new objects that the test has to delete. Declared after copy, these pointers
    // release them before their parent goes.
    std::unique_ptr<CVAsset> first(copy.GetTreeNode()->GetChild(0)), second(copy.GetTreeNode()->GetChild(1));
    EXPECT_EQ(NameOf(first.get()), "b");
    EXPECT_EQ(NameOf(second.get()), "c");
    // A clone that had kept b's id 3 would not be found here, since the first asset registered
    // under an id holds the entry.
    EXPECT_EQ(mediator.FindById(first->GetId()), first.get());  // registered
}

TEST(VAssetMediator, DisposesAQueuedAssetOnceAndForgetsDestroyedOnes)
{
    CTestPresentation presentation;
    CVAssetMediator& mediator = presentation.GetAssetMediator();
    int32_t deaths = 0;
    // Made with a plain new because processing the disposal queue deletes it.
    auto* twice = new CCountedAsset(presentation.GetActivationHost(), deaths);
    twice->SetMediator(&mediator);
    mediator.Register(twice);
    mediator.QueueDispose(twice);
    mediator.QueueDispose(twice);
    EXPECT_TRUE(mediator.HasPendingDisposals());
    mediator.ProcessPendingDisposals();
    EXPECT_EQ(deaths, 1);
    EXPECT_FALSE(mediator.HasPendingDisposals());
    EXPECT_EQ(mediator.GetAssetCount(), 0);

    // Destroyed while queued: nothing is left to reach it.
    auto gone = std::make_unique<CCountedAsset>(presentation.GetActivationHost(), deaths);
    gone->SetMediator(&mediator);
    mediator.QueueDispose(gone.get());
    mediator.QueueDetach(gone.get());
    // The asset sits in both queues at this point, so its destruction has to take it out of each.
    // The count of 2 below is one death from the first asset and one from this reset, with none
    // added by processing.
    gone.reset();
    EXPECT_FALSE(mediator.HasPendingDisposals());
    EXPECT_FALSE(mediator.HasPendingDetaches());
    mediator.ProcessPendingDisposals();
    mediator.ProcessPendingDetaches();
    EXPECT_EQ(deaths, 2);

    // Clear forgets the queues with the registry.
    CTestVAsset kept(kTypeGroup, presentation.GetActivationHost(), u"kept");
    // This asset lives on the stack, so a disposal that was still pending and then processed would
    // delete something never allocated with new.
    mediator.QueueDispose(&kept);
    mediator.QueueDetach(&kept);
    mediator.Clear();
    EXPECT_FALSE(mediator.HasPendingDisposals());
    EXPECT_FALSE(mediator.HasPendingDetaches());
    EXPECT_EQ(kept.GetPendingIn(), nullptr);
}

TEST(VAssetMediator, WithoutAPresentationNothingIsLoadedOrLinked)
{
    CVAssetMediator mediator(nullptr);
    CTestPresentation presentation;
    CTestVAsset asset(kTypeGroup, presentation.GetActivationHost(), u"asset");
    // The missing presentation is reported before any library is looked for: with a presentation,
    // the same call on an asset without a source fails with kErrorLibraryNotFound.
    EXPECT_EQ(ThrownCode([&] { mediator.LoadRealAsset(&asset); }), kErrorGeneric);
    EXPECT_EQ(ThrownCode([&] { mediator.LinkRealAssets(&asset, &asset); }), kErrorGeneric);
    EXPECT_EQ(ThrownCode([&] { mediator.UnlinkRealAssets(&asset, &asset); }), kErrorGeneric);
    // Unlike the three calls above, asking for the base URL gives a default value instead of
    // throwing.
    EXPECT_EQ(mediator.GetBaseURL(), CString());
}

}  // namespace
