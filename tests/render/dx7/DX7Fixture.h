// A Direct3D 7 context over our DirectDraw layer on the headless EGL binding
// (Mesa's software rasteriser), drawing a scene of real components into a
// 64 x 64 window at the origin of a 64 x 64 screen, whose primary surface
// is read back as the frame.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "components/NodeDoubles.h"
#include "components/node/Camera.h"
#include "components/node/Layer.h"
#include "components/node/Scene.h"
#include "components/traversal/RenderPass.h"
#include "platform/dx7/GLDX7System.h"
#include "platform/gl/EglHeadlessGLBinding.h"
#include "render/ImageCheck.h"
#include "render/NoDriverThreads.h"
#include "render/dx7/DX7RenderContext.h"
#include "render/dx7/DX7TextureType.h"

namespace dx7test {

constexpr int32_t kSize = 64;
constexpr WindowHandle kWindow = 7;

inline CSharedColor Color(float r, float g, float b, float a = 1.0f)
{
    return CSharedColor(new CColor(r, g, b, a));
}

// The primary surface's top-left width x height pixels.
inline imagecheck::CRgbImage ReadPrimary(IDX7Surface& primary, int32_t width = kSize, int32_t height = kSize)
{
    imagecheck::CRgbImage image{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height * 3)};
    DX7SurfaceDesc desc;
    EXPECT_EQ(primary.Lock(nullptr, desc, kDDLockWait), kDDOk);
    if (desc.surface == nullptr)
        return image;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const uint8_t* in = static_cast<const uint8_t*>(desc.surface) + y * desc.pitch + x * 4;
            uint8_t* out = &image.rgb[(static_cast<size_t>(y) * width + x) * 3];
            out[0] = in[2], out[1] = in[1], out[2] = in[0];
        }
    primary.Unlock(nullptr);
    return image;
}

// The layer over headless GL bindings, installed for the process.
inline std::shared_ptr<CGLDX7System> InstallHeadlessLayer()
{
    KeepMesaOnTheDrawingThread();
    auto system = std::make_shared<CGLDX7System>([] { return CreateEglHeadlessGLBinding(); }, "/nonexistent");
    system->SetScreenSize(kSize, kSize);
    SetDX7System(system);
    return system;
}

class DX7SceneTest : public NodeTest {
protected:
    void SetUp() override
    {
        NodeTest::SetUp();
        m_System = InstallHeadlessLayer();
        m_View = {0, 0, kSize, kSize};
        CreateContext();
        m_Scene = Make<CScene>(u"scene");
        m_Scene->SetBackgroundColor(Color(0.0f, 0.0f, 1.0f));
        m_Layer = Make<CLayer>(u"layer");
        m_Scene->AddChild(m_Layer);
        m_Camera = Make<CCamera>(u"camera");
        m_Camera->SetPosition(Vector(0.0f, 0.0f, -300.0f));
        m_Layer->AddChild(m_Camera);
    }
    void TearDown() override
    {
        m_Context.reset();
        SetDX7System(nullptr);
        DX7TextureType::ResetForTest();
    }

    // A context of its own, whose device fills the texture-format record anew.
    void CreateContext()
    {
        m_Context.reset();
        DX7TextureType::ResetForTest();
        m_Context = std::make_unique<CDX7RenderContext>(0);
        m_Context->Create(kWindow, m_View);
        m_Context->SetClipRect(m_View);
    }

    // Walks and draws frames as the player's frame does.
    void DrawFrames(int frames)
    {
        for (int i = 0; i < frames; ++i) {
            Walk(*m_Scene);
            CRenderPass pass(*m_Context);
            m_Scene->Render(pass);
            m_Context->Render();
        }
    }
    imagecheck::CRgbImage RenderFrames(int frames = 2)
    {
        DrawFrames(frames);
        return ReadPrimary(*m_Context->GetPrimary());
    }

    std::shared_ptr<CGLDX7System> m_System;
    std::unique_ptr<CDX7RenderContext> m_Context;
    CScene* m_Scene = nullptr;
    CLayer* m_Layer = nullptr;
    CCamera* m_Camera = nullptr;
};

}  // namespace dx7test
