#include "dom/components/SceneScriptObject.h"

#include <gtest/gtest.h>

#include "components/node/Scene.h"
#include "dom/components/ComponentScriptFixture.h"

namespace {

class SceneScriptObjectTest : public ComponentScriptTest {
protected:
    void SetUp() override
    {
        ComponentScriptTest::SetUp();
        m_Scene = &MakeComponent<CScene>(u"Root", kTypeScene);
        m_Layer = &Make(u"Front", kTypeLayer);
        Attach(*m_Scene, *m_Layer);
        Scene().AddChild(m_Layer->GetRealAsset());
    }
    CScene& Scene() { return ComponentOf<CScene>(*m_Scene); }

    CTestVAsset* m_Scene = nullptr;
    CTestVAsset* m_Layer = nullptr;
};

}  // namespace

TEST_F(SceneScriptObjectTest, PresentationIsOneObject)
{
    EXPECT_EQ(Run(u"var p = scene.presentation; [p === scene.presentation, p != null].join()"), u"true,true");
}

// The background colour is the scene's own, and then the assigned object's.
TEST_F(SceneScriptObjectTest, BackgroundColorSharesTheScenesValue)
{
    Scene().GetBackgroundColor()->SetInts(1, 2, 3, 255);
    EXPECT_EQ(Run(u"var b = scene.backgroundColor; b.g = 40; [b.r, b.g].join()"), u"1,40");
    EXPECT_EQ(Scene().GetBackgroundColor()->GetGreenInt(), 40);
    EXPECT_EQ(Run(u"var n = new Color(0, 0, 0, 255); scene.backgroundColor = n; n.r = 77; 'ok'"), u"ok");
    EXPECT_EQ(Scene().GetBackgroundColor()->GetRedInt(), 77);

    const std::u16string failed = Run(u"scene.backgroundColor = new Vector(1, 2, 3); 'taken'");
    EXPECT_NE(failed.find(u"Invalid Type Assignment"), std::u16string::npos);
    EXPECT_EQ(Scene().GetBackgroundColor()->GetRedInt(), 77);
}

// clear empties the component's layer list; the script's collection keeps its items.
TEST_F(SceneScriptObjectTest, ClearEmptiesTheLayerListOnly)
{
    ASSERT_EQ(Scene().GetChildCount(kTypeLayer), 1);
    EXPECT_EQ(Run(u"scene.clear(); scene.layers.length"), u"1");
    EXPECT_EQ(Scene().GetChildCount(kTypeLayer), 0);
    EXPECT_TRUE(Fails(u"scene.clear(1)"));
}
