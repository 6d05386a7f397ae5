/*
 * Clears the presentation's area to the scene's background colour and switches the lights off.
 */
#include "render/gl/GLSceneRenderer.h"

#include <GL/gl.h>

#include "components/node/Scene.h"
#include "render/RenderObjectOwner.h"
#include "render/gl/GLAssetRenderers.h"

void DrawGLScene(const RenderItem& scene, const CPixelRect& clipRect, const CPixelRect& targetRect)
{
    const CScene* owner = RenderObjectOwner<CScene, kRenderTagScene>(scene.object);
    if (owner == nullptr)
        return;
    // This goes before the clear because glClear obeys the scissor box, which keeps the background
    // out of the border.
    SetGLViewportAndScissor(clipRect, targetRect);
    float background[4];
    GLColorOf(owner->GetBackgroundColor(), background);
    glClearColor(background[0], background[1], background[2], background[3]);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void ResetGLLights()
{
    for (GLenum light = 0; light < 8; ++light)
        glDisable(GL_LIGHT0 + light);
}
