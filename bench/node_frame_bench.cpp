// One frame over 10,000 positioned components: the scene walk, then the
// render pass (frustum test, depth, submissions) into a recording sink.
// The baseline is a plain recursive walk over the same tree that multiplies
// the same matrices and transforms the same boxes: BM_NodeFrame divided by
// BM_PlainWalk is the ratio (goal: 5 or less). The nodes do not move, so
// none rebuilds its local matrix.
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "components/node/Camera.h"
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

// Each box into world space, as for a frustum test, and every node handed on.
void PlainRender(const CPlainNode& node, std::vector<const CMatrix44*>& out)
{
    CBoundingBox box = node.subtree;
    box.Transform(node.world);
    benchmark::DoNotOptimize(box);
    out.push_back(&node.world);
    for (const CPlainNode& child : node.children)
        PlainRender(child, out);
}

void BM_PlainWalk(benchmark::State& state)
{
    CPlainNode layer;
    layer.children.resize(kGroups + 1);  // the camera first
    layer.children[0].local = CMatrix44::MakeTranslation(CVector3(0, 0, -600));
    for (int g = 0; g < kGroups; ++g) {
        CPlainNode& group = layer.children[static_cast<size_t>(g) + 1];
        group.local = CMatrix44::MakeTranslation(GroupPosition(g));
        group.children.resize(kModelsPerGroup);
        for (int m = 0; m < kModelsPerGroup; ++m) {
            CPlainNode& model = group.children[static_cast<size_t>(m)];
            model.local = CMatrix44::MakeRotation(ModelRotation(m)) * CMatrix44::MakeTranslation(ModelPosition(m));
            model.own = CBoundingBox(CVector3(-1, -1, -1), CVector3(1, 1, 1));
        }
    }
    std::vector<const CMatrix44*> out;
    out.reserve(16384);
    for (auto _ : state) {
        CBoundingBox root;
        PlainWalk(layer, CMatrix44::Identity(), root);
        out.clear();
        PlainRender(layer, out);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_PlainWalk)->Unit(benchmark::kMicrosecond);

}  // namespace
