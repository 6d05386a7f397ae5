/*
 * Prepares fixed-function GL state once, then frames each picture between BeginFrame and EndFrame.
 * InitializeState also asks the driver for its light and texture unit limits, so a context must be
 * current by then. BeginFrame clears the whole target before narrowing the drawing area to the
 * clip rectangle, and DrawScene hands the scene's own clear to DrawGLScene. BeginItem and EndItem
 * must be called in pairs, as they push and pop one matrix.
 */
#include "render/gl/GLRenderContext.h"

#include <GL/gl.h>

#include "foundation/errors/ZVException.h"
#include "playback/player/ViewRects.h"
#include "render/gl/GLErrorCheck.h"
#include "render/gl/GLMatrix.h"
#include "render/gl/GLSceneRenderer.h"

CGLRenderContext::CGLRenderContext(bool option, int32_t sampleCount) : CBaseRenderContext(option, sampleCount) {}

CGLRenderContext::~CGLRenderContext() = default;

void CGLRenderContext::InitializeState()
{
    glShadeModel(GL_SMOOTH);
    glEnable(GL_TEXTURE_2D);
    // Configured, not enabled: the renderers enable blending with their own factors.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glEnable(GL_SCISSOR_TEST);
    const GLfloat ambient[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    // The highlight is added after texturing, so a dark texture does not swallow it.
    glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, 0);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 0);
    glEnable(GL_LIGHTING);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    // Item transforms may scale, which would also stretch the normals and falsify the lighting.
    // The GL brings them back to unit length.
    glEnable(GL_NORMALIZE);
    // glGetIntegerv leaves its output alone when it fails, so the zero makes an unanswered query
    // read as no lights or units.
    GLint value = 0;
    glGetIntegerv(GL_MAX_LIGHTS, &value);
    m_MaxLights = value;
    value = 0;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS_ARB, &value);
    m_MaxTextureUnits = value;
}

void CGLRenderContext::BeginFrame()
{
    CBaseRenderContext::BeginFrame();
    const GLsizei targetWidth = RectWidth(m_TargetRect);
    const GLsizei targetHeight = RectHeight(m_TargetRect);
    glViewport(0, 0, targetWidth, targetHeight);
    // glClear obeys the scissor box, not the viewport. The box still holds the last frame's
    // smaller area and has to be widened first, or the border would keep old pixels.
    glScissor(0, 0, targetWidth, targetHeight);
    // The border is cleared with alpha 0, whatever the stored alpha.
    glClearColor(m_ClearColor.GetRed(), m_ClearColor.GetGreen(), m_ClearColor.GetBlue(), 0.0f);
    // The depth mask also governs glClear, and a material may have left it off.
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // The clip rectangle's top is taken as GL's y origin as it stands; the
    // scene renderer sets the flipped box before anything is drawn.
    glViewport(m_ClipRect.left, m_ClipRect.top, RectWidth(m_ClipRect), RectHeight(m_ClipRect));
    glScissor(m_ClipRect.left, m_ClipRect.top, RectWidth(m_ClipRect), RectHeight(m_ClipRect));
    if (m_SampleCount != 0 && GetGLExtensionState().multisample)
        glEnable(GL_MULTISAMPLE_ARB);
    ClearChanged();
}

void CGLRenderContext::EndFrame()
{
    if (m_SampleCount != 0 && GetGLExtensionState().multisample)
        glDisable(GL_MULTISAMPLE_ARB);
    CheckGLErrors();
    m_Batches.clear();
}

void CGLRenderContext::ReadPixels(void* destination, int32_t x, int32_t y, int32_t width, int32_t height)
{
    ZV_CHECK(destination != nullptr, kErrorNullDestination, "no destination for the pixels");
    // An alignment of 1 keeps rows free of padding: 3 pixels take 12 bytes, which an alignment of
    // 8 would stretch to 16. The destination must hold width x height x 4 bytes.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(x, y, width, height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, destination);
}

void CGLRenderContext::Flush()
{
    glFlush();
    glFinish();
}

// The leading :: reaches the free function. The bare name would find this member, which takes no
// argument.
void CGLRenderContext::ProbeGLExtensions()
{
    ::ProbeGLExtensions(*this);
}

bool CGLRenderContext::HasGLExtension(const char* name)
{
    return HasExtensionWord(reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)), name) ||
           HasExtensionWord(GetPlatformExtensions(), name);
}

const char* CGLRenderContext::GetVendor()
{
    return reinterpret_cast<const char*>(glGetString(GL_VENDOR));
}

void CGLRenderContext::DrawScene(const RenderItem& scene)
{
    DrawGLScene(scene, m_ClipRect, m_TargetRect);
}

void CGLRenderContext::ResetLights()
{
    ResetGLLights();
}

// The renderers of these tags come with the GL asset renderers; until then
// their items draw nothing.
void CGLRenderContext::DrawLayer(const LayerBatch& /*batch*/) {}
void CGLRenderContext::DrawCamera(const RenderItem& /*camera*/) {}
void CGLRenderContext::DrawLight(const RenderItem& /*light*/, int32_t /*index*/) {}
void CGLRenderContext::DrawBoundingBox(const RenderItem& /*item*/, const RenderItem& /*camera*/) {}
void CGLRenderContext::DrawModel(const RenderItem& /*item*/) {}
void CGLRenderContext::DrawPivotAxes(const RenderItem& /*item*/) {}
void CGLRenderContext::DrawText(const RenderItem& /*item*/) {}

void CGLRenderContext::BeginItem(const RenderItem& item)
{
    // Pushed even for an item without a transform, so that EndItem can pop unconditionally.
    glPushMatrix();
    if (item.transform != nullptr)
        glMultMatrixf(ToGLMatrix(*item.transform).data());
}

void CGLRenderContext::EndItem(const RenderItem& /*item*/)
{
    glPopMatrix();
}
