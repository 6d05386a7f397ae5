#include "script/asset/NodeScriptObject.h"

#include <gtest/gtest.h>

#include <string>

#include "components/node/Node.h"
#include "script/asset/AssetScriptFixture.h"

namespace {

class NodeScriptObjectTest : public AssetScriptTest {
protected:
    void SetUp() override
    {
        AssetScriptTest::SetUp();
        m_Scene = &Make(u"Root", kTypeScene);
        m_Layer = &Make(u"Front", kTypeLayer);
        m_Box = &Make(u"Box", kTypeModel);
        Attach(*m_Scene, *m_Layer);
        Attach(*m_Layer, *m_Box);
        // The components' own tree, as the mediator links it in a player.
        Layer().AddChild(&Box());
    }
    CNode& Layer() { return *m_Layer->GetRealAsset()->AsNode(); }
    CNode& Box() { return *m_Box->GetRealAsset()->AsNode(); }

    CTestVAsset* m_Scene = nullptr;
    CTestVAsset* m_Layer = nullptr;
    CTestVAsset* m_Box = nullptr;
};

}  // namespace

// The transform and box objects show the node's current values.
TEST_F(NodeScriptObjectTest, TransformAndBoxShowTheNodesValues)
{
    ASSERT_EQ(Run(u"var b = scene.layers[0].Box; var t = b.lastGlobalTransform; [t === b.lastGlobalTransform,"
                  u" b.boxMin === b.boxMin, typeof b.boxMax.x].join()"),
              u"true,true,number");
    auto number = [this](const std::u16string& script) {
        const std::u16string text = Run(script);
        return std::stod(std::string(text.begin(), text.end()));
    };
    EXPECT_FLOAT_EQ(static_cast<float>(number(u"t._11")), Box().GetWorldMatrix().GetElement(0, 0));
    EXPECT_FLOAT_EQ(static_cast<float>(number(u"b.boxMin.x")), Box().GetBoundingBox(true).GetMin().x);
    EXPECT_FLOAT_EQ(static_cast<float>(number(u"b.boxMax.z")), Box().GetBoundingBox(true).GetMax().z);
}

// A value object is made when a script first reads its property; from then
// on the script object keeps it through collections, and writes through it
// still move the node.
TEST_F(NodeScriptObjectTest, ValueObjectsFirstReadStayTheSameThroughCollections)
{
    ASSERT_EQ(Run(u"var b = scene.layers[0].Box; b.scale.y = 2; b.scale.y"), u"2");
    Run(u"b.scale.tag = 'kept'; b = null;");
    m_Dom.GetEngine()->GetGlobalContext()->DoGarbageCollection(false);
    EXPECT_EQ(Run(u"var b = scene.layers[0].Box; b.scale.z = 5; [b.scale.tag, b.pivot === b.pivot].join()"),
              u"kept,true");
    EXPECT_FLOAT_EQ(Box().GetScale()->z, 5.0f);
    EXPECT_FLOAT_EQ(Box().GetScale()->y, 2.0f);
}

// windowToLocal writes the node's local point into the vector given;
// removeChildren empties the node's lists of positioned children.
TEST_F(NodeScriptObjectTest, NodeMethodsActOnTheComponent)
{
    Box().GetPosition()->Set(3, 4, 5);
    EXPECT_EQ(Run(u"var v = new Vector(9, 9, 9); scene.layers[0].Box.windowToLocal(1, 2, v); [v.x, v.y, v.z].join()"),
              u"3,4,5");
    ASSERT_EQ(Layer().GetChildCount(kTypeModel), 1);
    EXPECT_EQ(Run(u"scene.layers[0].removeChildren(); 'done'"), u"done");
    EXPECT_EQ(Layer().GetChildCount(kTypeModel), 0);
    EXPECT_EQ(Box().GetParent(), nullptr);
}
