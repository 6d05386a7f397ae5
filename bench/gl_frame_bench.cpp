// One frame of 100 models of about 1,000 triangles each (100 boxes of 972
// triangles: 97,200) drawn by the OpenGL context on the headless binding:
// the scene walk, the submissions, the batch sort, the draw and the read-back
// of one pixel that waits for the driver. The baseline draws the same vertex
// arrays with plain OpenGL calls under the same state and reads the same
// pixel: BM_GLFrame divided by BM_PlainGLLoop is the ratio (goal: 1.3 or less).
// The driver may draw on threads of its own, so both are timed by the wall
// clock.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdint>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "components/ComponentDoubles.h"
#include "components/model/ModelBuffer.h"
#include "components/model/PrimitiveModels.h"
#include "components/node/Camera.h"
#include "components/node/Layer.h"
#include "components/node/Material.h"
#include "components/node/Scene.h"
#include "components/traversal/FrameStatistics.h"
#include "components/traversal/RenderPass.h"
#include "components/traversal/UpdateMessenger.h"
#include "platform/gl/EglHeadlessGLBinding.h"
#include "render/gl/GLVertexArray.h"
#include "render/gl/WGLRenderContext.h"

namespace {

constexpr int32_t kSize = 256;
constexpr int kModels = 100;
constexpr int kBoxResolution = 9;  // 12 x 9 x 9 = 972 triangles

struct CGLFrameScene {
    CGLFrameScene()
    {
        context = std::make_unique<CWGLRenderContext>(0, CreateEglHeadlessGLBinding());
        context->Create(1, view);
        context->SetClipRect(view);
        scene = Make<CScene>();
        scene->SetBackgroundColor(CSharedColor(new CColor(0, 0, 1, 1)));
        layer = Make<CLayer>();
        scene->AddChild(layer);
        CCamera* camera = Make<CCamera>();
        camera->SetPosition(CSharedVector3::Make(0.0f, 0.0f, -1500.0f));
        layer->AddChild(camera);
        material = Make<CMaterial>();
        material->SetDiffuse(CSharedColor(new CColor(1, 0, 0, 1)));
        material->SetEmissivePower(100.0f);
        for (int i = 0; i < kModels; ++i) {
            CBoxModel* box = Make<CBoxModel>();
            box->Generate(kBoxResolution, 0, 0);
            box->SetPosition(CSharedVector3::Make(static_cast<float>(i % 10) * 110.0f - 495.0f,
                                                  static_cast<float>(i / 10) * 110.0f - 495.0f, 0.0f));
            CMaterial* own = Make<CMaterial>();
            own->Assign(material);
            own->SetSubsetIndex(0);
            box->AddChild(own);
            layer->AddChild(box);
            boxes.push_back(box);
        }
    }

    template <class Kind>
    Kind* Make()
    {
        auto owned = std::make_unique<Kind>();
        Kind* made = owned.get();
        made->Initialize(&host);
        owned_.push_back(std::move(owned));
        return made;
    }

    void Frame()
    {
        messenger.Prepare(view, view, &statistics);
        messenger.SetLayerRects(view, view);
        scene->Traverse(&messenger);
        CRenderPass pass(*context);
        scene->Render(pass);
        context->Render();
        uint8_t pixel[4];
        context->ReadPixels(pixel, kSize / 2, kSize / 2, 1, 1);
        benchmark::DoNotOptimize(pixel);
    }

    CPixelRect view{0, 0, kSize, kSize};
    CEventHost host;
    std::vector<std::unique_ptr<CAsset>> owned_;
    std::unique_ptr<CWGLRenderContext> context;
    CScene* scene = nullptr;
    CLayer* layer = nullptr;
    CMaterial* material = nullptr;
    std::vector<CBoxModel*> boxes;
    CUpdateMessenger messenger;
    CFrameStatistics statistics;
};

void BM_GLFrame(benchmark::State& state)
{
    CGLFrameScene scene;
    scene.Frame();
    for (auto _ : state)
        scene.Frame();
}
BENCHMARK(BM_GLFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same vertex arrays and material state, the same projection and view
// (taken from the context after a frame), drawn model by model.
void BM_PlainGLLoop(benchmark::State& state)
{
    CGLFrameScene scene;
    scene.Frame();
    struct Arrays {
        std::vector<GLVertex> vertices;
        std::vector<uint16_t> indices;
        std::array<float, 16> transform;
    };
    std::vector<Arrays> models;
    GLfloat view[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, view);
    for (CBoxModel* box : scene.boxes) {
        Arrays arrays;
        const CVertexPage& page = box->GetBuffer()->GetModelData().GetPage(0);
        for (int32_t v = 0; v < page.GetVertexCount(); ++v)
            arrays.vertices.push_back(ToGLVertex(page.GetVertices()[v]));
        arrays.indices.assign(page.GetNarrowIndices(), page.GetNarrowIndices() + page.GetIndexCount());
        const CSharedVector3& p = box->GetPosition();
        arrays.transform = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, p->x, p->y, -p->z, 1};
        models.push_back(std::move(arrays));
    }
    const GLfloat red[4] = {1, 0, 0, 1};
    for (auto _ : state) {
        glViewport(0, 0, kSize, kSize);
        glClearColor(0, 0, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, red);
        glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, red);
        glMatrixMode(GL_MODELVIEW);
        for (const Arrays& model : models) {
            glLoadMatrixf(view);
            glMultMatrixf(model.transform.data());
            glInterleavedArrays(GL_T2F_N3F_V3F, 0, model.vertices.data());
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(model.indices.size()), GL_UNSIGNED_SHORT,
                           model.indices.data());
        }
        uint8_t pixel[4];
        glReadPixels(kSize / 2, kSize / 2, 1, 1, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixel);
        benchmark::DoNotOptimize(pixel);
    }
}
BENCHMARK(BM_PlainGLLoop)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
