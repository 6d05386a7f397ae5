// One frame over 10,000 positioned components: the scene walk, then the
// render pass (frustum test, depth, submissions) into a recording sink.
// The baseline is a plain recursive walk over the same tree as plain records:
// the same matrices multiplied and boxes gathered, then the same view test
// (each subtree's box in world space against the camera's frustum, none below
// a subtree wholly inside), the same depths and the same submissions, pushed
// into a vector. BM_NodeFrame divided by BM_PlainWalk is the ratio (goal: 5
// or less); both report what they submitted. The nodes do not move, so none
// rebuilds its local matrix.
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "components/node/Camera.h"
#include "components/node/Frustum.h"
#include "components/node/Node.h"
#include "components/node/Scene.h"
#include "components/traversal/RenderItem.h"
#include "components/traversal/RenderPass.h"
#include "components/traversal/UpdateMessenger.h"
#include "foundation/math/BoundingBox.h"
#include "foundation/math/Matrix44.h"
#include "foundation/math/Rotation.h"
#include "foundation/values/ComponentTypes.h"
#include "properties/commands/ActivationHost.h"

namespace {

constexpr int kGroups = 100;
constexpr int kModelsPerGroup = 99;

class CNullHost : public IActivationHost {
public:
    void AddTrackedListener(ITrackedObjectListener*) override {}
    CEventController* GetEventRegistry() override { return nullptr; }
    CTimeManager* GetTimeManager() override { return nullptr; }
    void* GetCreationObject() override { return nullptr; }
    CFontCache* GetFontCache() override { return nullptr; }
    int32_t GetPresentationId() override { return 0; }
    IPlayerScriptHost* GetRegistrationObject() override { return nullptr; }
    bool IsClientModeSet() override { return false; }
};

class CRecordingSink : public IRenderItemSink {
public:
    void Submit(const RenderItem& item) override { items.push_back(item); }
    std::vector<RenderItem> items;
};

class CTagged final : public IRenderObject {
public:
    int32_t GetRenderTag() const override { return kRenderTagModel; }
};

// A model: a unit box of its own geometry and a render item.
class CBenchModel : public CNode {
public:
    CBenchModel() : CNode(GetComponentTypeName(kTypeModel), kTypeModel)
    {
        GetBoundsItemForUpdate(kOwnBounds).Box = CBoundingBox(CVector3(-1, -1, -1), CVector3(1, 1, 1));
    }
    IRenderObject* GetRenderItem() override { return &m_Item; }

private:
    CTagged m_Item;
};

class CBenchGroup : public CNode {
public:
    CBenchGroup() : CNode(GetComponentTypeName(kTypeGroup), kTypeGroup) {}
};

// Sets up the pass from its camera before its subtree renders, as a layer does.
class CBenchLayer : public CNode {
public:
    CBenchLayer() : CNode(GetComponentTypeName(kTypeLayer), kTypeLayer) {}
    bool Render(CRenderPass& pass) override
    {
        camera->SetupRenderPass(pass);
        return CNode::Render(pass);
    }
    CCamera* camera = nullptr;
};

// Spread on a grid around the camera; a part of the groups lies outside the view.
CVector3 GroupPosition(int group)
{
    return CVector3(static_cast<float>(group % 10 - 5) * 120.0f, static_cast<float>(group / 10 - 5) * 90.0f, 0.0f);
}
CVector3 ModelPosition(int model)
{
    return CVector3(static_cast<float>(model % 11) * 9.0f, static_cast<float>(model / 11) * 9.0f,
                    static_cast<float>(model % 7) * 5.0f);
}
CRotation ModelRotation(int model)
{
    return CRotation(static_cast<float>(model * 7 % 360), static_cast<float>(model * 13 % 360), 0.0f);
}

struct CNodeScene {
    CNullHost host;
    std::vector<std::unique_ptr<CAsset>> owned;
    CScene* scene = nullptr;

    template <class Kind>
    Kind* Make()
    {
        auto made = std::make_unique<Kind>();
        made->Initialize(&host);
        Kind* kind = made.get();
        owned.push_back(std::move(made));
        return kind;
    }

    CNodeScene()
    {
        scene = Make<CScene>();
        CBenchLayer* layer = Make<CBenchLayer>();
        scene->AddChild(layer);
        layer->camera = Make<CCamera>();
        layer->AddChild(layer->camera);
        for (int g = 0; g < kGroups; ++g) {
            CBenchGroup* group = Make<CBenchGroup>();
            group->SetPosition(CSharedVector3::Make(GroupPosition(g)));
            layer->AddChild(group);
            for (int m = 0; m < kModelsPerGroup; ++m) {
                CBenchModel* model = Make<CBenchModel>();
                model->SetPosition(CSharedVector3::Make(ModelPosition(m)));
                model->SetRotation(CSharedRotation::Make(ModelRotation(m)));
                group->AddChild(model);
            }
        }
    }
};

void BM_NodeFrame(benchmark::State& state)
{
    CNodeScene tree;
    CUpdateMessenger messenger;
    CRecordingSink sink;
    sink.items.reserve(16384);
    const CPixelRect view{0, 0, 640, 480};
    for (auto _ : state) {
        messenger.Prepare(view, view, nullptr);
        messenger.SetLayerRects(view, view);
        tree.scene->Traverse(&messenger);
        sink.items.clear();
        CRenderPass pass(sink);
        tree.scene->Render(pass);
        benchmark::DoNotOptimize(sink.items.data());
    }
    state.counters["submitted"] = static_cast<double>(sink.items.size());
    state.counters["nodes"] = static_cast<double>(tree.owned.size() - 1);
}
BENCHMARK(BM_NodeFrame)->Unit(benchmark::kMicrosecond);

// The same tree as plain records.
struct CPlainNode {
    CMatrix44 local;
    CMatrix44 world;
    CBoundingBox own;
    CBoundingBox subtree;
    IRenderObject* item = nullptr;
    bool always = false;
    std::vector<CPlainNode> children;
};

// World matrices down, boxes up (each transformed into its parent's space).
void PlainWalk(CPlainNode& node, const CMatrix44& parentWorld, CBoundingBox& parentBox)
{
    node.world = node.local * parentWorld;
    CBoundingBox box = node.own;
    for (CPlainNode& child : node.children)
        PlainWalk(child, node.world, box);
    node.subtree = box;
    box.Transform(node.local);
    parentBox.Union(box);
}

struct CPlainView {
    CFrustum frustum;
    CMatrix44 view;
};

// A subtree outside the view is left, unless its node is always handed on
// (the camera); below one wholly inside, nothing is tested.
void PlainRender(const CPlainNode& node, const CPlainView& view, bool inside, std::vector<RenderItem>& out)
{
    if (!inside) {
        CBoundingBox box = node.subtree;
        box.Transform(node.world);
        const CFrustum::Containment containment = view.frustum.Classify(box);
        if (containment == CFrustum::Containment::Outside && !node.always)
            return;
        inside = containment == CFrustum::Containment::Inside;
    }
    if (node.item) {
        CVector3 position = node.world.GetTranslation();
        position.Transform(view.view, true);
        out.push_back({node.item, &node.world, position.z, false});
    }
    for (const CPlainNode& child : node.children)
        PlainRender(child, view, inside, out);
}

void BM_PlainWalk(benchmark::State& state)
{
    // The camera's view as the frame sets it up, and what the frame submits.
    CPlainView view;
    size_t frameSubmits = 0;
    {
        CNodeScene tree;
        CUpdateMessenger messenger;
        CRecordingSink sink;
        const CPixelRect rect{0, 0, 640, 480};
        messenger.Prepare(rect, rect, nullptr);
        messenger.SetLayerRects(rect, rect);
        tree.scene->Traverse(&messenger);
        CRenderPass pass(sink);
        tree.scene->Render(pass);
        if (!pass.Frustum) {
            state.SkipWithError("the camera set up no frustum");
            return;
        }
        view.frustum = *pass.Frustum;
        view.view = pass.View;
        frameSubmits = sink.items.size();
    }

    CTagged modelItem, sceneItem, cameraItem;
    CPlainNode layer;
    layer.children.resize(kGroups + 1);  // the camera first
    layer.children[0].local = CMatrix44::MakeTranslation(CVector3(0, 0, -600));
    layer.children[0].item = &cameraItem;
    layer.children[0].always = true;
    for (int g = 0; g < kGroups; ++g) {
        CPlainNode& group = layer.children[static_cast<size_t>(g) + 1];
        group.local = CMatrix44::MakeTranslation(GroupPosition(g));
        group.children.resize(kModelsPerGroup);
        for (int m = 0; m < kModelsPerGroup; ++m) {
            CPlainNode& model = group.children[static_cast<size_t>(m)];
            model.local = CMatrix44::MakeRotation(ModelRotation(m)) * CMatrix44::MakeTranslation(ModelPosition(m));
            model.own = CBoundingBox(CVector3(-1, -1, -1), CVector3(1, 1, 1));
            model.item = &modelItem;
        }
    }
    std::vector<RenderItem> out;
    out.reserve(16384);
    for (auto _ : state) {
        CBoundingBox root;
        PlainWalk(layer, CMatrix44::Identity(), root);
        out.clear();
        out.push_back({&sceneItem, nullptr, 0.0f, false});
        PlainRender(layer, view, false, out);
        benchmark::DoNotOptimize(out.data());
    }
    if (out.size() != frameSubmits)
        state.SkipWithError("the plain walk submitted other than the frame");
    state.counters["submitted"] = static_cast<double>(out.size());
}
BENCHMARK(BM_PlainWalk)->Unit(benchmark::kMicrosecond);

}  // namespace
