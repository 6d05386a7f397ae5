/*
 * Checks how an asset made dynamic is fitted in below a parent: which slides it gets states on,
 * which attachments are announced, and how far the keys of its animation tracks move. The first
 * fixture uses test assets and reads their slide states and the dispatch log. The second uses
 * assets with real components, because the key tests need real tracks. The steps are tried one at
 * a time on a helper, and together through MakeDynamic and AddChild.
 */
#include "playback/vasset/DynamicObjectHelper.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "../SlideDoubles.h"
#include "components/animation/AnimationTrack.h"
#include "components/animation/BezierAnimator.h"
#include "components/asset/Asset.h"
#include "foundation/ThrownCode.h"
#include "foundation/values/ComponentTypes.h"
#include "playback/presentation/Presentation.h"
#include "properties/ids/PropertyTable.h"

namespace {

class DynamicObjectHelperTest : public SlideTreeTest {
protected:
    // A parent with a four-slide clock, present on all four, slide 2 current,
    // and a copy not yet under it.
    DynamicObjectHelperTest() : m_Group(Make(u"group")), m_Copy(Make(u"copy"))
    {
        m_Group.m_SlideCount = 4;
        m_Group.SetHasTimeContext(true);
        for (int32_t i = 0; i < 4; ++i)
            Node(m_Group).EnsureSlideState(i);
        Node(m_Group).SetCurrentSlideIndex(2);
    }
    // Gives one letter per slide, s for a state and - for a gap. The text is as long as the
    // asset's own slide count, so --s is a state on slide 2 with no slides after it.
    std::string States(CVAsset& asset)
    {
        std::string text;
        for (int32_t i = 0; i < Node(asset).GetSlideCount(); ++i)
            text += Node(asset).GetSlide(i) ? "s" : "-";
        return text;
    }

    CSlideTestAsset& m_Group;
    CSlideTestAsset& m_Copy;
};

TEST_F(DynamicObjectHelperTest, UnderTheRootOnlyTheCurrentSlideGetsAStateAndOnlyWhenMissing)
{
    // The root's id is what makes the helper treat this group as the root.
    m_Group.SetId(CPresentation::GetRootAssetId());
    DynamicObjectHelper helper(&m_Copy);
    helper.SetTemplateSlide(0);  // plays no part under the root
    helper.SyncWithParent(&Node(m_Group));
    EXPECT_EQ(States(m_Copy), "--s");

    // The root without a present state there: nothing.
    Node(m_Group).SetCurrentSlideIndex(3);
    Node(m_Group).ClearSlideState(3);
    helper.SyncWithParent(&Node(m_Group));
    EXPECT_EQ(States(m_Copy), "--s");
}

TEST_F(DynamicObjectHelperTest, UnderAParentOnEverySlideTheTemplateStateIsCopiedToEachSlide)
{
    struct Case {
        int32_t templateSlide;
        int32_t statedAt;
    };
    // -1: the parent's current slide (2).
    for (const Case& c : {Case{-1, 2}, Case{0, 0}}) {
        CSlideTestAsset& copy = Make(u"copy2");
        // The copy starts with one state, on the slide that serves as the template. Priority 7
        // marks that state, so that the copies on the other slides can be told from newly made
        // empty ones.
        Node(copy).EnsureSlideState(c.statedAt);
        Node(copy).GetSlide(c.statedAt)->SetMemento(CMemento::Create(kTypeGroup));
        Node(copy).GetSlide(c.statedAt)->GetMementoHandle()->SetLong(kPropertyAssetPriority, 7);
        DynamicObjectHelper helper(&copy);
        helper.SetTemplateSlide(c.templateSlide);
        helper.SyncWithParent(&Node(m_Group));
        // All four states must exist before the loop may use them, so a gap ends the test here.
        ASSERT_EQ(States(copy), "ssss") << c.templateSlide;
        for (int32_t i = 0; i < 4; ++i)
            EXPECT_EQ(Node(copy).GetSlide(i)->GetPriority(), 7) << c.templateSlide << " slide " << i;
    }
}

TEST_F(DynamicObjectHelperTest, NullArgumentsRaiseTheGenericFailure)
{
    EXPECT_EQ(ThrownCode([] { DynamicObjectHelper helper(nullptr); }), 0x80004005u);
    // The constructor refuses a null asset, so the remaining calls need a helper made for a real
    // one.
    DynamicObjectHelper helper(&m_Copy);
    EXPECT_EQ(ThrownCode([&] { helper.SyncWithParent(nullptr); }), 0x80004005u);
    EXPECT_EQ(ThrownCode([&] { helper.OnAdopted(nullptr); }), 0x80004005u);
    EXPECT_EQ(ThrownCode([&] { helper.NotifyAttachedRecursive(nullptr); }), 0x80004005u);
}

TEST_F(DynamicObjectHelperTest, AdoptionUnderAnInactiveDynamicParentAnnouncesTheSubtreeOnceDepthFirst)
{
    CSlideTestAsset& a = Make(u"a");
    CSlideTestAsset& a1 = Make(u"a1");
    CSlideTestAsset& b = Make(u"b");
    Node(m_Copy).AddChild(&a);
    Node(a).AddChild(&a1);
    Node(m_Copy).AddChild(&b);
    // Emptied so that the comparison covers the adoption alone.
    m_Dispatch.m_Log.clear();

    // Not dynamic: nothing announced, the asset becomes dynamic all the same.
    DynamicObjectHelper helper(&m_Copy);
    helper.OnAdopted(&m_Group);
    EXPECT_TRUE(m_Dispatch.m_Log.empty());
    EXPECT_TRUE(helper.IsAdopted());
    EXPECT_TRUE(m_Copy.IsDynamic());

    m_Group.SetDynamic(true);
    // The same helper is adopted again: having been adopted once does not hold back the
    // announcements. A parent comes before its children, and a's child a1 before a's sibling b.
    helper.OnAdopted(&m_Group);
    EXPECT_EQ(m_Dispatch.m_Log,
              (NoteLog{"attached group copy", "attached copy a", "attached a a1", "attached copy b"}));
}

TEST_F(DynamicObjectHelperTest, MakeDynamicFitsTakesTheRangeAndAdopts)
{
    Node(m_Group).GetSlide(2)->SetStart(300);
    // The copy is put under the group first. MakeDynamic then fits it to the four slides and takes
    // over the start of 300 on the current one.
    Node(m_Group).AddChild(&m_Copy);
    m_Copy.MakeDynamic(&m_Group);
    EXPECT_EQ(States(m_Copy), "ssss");
    EXPECT_EQ(Node(m_Copy).GetSlide(2)->GetStart(), 300);
    ASSERT_NE(m_Copy.GetDynamicObjectHelper(false, nullptr), nullptr);
    EXPECT_TRUE(m_Copy.GetDynamicObjectHelper(false, nullptr)->IsAdopted());
    EXPECT_TRUE(m_Copy.IsDynamic());
    EXPECT_EQ(ThrownCode([&] { m_Copy.MakeDynamic(nullptr); }), 0x80004005u);
}

TEST_F(DynamicObjectHelperTest, ScriptsSeeTheOwnValuesWhileInactiveAndPullTheComponents)
{
    DynamicObjectHelper helper(&m_Copy);
    ASSERT_FALSE(m_Copy.IsActive());
    EXPECT_EQ(helper.GetScriptMemento().Get(), m_Copy.GetMemento());

    // The value is set on the component's memento alone, and the asset's own one gets it with the
    // pull.
    m_Copy.GetRealAsset()->GetMemento().SetLong(kPropertyAssetPriority, 5);
    helper.PullComponentMemento();
    EXPECT_EQ(m_Copy.GetMemento()->GetLong(kPropertyAssetPriority), 5);
}

// Assets with their real components, made by the presentation: animation
// tracks whose private keys start at 0 ms and end at 1000 ms.
class DynamicTrackTest : public SlideTreeTest {
protected:
    ~DynamicTrackTest() override
    {
        // The latest asset goes first, so a track is disposed before the owner it was added to.
        // This runs in the derived destructor, while the presentation held by the base still
        // exists.
        for (auto asset = m_Made.rbegin(); asset != m_Made.rend(); ++asset)
            (*asset)->Dispose(false);
    }
    CVAsset* MakeAsset(int32_t typeCode)
    {
        m_Made.push_back(m_Presentation.CreateAsset(typeCode));
        return m_Made.back();
    }
    // A group whose current slide (1) starts at the time given.
    CVAsset* MakeParent(int32_t start)
    {
        CVAsset* parent = MakeAsset(kTypeGroup);
        Node(*parent).EnsureSlideState(1);
        Node(*parent).SetCurrentSlideIndex(1);
        Node(*parent).GetSlide(1)->SetStart(start);
        return parent;
    }
    // A track below the owner, with private keys.
    CAnimationTrack* AddTrack(CVAsset* owner)
    {
        CVAsset* asset = MakeAsset(kTypeAnimationTrack);
        Node(*owner).AddChild(asset);
        auto* track = static_cast<CAnimationTrack*>(asset->GetRealAsset());
        // Both keys go in before the track joins the owner's component, as the private copy takes
        // over the keys present then.
        for (int32_t time : {0, 1000}) {
            AutoPtr<CBezierKey> key(new CBezierKey());
            key->SetTime(time);
            track->GetAnimator()->AddKey(std::move(key));
        }
        owner->GetRealAsset()->AddChild(track);  // the private copy is made here
        EXPECT_TRUE(track->HasPrivateAnimator());
        return track;
    }
    static int32_t FirstKey(CAnimationTrack* track) { return track->GetAnimator()->Begin().GetTime(); }

    std::vector<CVAsset*> m_Made;
};

TEST_F(DynamicTrackTest, ANewParentMovesTheKeysOfTracksOnTheOwnersClockToItsSlideStart)
{
    CVAsset* owner = MakeAsset(kTypeGroup);
    CVAsset* inner = MakeAsset(kTypeGroup);
    Node(*owner).AddChild(inner);
    CAnimationTrack* onClock = AddTrack(owner);
    CAnimationTrack* deeper = AddTrack(inner);
    // A track driven by another clock keeps its keys.
    CVAsset* otherClock = MakeAsset(kTypeGroup);
    otherClock->SetHasTimeContext(true);
    CAnimationTrack* elsewhere = AddTrack(owner);
    // Child 2 is the track just added, after inner at 0 and the first track at 1.
    Node(*Node(*owner).GetChild(2)).SetTimeParent(otherClock);

    DynamicObjectHelper helper(owner);
    helper.OnParentChanged(MakeParent(250));
    EXPECT_EQ(FirstKey(onClock), 250);
    EXPECT_EQ(FirstKey(deeper), 250);
    EXPECT_EQ(FirstKey(elsewhere), 0);
    // A second parent counts from the keys' own times; one without a current
    // slide state puts them back; no parent changes nothing.
    helper.OnParentChanged(MakeParent(100));
    // Counted from 0 again: 0 + 100, not 250 + 100.
    EXPECT_EQ(FirstKey(onClock), 100);
    helper.OnParentChanged(MakeAsset(kTypeGroup));
    EXPECT_EQ(FirstKey(onClock), 0);
    helper.OnParentChanged(nullptr);
    EXPECT_EQ(FirstKey(onClock), 0);
}

TEST_F(DynamicTrackTest, AddingADynamicChildAnnouncesItFitsItsSlidesAndMovesItsKeys)
{
    CVAsset* parent = MakeParent(400);
    parent->SetDynamic(true);
    parent->SetName(CString(u"parent"));
    CVAsset* child = MakeAsset(kTypeGroup);
    child->SetName(CString(u"child"));
    // Asking with true gives the child a helper, while the plain child further down is added
    // without asking for one.
    ASSERT_NE(child->GetDynamicObjectHelper(true, nullptr), nullptr);
    CAnimationTrack* track = AddTrack(child);
    m_Dispatch.m_Log.clear();

    parent->AddChild(child);
    EXPECT_EQ(Node(*child).GetParent(), parent);
    EXPECT_EQ(m_Dispatch.m_Log, NoteLog{"attached parent child"});
    // The parent's current slide starts at 400, so the key at 0 lands on 400.
    EXPECT_EQ(FirstKey(track), 400);
    EXPECT_EQ(ThrownCode([&] { parent->AddChild(static_cast<CVAsset*>(nullptr)); }), 0x80004005u);

    // A plain child of a plain parent: moved, nothing announced or shifted.
    CVAsset* plainParent = MakeParent(900);
    CVAsset* plain = MakeAsset(kTypeGroup);
    CAnimationTrack* still = AddTrack(plain);
    m_Dispatch.m_Log.clear();
    plainParent->AddChild(plain);
    EXPECT_EQ(Node(*plain).GetParent(), plainParent);
    EXPECT_TRUE(m_Dispatch.m_Log.empty());
    // The plain parent's slide starts at 900, so a shift would show as a first key at 900.
    EXPECT_EQ(FirstKey(still), 0);
}

}  // namespace
