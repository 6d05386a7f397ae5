/*
 * Runs scripts against a light in a small scene tree and compares what the script reads with what
 * the CLight component itself reports. The fixture builds a scene, a layer and a light, and leaves
 * the light's script object in the script variable s, which the tests then use by that name.
 * Property rows and shared colours go through common helpers that take a script runner and access
 * to the component, while the camera test calls Bind on the script object directly.
 */
#include "dom/components/LightScriptObject.h"

#include <gtest/gtest.h>

#include "components/node/Layer.h"
#include "components/node/Light.h"
#include "dom/components/ComponentPropertyRows.h"
#include "dom/components/ComponentScriptFixture.h"
#include "foundation/ThrownCode.h"

namespace {

class LightScriptObjectTest : public ComponentScriptTest {
protected:
    void SetUp() override
    {
        ComponentScriptTest::SetUp();
        m_Scene = &Make(u"Root", kTypeScene);
        m_Layer = &MakeComponent<CLayer>(u"Front", kTypeLayer);
        m_Light = &MakeComponent<CLight>(u"Sun", kTypeLight);
        Attach(*m_Scene, *m_Layer);
        Attach(*m_Layer, *m_Light);
        // Declares s for the tests' scripts; the strict comparison also proves that the index and
        // the name lead to one object, not two wrappers.
        ASSERT_EQ(Run(u"var s = scene.layers[0].lights[0]; s === scene.layers[0].Sun"), u"true");
    }
    CLight& Light() { return ComponentOf<CLight>(*m_Light); }
    ScriptRunner Runner()
    {
        return [this](const std::u16string& script) { return Run(script); };
    }

    CTestVAsset* m_Scene = nullptr;
    CTestVAsset* m_Layer = nullptr;
    CTestVAsset* m_Light = nullptr;
};

using Row = PropertyRow<CLight>;

}  // namespace

// Each property written from a script is what the light's own accessor
// reads; the range is read-only.
TEST_F(LightScriptObjectTest, PropertiesAreTheLights)
{
    // In the last row the script assigns 5, yet both the script and the component must still give
    // 1000.
    const Row rows[] = {
        {u"s.source = 2; s.source", u"2", [](CLight& c) -> double { return c.GetSource(); }, 2},
        {u"s.outerConeAngle = 45; s.outerConeAngle", u"45", [](CLight& c) -> double { return c.GetOuterConeAngle(); },
         45},
        {u"s.brightness = 80; s.brightness", u"80", [](CLight& c) -> double { return c.GetBrightness(); }, 80},
        {u"s.linearFade = 0.5; s.linearFade", u"0.5", [](CLight& c) -> double { return c.GetLinearFade(); }, 0.5},
        {u"s.expFade = 0.25; s.expFade", u"0.25", [](CLight& c) -> double { return c.GetExpFade(); }, 0.25},
        {u"s.range = 5; s.range", u"1000", [](CLight& c) -> double { return c.GetRange(); }, 1000},
    };
    ExpectPropertyRows<CLight>(Runner(), Light(), rows);
    // The component's own setter does change the range, so the script has to answer 250 now and
    // not a remembered 1000.
    Light().SetRange(250);
    EXPECT_EQ(Run(u"s.range"), u"250");
}

TEST_F(LightScriptObjectTest, ColorsAreSharedWithTheLight)
{
    ExpectSharedColor(Runner(), u"s", u"specular", [this]() -> const CSharedColor& { return Light().GetSpecular(); });
    ExpectSharedColor(Runner(), u"s", u"diffuse", [this]() -> const CSharedColor& { return Light().GetDiffuse(); });
    ExpectSharedColor(Runner(), u"s", u"ambient", [this]() -> const CSharedColor& { return Light().GetAmbient(); });
}

TEST_F(LightScriptObjectTest, BindingToACameraRaises)
{
    CTestVAsset& camera = Make(u"Eye", kTypeCamera);
    auto* object = static_cast<CLightScriptObject*>(m_Light->GetScriptObject(0));
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(ThrownCode([&] { object->Bind(&camera); }), kErrorGeneric);
    // Gives the object its own light back before teardown, whatever the refused call left bound.
    object->Bind(m_Light);
}
