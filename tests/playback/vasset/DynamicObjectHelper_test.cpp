#include "playback/vasset/DynamicObjectHelper.h"

#include <gtest/gtest.h>

#include "../SlideDoubles.h"
#include "foundation/ThrownCode.h"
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
        Node(copy).EnsureSlideState(c.statedAt);
        Node(copy).GetSlide(c.statedAt)->SetMemento(CMemento::Create(kTypeGroup));
        Node(copy).GetSlide(c.statedAt)->GetMementoHandle()->SetLong(kPropertyAssetPriority, 7);
        DynamicObjectHelper helper(&copy);
        helper.SetTemplateSlide(c.templateSlide);
        helper.SyncWithParent(&Node(m_Group));
        ASSERT_EQ(States(copy), "ssss") << c.templateSlide;
        for (int32_t i = 0; i < 4; ++i)
            EXPECT_EQ(Node(copy).GetSlide(i)->GetPriority(), 7) << c.templateSlide << " slide " << i;
    }
}

TEST_F(DynamicObjectHelperTest, NullArgumentsRaiseTheGenericFailure)
{
    EXPECT_EQ(ThrownCode([] { DynamicObjectHelper helper(nullptr); }), 0x80004005u);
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
    m_Dispatch.m_Log.clear();

    // Not dynamic: nothing announced, the asset becomes dynamic all the same.
    DynamicObjectHelper helper(&m_Copy);
    helper.OnAdopted(&m_Group);
    EXPECT_TRUE(m_Dispatch.m_Log.empty());
    EXPECT_TRUE(helper.IsAdopted());
    EXPECT_TRUE(m_Copy.IsDynamic());

    m_Group.SetDynamic(true);
    helper.OnAdopted(&m_Group);
    EXPECT_EQ(m_Dispatch.m_Log,
              (NoteLog{"attached group copy", "attached copy a", "attached a a1", "attached copy b"}));
}

TEST_F(DynamicObjectHelperTest, MakeDynamicFitsTakesTheRangeAndAdopts)
{
    Node(m_Group).GetSlide(2)->SetStart(300);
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

    m_Copy.GetRealAsset()->GetMemento().SetLong(kPropertyAssetPriority, 5);
    helper.PullComponentMemento();
    EXPECT_EQ(m_Copy.GetMemento()->GetLong(kPropertyAssetPriority), 5);
}

}  // namespace
