/*
 * Checks how slide states are copied back into an asset's instance memento, and how overrides that
 * no longer matter are pruned from the slides. CFakeVAsset holds real mementos and links the
 * instance under each slide state, so a slide reads through to the instance for a value it does
 * not store itself. A request writes to the asset through Apply, while ResolveMemento finds a
 * memento by key through CFakeLookup. The client mode flag outlives a single test and can switch
 * Apply off, so the fixture resets it.
 */
#include "properties/containers/StateRestore.h"

#include <gtest/gtest.h>

#include "properties/containers/ClientMode.h"
#include "properties/ids/PropertyLookup.h"

namespace {

// A virtual asset whose slide states link into its instance memento.
struct CFakeVAsset : IVAssetMementos {
    CFakeVAsset()
    {
        instance = CMemento::Create(kTypeCamera);
        saved = CMemento::Create(kTypeCamera);
    }
    CMementoPtr AddSlide()
    {
        // The null pointer still takes a slot, so later slides keep counting from it.
        CMementoPtr slide;
        slides.push_back(slide);
        return slide;
    }
    CMementoPtr AddSlideState()
    {
        CMementoPtr slide = CMemento::Create(kTypeCamera);
        slide->AddChild(instance);
        slides.push_back(slide);
        return slide;
    }
    CMementoPtr GetInstanceMemento() const override { return instance; }
    CMementoPtr GetKeptMemento() const override { return saved; }
    int32_t GetSlideCount() const override { return static_cast<int32_t>(slides.size()); }
    // There is no bounds check: the index must lie between 0 and GetSlideCount() - 1.
    CMementoPtr GetSlideMemento(int32_t index) const override { return slides[static_cast<size_t>(index)]; }

    CMementoPtr instance;
    CMementoPtr saved;
    std::vector<CMementoPtr> slides;
};

struct CFakeLookup : IVAssetLookup {
    IVAssetMementos* FindVAsset(const CGUID& key) override { return key == CGUID(1, 0, 0, 0) ? asset : nullptr; }
    IVAssetMementos* asset = nullptr;
};

std::vector<int32_t> StoredIds(const CPropertyContainer& container)
{
    std::vector<int32_t> ids;
    container.GetStoredPropertyIds(ids);
    return ids;
}

struct StateRestore : ::testing::Test {
    ~StateRestore() override { ResetClientModeFlag(); }
};

TEST_F(StateRestore, FirstSlideWithAStateFromTheIndexOnIsApplied)
{
    CFakeVAsset asset;
    asset.AddSlide();  // no state
    CMementoPtr first = asset.AddSlideState();
    CMementoPtr second = asset.AddSlideState();
    first->SetFloat(kPropertyFov, 10.0f);
    second->SetFloat(kPropertyFov, 20.0f);
    // Slot 0 has no state, so a search from -5 ends at slot 1. Starting at 2 finds slot 2 itself,
    // and 3 is past the end and gives an empty pointer.
    EXPECT_EQ(asset.GetFirstSlideMementoFrom(-5).Get(), first.Get());
    EXPECT_EQ(asset.GetFirstSlideMementoFrom(2).Get(), second.Get());
    EXPECT_TRUE(asset.GetFirstSlideMementoFrom(3).IsEmpty());

    CStateApplyRequest(nullptr, CStateApplyRequest::kRestore).Apply(asset);
    EXPECT_EQ(asset.instance->GetFloat(kPropertyFov), 10.0f);
    EXPECT_EQ(asset.saved->GetFloat(kPropertyFov), 10.0f);

    // Starting at index 2 skips the first state, so 20 replaces the 10 restored above.
    RestoreVAssetState(asset, 2);
    EXPECT_EQ(asset.instance->GetFloat(kPropertyFov), 20.0f);
}

TEST_F(StateRestore, OtherKindsAndClientModeDoNothing)
{
    CFakeVAsset asset;
    asset.AddSlideState()->SetFloat(kPropertyFov, 10.0f);
    CStateApplyRequest(nullptr, 3).Apply(asset);
    CStateApplyRequest(nullptr, 6).Apply(asset);
    SetClientModeFlag(0x20 | 0x40);
    EXPECT_TRUE(IsClientModeSet());
    CStateApplyRequest(nullptr, CStateApplyRequest::kRestore).Apply(asset);
    EXPECT_TRUE(StoredIds(*asset.instance).empty());

    SetClientModeFlag(0x20);  // only bit 0x40 counts
    EXPECT_FALSE(IsClientModeSet());
    CStateApplyRequest(nullptr, CStateApplyRequest::kRestore).Apply(asset);
    EXPECT_EQ(asset.instance->GetFloat(kPropertyFov), 10.0f);
}

TEST_F(StateRestore, PruneDropsOverridesThatEverySlideShares)
{
    CFakeVAsset asset;
    CMementoPtr a = asset.AddSlideState();
    asset.AddSlide();
    CMementoPtr b = asset.AddSlideState();
    asset.instance->SetFloat(kPropertyFov, 45.0f);
    // Localizing stores the 45 read through the instance in the slide itself, which makes it an
    // override equal to the instance's value.
    a->LocalizeProperty(kPropertyFov);
    b->LocalizeProperty(kPropertyFov);
    // same numbers in objects of their own still count as equal
    a->SetColorProperty(kPropertyFogColor, CSharedColor::Make(0.0f, 0.0f, 0.0f, 0.0f));
    // a value one slide changes is kept everywhere
    a->SetFloat(kPropertyClipNear, 1.0f);
    b->LocalizeProperty(kPropertyClipNear);

    PruneVAssetStateOverrides(asset);
    EXPECT_EQ(StoredIds(*a), std::vector<int32_t>{kPropertyClipNear});
    EXPECT_EQ(StoredIds(*b), std::vector<int32_t>{kPropertyClipNear});
    EXPECT_EQ(a->GetFloat(kPropertyFov), 45.0f);

    // kind 5 restores from the second slide on, then prunes
    asset.instance->SetFloat(kPropertyClipNear, 2.0f);
    b->SetFloat(kPropertyClipNear, 7.0f);
    a->SetFloat(kPropertyClipNear, 7.0f);
    // The order matters: the restore first raises the instance from 2 to 7, and only then do the
    // 7s in both slides match it and get dropped.
    CStateApplyRequest(nullptr, CStateApplyRequest::kRestoreAndPrune).Apply(asset);
    EXPECT_EQ(asset.instance->GetFloat(kPropertyClipNear), 7.0f);
    EXPECT_TRUE(StoredIds(*a).empty());
    EXPECT_TRUE(StoredIds(*b).empty());
}

TEST_F(StateRestore, ResolveMementoLooksTheAssetUpForKindsUpToFive)
{
    CFakeVAsset asset;
    CFakeLookup lookup;
    lookup.asset = &asset;
    // The request carries the key 9,9,9,9, but the lookups below go by the key passed to
    // ResolveMemento.
    const CStateApplyRequest request(3, CGUID(9, 9, 9, 9), &lookup, CStateApplyRequest::kRestore);
    EXPECT_EQ(request.GetStateIndex(), 3);
    // Starts as true so that the write of false on a successful lookup is visible.
    bool flag = true;
    EXPECT_EQ(request.ResolveMemento(CGUID(1, 0, 0, 0), flag).Get(), asset.instance.Get());
    EXPECT_FALSE(flag);
    EXPECT_TRUE(request.ResolveMemento(CGUID(2, 0, 0, 0), flag).IsEmpty());

    flag = true;
    // Kind 6 yields nothing although the key is known, and the flag keeps its value.
    EXPECT_TRUE(CStateApplyRequest(&lookup, 6).ResolveMemento(CGUID(1, 0, 0, 0), flag).IsEmpty());
    EXPECT_TRUE(flag);
    EXPECT_TRUE(CStateApplyRequest(nullptr, 4).ResolveMemento(CGUID(1, 0, 0, 0), flag).IsEmpty());
}

}  // namespace
