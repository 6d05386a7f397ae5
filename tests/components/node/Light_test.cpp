/*
 * Checks how a light node behaves on its own and inside a scene tree. The fixture makes the nodes,
 * and a walk over the tree brings their derived state up to date before a test renders it or asks
 * about picking. Rendering then goes through a pass into a recording sink, whose tags and items
 * show what was submitted and in which order.
 */
#include "components/node/Light.h"

#include <gtest/gtest.h>

#include "../NodeDoubles.h"
#include "components/asset/ComponentErrors.h"
#include "components/node/Camera.h"
#include "components/node/Layer.h"
#include "components/node/Scene.h"
#include "foundation/ThrownCode.h"

namespace {

using LightTest = NodeTest;

TEST_F(LightTest, ANewLightIsAWhiteDirectionalLightWithoutFades)
{
    CLight* light = Make<CLight>(u"light");
    EXPECT_EQ(light->GetTypeName(), CString(u"Light"));
    EXPECT_EQ(light->GetRenderItem()->GetRenderTag(), kRenderTagLight);
    // Compared by address: the item must refer back to this very light, not to a copy.
    EXPECT_EQ(&static_cast<CLightRenderItem*>(light->GetRenderItem())->GetOwner(), light);
    EXPECT_EQ(light->GetSource(), 0);
    EXPECT_EQ(light->GetKind(), CLight::Kind::Directional);
    EXPECT_EQ(*light->GetDiffuse(), CColor(1, 1, 1, 1));
    EXPECT_EQ(*light->GetSpecular(), CColor(1, 1, 1, 1));
    EXPECT_EQ(*light->GetAmbient(), CColor(0, 0, 0, 1));
    EXPECT_EQ(light->GetBrightness(), 100);
    EXPECT_EQ(light->GetRange(), 1000);
    EXPECT_EQ(light->GetInnerConeAngle(), 90);
    EXPECT_EQ(light->GetOuterConeAngle(), 180);
    EXPECT_EQ(light->GetLinearFade(), 0);
    EXPECT_EQ(light->GetExpFade(), 0);
    EXPECT_EQ(light->GetOpacity(), 100);
    EXPECT_TRUE(light->IsAlwaysSubmitted());

    // Its own mouse listeners do not make it pick enabled.
    CSilentListener listener;
    ListenOn(m_Host, light, kEventOnMouseDown, &listener);
    Walk(*light);
    EXPECT_FALSE(light->IsPickEnabled());
}

TEST_F(LightTest, SourceOneIsAPointTwoASpotAndAnythingElseDirectional)
{
    CLight* light = Make<CLight>(u"light");
    // Out of range values are not clamped to the nearest kind: 3 does not become a spot, and both
    // 3 and -1 end up directional.
    const std::pair<int32_t, CLight::Kind> rows[] = {
        {0, CLight::Kind::Directional}, {1, CLight::Kind::Point},        {2, CLight::Kind::Spot},
        {3, CLight::Kind::Directional}, {-1, CLight::Kind::Directional},
    };
    for (const auto& [source, kind] : rows) {
        light->SetSource(source);
        EXPECT_EQ(light->GetKind(), kind) << source;
    }
}

TEST_F(LightTest, ALightBehindTheCameraStillLightsTheLayer)
{
    CScene* scene = Make<CScene>(u"scene");
    CLayer* layer = Make<CLayer>(u"layer");
    scene->AddChild(layer);
    layer->AddChild(Make<CCamera>(u"camera"));
    CLight* light = Make<CLight>(u"light");
    // Light and model share this spot behind the camera. The model's box reaches only 10 units
    // around it, so it is culled and no ZVMB shows up among the tags, while the light is still
    // submitted.
    light->SetPosition(Vector(0, 0, -1000));
    layer->AddChild(light);
    CDrawnNode* model = Make(u"model");
    model->SetOwnBox(CVector3(-10, -10, -10), CVector3(10, 10, 10));
    model->SetPosition(Vector(0, 0, -1000));
    layer->AddChild(model);
    Walk(*scene);
    CRenderPass pass(m_Sink);
    scene->Render(pass);
    EXPECT_EQ(m_Sink.Tags(), "ZVSC ZVLA ZVLI ZVCA");
    EXPECT_EQ(m_Sink.items[2].transform, &light->GetWorldMatrix());
}

TEST_F(LightTest, AssignCopiesOtherLightsOnly)
{
    CLight* light = Make<CLight>(u"light");
    CLight* other = Make<CLight>(u"other");
    EXPECT_EQ(ThrownCode([&] { light->Assign(nullptr); }), kErrorComponent);
    other->SetSource(2);
    // A source of another type is ignored without an error, unlike null, which throws.
    light->Assign(Make(u"group", kTypeGroup));
    EXPECT_EQ(light->GetName(), CString(u"light"));
    light->Assign(other);
    EXPECT_EQ(light->GetName(), CString(u"other"));
    EXPECT_EQ(light->GetKind(), CLight::Kind::Spot);
}

}  // namespace
