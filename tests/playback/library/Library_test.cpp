/*
 * Checks the library in its role as mediator of its assets: registering them by id, loading their
 * components, disposing of them and reporting memory. Loading takes one of two paths. A definition
 * without a buffer id gets a new component from the factory, while one with a buffer id takes the
 * component cached under it, so CacheBuffer has to come before LoadRealAsset. Disposing also
 * undoes links and lets go of the cached buffer.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../LibraryDoubles.h"
#include "foundation/ThrownCode.h"
#include "playback/vasset/VAssetNode.h"
#include "properties/ids/PropertyTable.h"

namespace {

using LibraryMediatorTest = LibraryTest;

TEST_F(LibraryMediatorTest, RegisteringKeepsTheFirstAssetOfAnIdAndUnregisteringOnlyItsOwn)
{
    const CGUID id(1, 2, 3, 4);
    // Both assets get the same id below, so each check tells by address which of them the library
    // kept.
    CTestVAsset first(kTypeGroup, Host(), u"first"), second(kTypeGroup, Host(), u"second");
    first.SetId(id);
    second.SetId(id);

    Library().Register(&first);
    Library().Register(&second);
    EXPECT_EQ(Library().FindById(id), &first);
    EXPECT_EQ(first.GetNodeId(), id);
    EXPECT_EQ(Library().FindAssets(id), (std::vector<CVAsset*>{&first}));
    EXPECT_TRUE(Library().FindAssets(CGUID(9, 9, 9, 9)).empty());

    // The second was never entered, so removing it must not remove the first, although their ids
    // are equal.
    Library().Unregister(&second);
    EXPECT_EQ(Library().FindById(id), &first);
    Library().Unregister(&first);
    EXPECT_EQ(Library().FindById(id), nullptr);
    // Null is accepted by both calls and changes nothing.
    Library().Register(nullptr);
    Library().Unregister(nullptr);
}

TEST_F(LibraryMediatorTest, LoadingGivesAPlainDefinitionANewComponentWithItsValues)
{
    const CGUID id(1, 0, 0, 0);
    CMementoPtr memento = CMemento::Create(kTypeGroup);
    memento->SetString(kPropertyAssetName, CString(u"stored"));
    Library().AddSourceAssetFromMemento(id, CGUID(), memento);
    CVAsset* asset = Library().FindById(id);
    // No component yet, so no memento to give out. Once loaded, the answer is the component's own
    // memento holder.
    EXPECT_EQ(Library().GetAssetMemento(asset), nullptr);

    CAsset* component = Library().LoadRealAsset(asset);
    ASSERT_NE(component, nullptr);
    EXPECT_EQ(asset->GetRealAssetHandle().Get(), component);
    EXPECT_EQ(component->GetName(), CString(u"stored"));
    EXPECT_EQ(Library().GetAssetMemento(asset), component->GetMementoHolder().Get());
    EXPECT_EQ(m_Dispatch.m_Log, (NoteLog{"added stored"}));
    // Loaded once.
    const int made = m_Factory.made;
    EXPECT_EQ(Library().LoadRealAsset(asset), component);
    EXPECT_EQ(m_Factory.made, made);
    // A null asset gives the code used for a definition that is not found, not the null argument
    // code seen in other calls.
    EXPECT_EQ(ThrownCode([&] { Library().LoadRealAsset(nullptr); }), 0x800432CAu);
}

TEST_F(LibraryMediatorTest, LoadingADefinitionWithABufferIdTakesTheCachedComponent)
{
    ZVSharedPtr<CAsset> cached(Make(kTypeModel, u"mesh"));
    const CGUID bufferId = *cached->GetSharedBuffer()->GetUniqueID();
    Library().CacheBuffer(cached, bufferId, false);
    const CGUID id(1, 0, 0, 0), missing(2, 0, 0, 0);
    CMementoPtr memento = CMemento::Create(kTypeModel);
    memento->SetString(kPropertyAssetName, CString(u"box"));
    Library().AddSourceAssetFromMemento(id, bufferId, memento);
    // A definition may name a buffer that is not cached. Adding it succeeds, and the failure comes
    // when it is loaded.
    Library().AddSourceAssetFromMemento(missing, CGUID(7, 7, 7, 7), CMemento::Create(kTypeModel));

    CVAsset* asset = Library().FindById(id);
    // The definition takes the cached component itself, not a copy. Its stored name box therefore
    // replaces mesh on the very object the test holds.
    EXPECT_EQ(Library().LoadRealAsset(asset), cached.Get());
    EXPECT_EQ(cached->GetName(), CString(u"box"));
    EXPECT_EQ(dynamic_cast<CHolderComponent*>(cached.Get())->prepared, 1);
    EXPECT_TRUE(asset->IsLibrarySource());
    // A definition with a buffer id is announced by the library, not here.
    EXPECT_TRUE(m_Dispatch.m_Log.empty());

    EXPECT_EQ(ThrownFailure([&] { Library().LoadRealAsset(Library().FindById(missing)); }),
              "0x800432D5: an asset's buffer is not cached");
}

// A component owns a shared buffer exactly when its definition names one;
// streamed media are let off.
TEST_F(LibraryMediatorTest, TheBufferRuleHoldsExceptForVideoAndMusic)
{
    // A thrown code of 0 means that loading succeeds. A model loaded without an id owns a buffer
    // that its definition does not name, and a group cached under an id has none to match it. Both
    // are mismatches and throw.
    struct Case {
        const char* name;
        int32_t typeCode;
        bool withBufferId;  // cached component of the type, which owns a buffer by its kind
        uint32_t thrown;
    } cases[] = {
        {"a model without a buffer id", kTypeModel, false, kErrorGeneric},
        {"a group with a buffer id", kTypeGroup, true, kErrorGeneric},
        {"music with a buffer id", kTypeMusic, true, 0},
        {"video with a buffer id", kTypeVideo, true, 0},
        {"a model with a buffer id", kTypeModel, true, 0},
        {"a group without", kTypeGroup, false, 0},
    };
    for (const Case& c : cases) {
        CTestPresentation presentation;
        CLibrary& library = *presentation.GetLibrary();
        // Stays null when the case has no buffer id, which sends loading to the factory.
        CGUID bufferId;
        if (c.withBufferId) {
            CAsset* component = nullptr;
            m_Factory.CreateComponent(presentation.GetActivationHost(), c.typeCode, &component);
            // A fixed key is used because a group has no shared buffer whose id could be asked
            // for.
            bufferId = CGUID(5, 5, 5, 5);
            library.CacheBuffer(ZVSharedPtr<CAsset>(component), bufferId, false);
        }
        const CGUID id(1, 0, 0, 0);
        library.AddSourceAssetFromMemento(id, bufferId, CMemento::Create(c.typeCode));
        EXPECT_EQ(ThrownCode([&] { library.LoadRealAsset(library.FindById(id)); }), c.thrown) << c.name;
    }
    EXPECT_EQ(ThrownFailure([&] {
                  CTestPresentation presentation;
                  presentation.GetLibrary()->AddSourceAssetFromMemento(CGUID(1, 0, 0, 0), CGUID(),
                                                                       CMemento::Create(kTypeModel));
                  // GetRealAsset reaches the same check as LoadRealAsset, so first use of an asset
                  // can throw too.
                  presentation.GetLibrary()->FindById(CGUID(1, 0, 0, 0))->GetRealAsset();
              }),
              "0x80004005: a component's shared buffer does not match its asset's buffer id");
}

TEST_F(LibraryMediatorTest, DestroyingUnlinksTheAssetAndReleasesItsBuffer)
{
    CVAsset* parent = Library().AddSourceAsset(Make(kTypeGroup, u"parent"));
    CVAsset* asset = Library().AddSourceAsset(Make(kTypeModel, u"model"));
    CVAsset* child = Library().AddSourceAsset(Make(kTypeGroup, u"child"));
    Library().LinkSourceAssets(parent->GetId(), asset->GetId());
    Library().LinkSourceAssets(asset->GetId(), child->GetId());
    // Read now, since the asset cannot be asked after it is disposed.
    const CGUID id = asset->GetId(), bufferId = asset->GetLibrarySourceId();
    const int live = CHolderComponent::s_Live;

    Library().DisposeTree(asset);

    EXPECT_EQ(Library().FindById(id), nullptr);
    // The links are cut on both sides, while the parent and the child themselves live on.
    EXPECT_EQ(parent->GetChildCount(), 0);
    EXPECT_EQ(child->GetParentCount(), 0);
    EXPECT_TRUE(Library().FindCachedBuffer(bufferId).IsEmpty());
    // The cache and the asset were the component's holders, so it dies with the asset. The two
    // groups keep theirs, and one buffer is reported as released.
    EXPECT_EQ(CHolderComponent::s_Live, live - 1);
    EXPECT_EQ(m_Releases.released.size(), 1u);
    // The null code here differs from the one QueueDispose throws.
    EXPECT_EQ(ThrownCode([&] { Library().DisposeTree(nullptr); }), 0x800432CBu);
}

TEST_F(LibraryMediatorTest, DisposingDeletesTheAssetAndReleasesItsBuffer)
{
    CVAsset* asset = Library().AddSourceAsset(Make(kTypeModel, u"model"));
    CVAsset* other = Library().AddSourceAsset(Make(kTypeModel, u"other"));
    const CGUID id = asset->GetId(), bufferId = asset->GetLibrarySourceId();
    // A copy shares the component, so the buffer stays.
    ZVSharedPtr<CAsset> sharer = other->GetRealAssetHandle();

    Library().QueueDispose(asset);
    Library().QueueDispose(other);

    EXPECT_EQ(Library().FindById(id), nullptr);
    EXPECT_TRUE(Library().GetSourceAssets().empty());
    EXPECT_TRUE(Library().FindCachedBuffer(bufferId).IsEmpty());
    // The entry left is the other model's, kept because the sharer handle still holds its
    // component. Its asset is gone from the library all the same.
    EXPECT_EQ(Library().GetCachedBuffers().size(), 1u);
    EXPECT_EQ(ThrownCode([&] { Library().QueueDispose(nullptr); }), 0x800432C8u);
}

TEST_F(LibraryMediatorTest, TheBaseUrlAndTheMemoryReport)
{
    m_Presentation.SetBaseURL(CString(u"http://host/dir/"));
    EXPECT_EQ(Library().GetBaseURL(), CString(u"http://host/dir/"));
    CTrackedObject& record = Library().GetTrackedObject();
    // The size before anything is added serves as the base, so the check does not depend on what
    // an empty library reports.
    const int32_t empty = record.GetOwnSize();
    Library().AddSourceAsset(Make(kTypeModel, u"model"));
    Library().AddSourceAsset(Make(kTypeGroup, u"group"));
    // Two sources and one cached buffer, 32 bytes each.
    EXPECT_EQ(record.GetOwnSize() - empty, 3 * 32);
    EXPECT_EQ(record.GetChildCount(), 1);
}

}  // namespace
