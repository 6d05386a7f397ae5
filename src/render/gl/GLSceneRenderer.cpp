#include "render/gl/GLSceneRenderer.h"

#include <GL/gl.h>

#include "components/node/Scene.h"
#include "playback/player/ViewRects.h"
#include "render/RenderObjectOwner.h"

void DrawGLScene(const RenderItem& scene, const CPixelRect& clipRect, const CPixelRect& targetRect)
{
    const CScene* owner = RenderObjectOwner<CScene, kRenderTagScene>(scene.object);
    if (owner == nullptr)
        return;
    // Window rectangles run y downwards, GL's boxes upwards.
    const GLint bottom = RectHeight(targetRect) - clipRect.bottom;
    const GLsizei width = RectWidth(clipRect);
    const GLsizei height = RectHeight(clipRect);
    glViewport(clipRect.left, bottom, width, height);
    glScissor(clipRect.left, bottom, width, height);
    const CSharedColor& background = owner->GetBackgroundColor();
    if (background)
        glClearColor(background->GetRed(), background->GetGreen(), background->GetBlue(), background->GetAlpha());
    else
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void ResetGLLights()
{
    for (GLenum light = 0; light < 8; ++light)
        glDisable(GL_LIGHT0 + light);
}
