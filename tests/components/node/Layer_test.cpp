/*
 * Checks layers from their rectangles to drawing and picking. A walk turns a layer's percentages
 * into a layer rectangle and a visible part cut to the view, and the camera below the layer then
 * fills the layer's view record. Render and Pick rely on that record, so the tests call Walk after
 * changing a layer and before using it. The fixture supplies one scene for the layers, and picked
 * models are noted in the global g_PickedGeometry, which is cleared by hand between searches
 * within a test.
 */
#include "components/node/Layer.h"

#include <climits>
#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "../NodeDoubles.h"
#include "components/asset/ComponentErrors.h"
#include "components/node/Camera.h"
#include "components/node/Scene.h"
#include "components/traversal/PickRequest.h"
#include "foundation/ThrownCode.h"

namespace {

constexpr CPixelRect kView{0, 0, 640, 480};

TEST(LayerRectangles, PercentagesOfTheViewTruncatedAndClampedToTheIntegerRange)
{
    struct Row {
        const char* what;
        CPixelRect view;
        // The values stand in the order x, y, pivot x, pivot y, width, height, as percentages; the
        // pivot is a percentage of the layer's own size.
        CLayerPlacement placement;
        CPixelRect layer, visible;
    };
    const CPixelRect huge{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
    // Centred: x is 320, the width 320 and the pivot half of that, so the layer runs from 320 -
    // 160 = 160 to 480. A width of 33.3 percent is 213.12 and becomes 213. In "clamped below the
    // range" x turns into INT32_MIN and the pivot takes off 640 more, so left is held at
    // INT32_MIN; right is measured from the unheld left and lands exactly on INT32_MIN. A right
    // edge below the left one marks an empty visible part.
    const Row rows[] = {
        {"defaults", kView, {}, kView, kView},
        {"defaults in an offset view", {10, 20, 650, 500}, {}, {10, 20, 650, 500}, {10, 20, 650, 500}},
        {"centred on its pivot", kView, {50, 50, 50, 50, 50, 50}, {160, 120, 480, 360}, {160, 120, 480, 360}},
        {"half outside on the right", kView, {75, 0, 0, 0, 50, 100}, {480, 0, 800, 480}, {480, 0, 640, 480}},
        {"33.3 percent", kView, {0, 0, 0, 0, 33.3f, 100}, {0, 0, 213, 480}, {0, 0, 213, 480}},
        // Products that are NaN or beyond the 32-bit range convert to INT32_MIN.
        {"NaN width", kView, {0, 0, 0, 0, NAN, 100}, {0, 0, INT32_MIN, 480}, {0, 0, INT32_MIN, 480}},
        {"infinite x",
         kView,
         {INFINITY, 0, 0, 0, 100, 100},
         {INT32_MIN, 0, INT32_MIN + 640, 480},
         {0, 0, INT32_MIN + 640, 480}},
        {"huge negative pivot",
         kView,
         {0, 0, 0, -1e20f, 100, 100},
         {0, INT32_MIN, 640, INT32_MIN + 480},
         {0, 0, 640, INT32_MIN + 480}},
        {"clamped below the range",
         kView,
         {-1e9f, 0, 100, 0, 100, 100},
         {INT32_MIN, 0, INT32_MIN, 480},
         {0, 0, INT32_MIN, 480}},
        {"a view spanning the range",
         huge,
         {50, 0, 50, 0, 50, 100},
         {-1073741824, INT32_MIN, 1073741823, INT32_MIN},
         {-1073741824, INT32_MIN, 1073741823, INT32_MIN}},
    };
    for (const Row& row : rows) {
        CPixelRect layer, visible;
        ComputeLayerRectangles(row.view, row.placement, layer, visible);
        EXPECT_EQ(layer, row.layer) << row.what;
        EXPECT_EQ(visible, row.visible) << row.what;
    }
}

class LayerTest : public NodeTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up first, and only then is the scene made with its helper.
        NodeTest::SetUp();
        m_Scene = Make<CScene>(u"scene");
    }

    // A layer on the scene holding a model at the origin (in front of the
    // default camera) and, when asked, a camera.
    CLayer* AddLayer(const char16_t* name, bool withCamera, const char16_t* modelName = u"model")
    {
        CLayer* layer = Make<CLayer>(name);
        m_Scene->AddChild(layer);
        if (withCamera)
            layer->AddChild(Make<CCamera>(u"camera"));
        CDrawnNode* model = Make(modelName);
        // The box surrounds the origin, 600 units ahead of a default camera, so the centre pixel's
        // ray goes through it.
        model->SetOwnBox(CVector3(-10, -10, -10), CVector3(10, 10, 10));
        layer->AddChild(model);
        return layer;
    }

    // The cast is unchecked, so this is for layers from AddLayer, which puts a CDrawnNode there as
    // the first model.
    CDrawnNode* ModelOf(CLayer& layer) { return static_cast<CDrawnNode*>(layer.GetChild(kTypeModel, 0)); }

    std::string Render()
    {
        // Starts from an empty list so that the tags are those of one frame. Nothing is walked
        // here: the frame shows the state left by the last Walk.
        m_Sink.items.clear();
        CRenderPass pass(m_Sink);
        m_Scene->Render(pass);
        return m_Sink.Tags();
    }

    CScene* m_Scene = nullptr;
};

TEST_F(LayerTest, ANewLayerIsABlueAlwaysSubmittedPickExemptLayer)
{
    CLayer* layer = Make<CLayer>(u"layer");
    EXPECT_EQ(layer->GetTypeName(), CString(u"Layer"));
    EXPECT_EQ(layer->GetRenderItem()->GetRenderTag(), kRenderTagLayer);
    EXPECT_EQ(&static_cast<CLayerRenderItem*>(layer->GetRenderItem())->GetOwner(), layer);
    EXPECT_TRUE(layer->IsAlwaysSubmitted());
    EXPECT_EQ(layer->GetBoundsItem(CNode::kOwnBounds).Color.GetPackedRGBA(), 0xFFFF0000u);
    EXPECT_EQ(layer->GetBoundsItem(CNode::kSubtreeBounds).Color.GetPackedRGBA(), 0xFF800000u);
    EXPECT_EQ(layer->GetOpacity(), 100);
    EXPECT_EQ(layer->GetWidth(), 100);
    EXPECT_EQ(layer->GetHeight(), 100);
    EXPECT_FALSE(layer->GetBorder());
    EXPECT_FALSE(layer->IsBackgroundTransparent());
    EXPECT_EQ(*layer->GetColor(), CColor(0, 0, 0, 1));
    // The record becomes valid only once a walk has found a camera.
    EXPECT_FALSE(layer->GetView().Valid);
    EXPECT_EQ(layer->GetCamera(), nullptr);

    // Its own mouse listeners do not make it pick enabled.
    CSilentListener listener;
    ListenOn(m_Host, layer, kEventOnMouseDown, &listener);
    Walk(*m_Scene);
    EXPECT_FALSE(layer->IsPickEnabled());
}

TEST_F(LayerTest, TheWalkPlacesTheLayerAndItsCameraFillsTheViewRecord)
{
    // A left edge at 75 percent and a width of 50 percent push half of the layer out of the view,
    // so the layer and visible rectangles differ and a mix-up between them would show.
    CLayer* layer = AddLayer(u"layer", true);
    layer->SetX(75);
    layer->SetWidth(50);
    Walk(*m_Scene);
    EXPECT_EQ(m_Statistics.VisitedLayers, 1);
    EXPECT_EQ(layer->GetLayerRect(), (CPixelRect{480, 0, 800, 480}));
    EXPECT_EQ(layer->GetVisibleRect(), (CPixelRect{480, 0, 640, 480}));

    CCamera* camera = static_cast<CCamera*>(layer->GetChild(kTypeCamera, 0));
    EXPECT_EQ(layer->GetCamera(), camera);
    const CLayerView& view = layer->GetView();
    ASSERT_TRUE(view.Valid);
    EXPECT_EQ(view.LayerRect, layer->GetLayerRect());
    EXPECT_EQ(view.VisibleRect, layer->GetVisibleRect());
    EXPECT_EQ(view.ViewportRect, kView);
    EXPECT_EQ(view.CameraMatrix, camera->GetWorldMatrix());
    EXPECT_EQ(view.Projection, camera->GetProjection());
    EXPECT_EQ(view.Fov, 60);
    EXPECT_EQ(view.Near, 10);
    EXPECT_EQ(view.Far, 5000);
    // Only the left half of the volume is projected: the camera's centre
    // line lands on the right edge of the visible part.
    EXPECT_FLOAT_EQ(view.Projection.GetElement(2, 0), 1.0f);

    // The nodes below take the record from the next walk on, once it is filled.
    Walk(*m_Scene);
    // The addresses are compared: the model must refer to the layer's own record and not to a
    // copy, which would go stale on later walks.
    EXPECT_EQ(ModelOf(*layer)->GetViewRecord().get(), &view);
}

TEST_F(LayerTest, APresentationSmallerThanItsViewHoldsItsLayersAndShapesTheirCameras)
{
    // An exact 400 x 300 presentation centred in an 800 x 400 view.
    CLayer* full = AddLayer(u"full", true);
    const CPixelRect presentation{200, 50, 600, 350};
    // The first rectangle is the whole view and the second the presentation inside it. Both have
    // to differ here to show which one the layer uses.
    m_Messenger.Prepare({0, 0, 800, 400}, presentation, nullptr);
    m_Scene->Traverse(&m_Messenger);
    EXPECT_EQ(full->GetLayerRect(), presentation);
    EXPECT_EQ(full->GetVisibleRect(), presentation);
    const CLayerView& view = full->GetView();
    ASSERT_TRUE(view.Valid);
    EXPECT_EQ(view.ViewportRect, presentation);
    // The camera keeps the presentation's 4:3 shape, not the view's 2:1.
    EXPECT_NEAR(view.Projection.GetElement(1, 1) / view.Projection.GetElement(0, 0), 4.0 / 3.0, 1e-4);

    // A layer reaching past the presentation is cut at its edge, not the view's.
    full->SetX(75);
    full->SetWidth(50);
    m_Messenger.Prepare({0, 0, 800, 400}, presentation, nullptr);
    m_Scene->Traverse(&m_Messenger);
    // 75 percent of 400 is 300, added to the presentation's left edge at 200, and the width is
    // 200. The right edge at 700 still lies inside the view but is cut to 600.
    EXPECT_EQ(full->GetLayerRect(), (CPixelRect{500, 50, 700, 350}));
    EXPECT_EQ(full->GetVisibleRect(), (CPixelRect{500, 50, 600, 350}));
}

TEST_F(LayerTest, ALayerWithoutACameraTakesTheOneWalkedBeforeItOrDrawsNothing)
{
    CLayer* alone = AddLayer(u"alone", false);
    Walk(*m_Scene);
    EXPECT_FALSE(alone->GetView().Valid);
    // The single tag is the scene's own; neither the layer nor its model is drawn.
    EXPECT_EQ(Render(), "ZVSC");
    CPickRequest query(320, 240, true);
    EXPECT_FALSE(m_Scene->Pick(query));
    EXPECT_TRUE(g_PickedGeometry.empty());

    // Put a layer with a camera before it: both draw in the same frame.
    CLayer* first = AddLayer(u"first", true);
    // The new layer was added last, so the priority and the sort are needed to bring it before the
    // one without a camera.
    first->SetPriority(1);
    m_Scene->SortAllChildren();
    Walk(*m_Scene);
    EXPECT_TRUE(alone->GetView().Valid);
    EXPECT_EQ(alone->GetCamera(), first->GetCamera());
    // The first layer accounts for three tags, its camera included, and the layer without a camera
    // for two.
    EXPECT_EQ(Render(), "ZVSC ZVLA ZVMB ZVCA ZVLA ZVMB");
}

TEST_F(LayerTest, TheTopLayerIsPickedFirstAndAMissSearchesTheOneBelow)
{
    AddLayer(u"bottom", true, u"bottom model");
    CLayer* top = AddLayer(u"top", true, u"top model");
    Walk(*m_Scene);
    bool topHits = true;
    CDrawnNode* topModel = ModelOf(*top);
    // topHits is captured by reference, so changing it later alters the answer of the same hook.
    // The hook reports a hit by filling in the distance and the asset.
    topModel->onPick = [&topHits, topModel](CPickRequest& query) {
        // The ray runs from the camera through the point.
        EXPECT_EQ(query.RayOrigin, CVector3(0, 0, -600));
        EXPECT_EQ(query.RayDirection, CVector3(0, 0, 1));
        if (topHits) {
            query.BestDistance = 1;
            query.HitAsset = topModel;
        }
    };
    {
        CPickRequest query(320, 240, true);
        EXPECT_TRUE(m_Scene->Pick(query));
        EXPECT_EQ(query.HitAsset, topModel);
        // The bottom model must be absent: a hit in the upper layer ends the search.
        EXPECT_EQ(g_PickedGeometry, std::vector<std::string>{"top model"});
    }
    topHits = false;
    g_PickedGeometry.clear();
    // A fresh request is used because the first one already carries a hit and a best distance.
    CPickRequest query(320, 240, true);
    EXPECT_TRUE(m_Scene->Pick(query));
    EXPECT_EQ(g_PickedGeometry, (std::vector<std::string>{"top model", "bottom model"}));
}

TEST_F(LayerTest, OnlyPointsWhereARayCanBeBuiltSearchTheLayer)
{
    CLayer* layer = AddLayer(u"layer", true);
    layer->SetX(25);
    layer->SetY(25);
    layer->SetWidth(50);
    layer->SetHeight(50);
    Walk(*m_Scene);
    ASSERT_EQ(layer->GetVisibleRect(), (CPixelRect{160, 120, 480, 360}));
    struct Row {
        int32_t x, y;
        bool searched;
    };
    // The edges pass the layer's own test, but no ray goes through them:
    // searching with the ray of another layer would hit what is not there.
    const Row rows[] = {{161, 121, true},  {479, 359, true},  {160, 240, false}, {480, 240, false},
                        {320, 360, false}, {159, 240, false}, {320, 361, false}};
    for (const Row& row : rows) {
        g_PickedGeometry.clear();
        CPickRequest query(row.x, row.y, true);
        query.RayDirection = CVector3(7, 7, 7);
        EXPECT_EQ(m_Scene->Pick(query), row.searched) << row.x << "," << row.y;
        EXPECT_EQ(!g_PickedGeometry.empty(), row.searched) << row.x << "," << row.y;
        // The marker must survive exactly when the layer was not searched, which shows that no ray
        // was written for a refused point.
        EXPECT_EQ(query.RayDirection == CVector3(7, 7, 7), !row.searched) << row.x << "," << row.y;
    }
}

TEST_F(LayerTest, ALayerWithAnEmptyRectangleDrawsAndPicksNothing)
{
    struct Row {
        const char* what;
        void (CLayer::*set)(float);
        float value;
    };
    // A width of 0 or less leaves nothing between the edges, NaN and oversized values turn into
    // INT32_MIN, and x at 100 percent puts the left edge on the view's right edge at 640.
    const Row rows[] = {
        {"zero width", &CLayer::SetWidth, 0},     {"negative height", &CLayer::SetHeight, -50},
        {"NaN width", &CLayer::SetWidth, NAN},    {"infinite height", &CLayer::SetHeight, INFINITY},
        {"huge width", &CLayer::SetWidth, 1e30f}, {"outside the view", &CLayer::SetX, 100},
        {"NaN position", &CLayer::SetY, NAN},     {"huge pivot", &CLayer::SetPivotX, -1e30f},
    };
    for (const Row& row : rows) {
        // The scene is shared by all rows, so the previous row's layer has to go before its tags
        // or picks could mix in.
        m_Scene->RemoveAllChildren(false);
        CLayer* layer = AddLayer(u"layer", true);
        (layer->*row.set)(row.value);
        Walk(*m_Scene);
        EXPECT_TRUE(layer->GetVisibleRect().IsEmpty()) << row.what;
        EXPECT_EQ(Render(), "ZVSC") << row.what;
        // The layer's own corner is tried as well as the view's, because a broken rectangle may
        // lie far outside the view.
        for (const CPixelRect& at : {layer->GetVisibleRect(), kView}) {
            g_PickedGeometry.clear();
            CPickRequest query(at.left, at.top, true);
            EXPECT_FALSE(m_Scene->Pick(query)) << row.what;
            EXPECT_TRUE(g_PickedGeometry.empty()) << row.what;
        }
    }
}

TEST_F(LayerTest, ACameraThatWentSinceTheLastWalkIsNotUsed)
{
    CLayer* layer = AddLayer(u"layer", false);
    // Owned by the test and not made by the fixture's helper, so that it can be destroyed in the
    // middle of the test.
    auto camera = std::make_unique<CCamera>();
    camera->Initialize(&m_Host);
    layer->AddChild(camera.get());
    Walk(*m_Scene);
    ASSERT_EQ(layer->GetCamera(), camera.get());
    // Held frozen, the layer is not walked again before it renders.
    layer->SetFrozen(true);
    camera.reset();
    // The layer must forget the camera as soon as it is destroyed, before another walk; a kept
    // pointer would be left dangling.
    EXPECT_EQ(layer->GetCamera(), nullptr);
    Walk(*m_Scene);
    EXPECT_EQ(Render(), "ZVSC");
}

TEST_F(LayerTest, AssignCopiesOtherLayersOnly)
{
    CLayer* layer = Make<CLayer>(u"layer");
    CLayer* other = Make<CLayer>(u"other");
    EXPECT_EQ(ThrownCode([&] { layer->Assign(nullptr); }), kErrorComponent);
    other->SetWidth(30);
    other->SetPivotAxesVisible(true);
    // A group is a node but not a layer, so nothing is copied, not even the name.
    layer->Assign(Make(u"group", kTypeGroup));
    EXPECT_EQ(layer->GetName(), CString(u"layer"));
    layer->Assign(other);
    EXPECT_EQ(layer->GetName(), CString(u"other"));
    EXPECT_EQ(layer->GetWidth(), 30);
    EXPECT_TRUE(layer->GetPivotAxes().Visible);
}

}  // namespace
