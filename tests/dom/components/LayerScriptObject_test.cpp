#include "dom/components/LayerScriptObject.h"

#include <gtest/gtest.h>

#include "components/node/Layer.h"
#include "dom/components/ComponentPropertyRows.h"
#include "dom/components/ComponentScriptFixture.h"
#include "foundation/ThrownCode.h"

namespace {

class LayerScriptObjectTest : public ComponentScriptTest {
protected:
    void SetUp() override
    {
        ComponentScriptTest::SetUp();
        m_Scene = &Make(u"Root", kTypeScene);
        m_Layer = &MakeComponent<CLayer>(u"Front", kTypeLayer);
        Attach(*m_Scene, *m_Layer);
        ASSERT_EQ(Run(u"var l = scene.layers[0]; l.name"), u"Front");
    }
    CLayer& Layer() { return ComponentOf<CLayer>(*m_Layer); }
    ScriptRunner Runner()
    {
        return [this](const std::u16string& script) { return Run(script); };
    }

    CTestVAsset* m_Scene = nullptr;
    CTestVAsset* m_Layer = nullptr;
};

using Row = PropertyRow<CLayer>;

}  // namespace

// Each property written from a script is what the layer's own accessor
// reads; the lower-case pivots are the pivots under other names.
TEST_F(LayerScriptObjectTest, PropertiesAreTheLayers)
{
    const Row rows[] = {
        {u"l.x = 12.5; l.x", u"12.5", [](CLayer& c) -> double { return c.GetX(); }, 12.5},
        {u"l.y = -4; l.y", u"-4", [](CLayer& c) -> double { return c.GetY(); }, -4},
        {u"l.pivotX = 30; l.pivotX", u"30", [](CLayer& c) -> double { return c.GetPivotX(); }, 30},
        {u"l.pivotx = 3; l.pivotX", u"3", [](CLayer& c) -> double { return c.GetPivotX(); }, 3},
        {u"l.pivotY = 40; l.pivoty", u"40", [](CLayer& c) -> double { return c.GetPivotY(); }, 40},
        {u"l.pivoty = 7; l.pivotY", u"7", [](CLayer& c) -> double { return c.GetPivotY(); }, 7},
        {u"l.width = 50; l.width", u"50", [](CLayer& c) -> double { return c.GetWidth(); }, 50},
        {u"l.height = 25; l.height", u"25", [](CLayer& c) -> double { return c.GetHeight(); }, 25},
        {u"l.transparentBackground = true; l.transparentBackground", u"true",
         [](CLayer& c) -> double { return c.IsBackgroundTransparent(); }, 1},
    };
    ExpectPropertyRows<CLayer>(Runner(), Layer(), rows);
    Layer().SetX(64);
    EXPECT_EQ(Run(u"l.x"), u"64");
}

TEST_F(LayerScriptObjectTest, ColorIsSharedWithTheLayer)
{
    ExpectSharedColor(Runner(), u"l", u"color", [this]() -> const CSharedColor& { return Layer().GetColor(); });
}

// Unbound, the layer's properties fail the access; bound to another kind
// the binding happens and raises.
TEST_F(LayerScriptObjectTest, UnboundAndForeignBindings)
{
    auto* object = static_cast<CLayerScriptObject*>(m_Layer->GetScriptObject(0));
    ASSERT_NE(object, nullptr);
    object->Bind(nullptr);
    EXPECT_TRUE(Fails(u"l.x"));
    EXPECT_EQ(ThrownCode([&] { object->Bind(m_Scene); }), kErrorGeneric);
    object->Bind(m_Layer);
    EXPECT_EQ(Run(u"l.width"), u"100");
}

// new Layer(name): a layer of that name with one new camera and one new
// light under it and no parent; further arguments change nothing.
TEST_F(LayerScriptObjectTest, NewLayerComesWithACameraAndALight)
{
    const struct {
        const char16_t* script;
        const char16_t* expected;
    } rows[] = {
        {u"var n = new Layer('Side'); [n.name, n.parent, n.cameras.length, n.lights.length].join()", u"Side,,1,1"},
        {u"var n = new Layer('Side', true, false); [n.name, n.parent, n.cameras.length, n.lights.length].join()",
         u"Side,,1,1"},
        {u"var n = new Layer('Side', l); [n.parent, l.layers, n.cameras[0].name, n.lights[0].parent === n].join()",
         u",,,true"},
        {u"var n = new Layer(); [n.name, n.cameras.length].join()", u",1"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(Narrow(row.script));
        EXPECT_EQ(Run(row.script), row.expected);
    }
    // The components hang under the new layer as well.
    EXPECT_EQ(Run(u"var made = new Layer('Made'); made.cameras[0].fov = 45; made.cameras[0].fov"), u"45");
    CollectGarbage();
    m_Presentation.GetAssetMediator().ProcessPendingDisposals();
}
