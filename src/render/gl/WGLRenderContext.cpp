#include "render/gl/WGLRenderContext.h"

#include <GL/gl.h>

#include "foundation/errors/ZVException.h"
#include "playback/player/ViewRects.h"
#include "render/RenderContextFactory.h"
#include "render/TextureManager.h"
#include "render/VertexManager.h"

CWGLRenderContext::CWGLRenderContext(int32_t sampleCount, std::unique_ptr<GLBinding> binding)
    : CGLRenderContext(false, sampleCount), m_Binding(std::move(binding))
{
}

CWGLRenderContext::~CWGLRenderContext()
{
    Destroy();
}

void CWGLRenderContext::Create(WindowHandle window, const CPixelRect& targetRect)
{
    if (window == 0)
        return;
    m_Window = window;
    // The binding releases whatever it bound before, and what it made itself
    // when a step fails.
    m_Binding->Bind(window, RectWidth(targetRect), RectHeight(targetRect), m_SampleCount);
    ProbeGLExtensions();
    SetTargetRect(targetRect);
    InitializeState();
}

void CWGLRenderContext::Destroy()
{
    if (!m_Binding->IsBound())
        return;
    // The textures and arrays belong to this context, which may not be the
    // thread's current one.
    if (!m_Binding->IsCurrent())
        m_Binding->MakeCurrent();
    glFlush();
    glFinish();
    if (m_TextureManager != nullptr)
        m_TextureManager->ReleaseAllTextures();
    if (m_VertexManager != nullptr)
        m_VertexManager->ReleaseAll();
    m_Binding->Destroy();
}

void CWGLRenderContext::Render()
{
    if (m_Binding->IsBound())
        CGLRenderContext::Render();
}

void CWGLRenderContext::BeginFrame()
{
    // A failure here shows as a frame that does not appear.
    if (m_Binding->IsBound() && !m_Binding->IsCurrent())
        m_Binding->MakeCurrent();
    m_Binding->SetSurfaceSize(RectWidth(m_TargetRect), RectHeight(m_TargetRect));
    CGLRenderContext::BeginFrame();
}

void CWGLRenderContext::EndFrame()
{
    using SwapHintFn = void (*)(int, int, int, int);
    if (auto hint = reinterpret_cast<SwapHintFn>(GetGLExtensionState().addSwapHintRect.load()))
        hint(0, 0, RectWidth(m_TargetRect), RectHeight(m_TargetRect));
    m_Binding->SwapBuffers();
    CGLRenderContext::EndFrame();
}

void RegisterOpenGLRenderContext(GLBindingFactory bindings)
{
    GetRenderContextFactory().SetMaker(
        CRendererInfo::kOpenGL,
        [bindings = std::move(bindings)](const CString& /*rasterizerPath*/, int32_t sampleCount) {
            return std::make_unique<CWGLRenderContext>(sampleCount, bindings());
        });
}
