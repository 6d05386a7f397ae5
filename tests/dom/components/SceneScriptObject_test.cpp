#include "dom/components/SceneScriptObject.h"

#include <gtest/gtest.h>

#include "components/node/Layer.h"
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

// The scene's presentation object is the one the global names stand for.
TEST_F(SceneScriptObjectTest, PresentationIsOneObject)
{
    EXPECT_EQ(Run(u"var p = scene.presentation; [p === scene.presentation, p != null, p === presentation,"
                  u" Presentation === presentation].join()"),
              u"true,true,true,true");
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

// clear detaches the scene's layers: a script that keeps one sees it
// without a parent and out of the scene's collection, and the layer lives
// on after the scene component is gone.
TEST_F(SceneScriptObjectTest, ClearDetachesTheLayers)
{
    CTestVAsset& back = MakeComponent<CLayer>(u"Back", kTypeLayer);
    Attach(*m_Scene, back);
    Scene().AddChild(back.GetRealAsset());
    ASSERT_EQ(Scene().GetChildCount(kTypeLayer), 2);
    EXPECT_EQ(Run(u"var l = scene.Back; scene.clear(); [l.parent, scene.layers.length, typeof scene.Back].join()"),
              u",0,undefined");
    EXPECT_EQ(Scene().GetChildCount(kTypeLayer), 0);
    CAsset& layer = *back.GetRealAsset();
    EXPECT_EQ(layer.GetParent(), nullptr);
    EXPECT_FALSE(layer.IsAttached());
    m_Scene->SetRealAssetComponent(nullptr, true);
    EXPECT_EQ(Run(u"l.x = 5; [l.x, l.parent].join()"), u"5,");
    EXPECT_TRUE(Fails(u"scene.clear(1)"));
}
