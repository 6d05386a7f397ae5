/*
 * Draws layers, cameras, lights, texts, boxes and pivot axes with fixed-function OpenGL calls. The
 * layer sets viewport and scissor and clears, the camera loads projection, view and fog, and the
 * remaining functions give their coordinates in the item's own space, relying on the modelview
 * matrix already in place. The only state shared between them is that of the GL context, so they
 * must run on the thread where it is current. What one call leaves set is there for the next, and
 * each drawing sets again the modes it depends on.
 */
#include "render/gl/GLAssetRenderers.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>

#include "components/node/Camera.h"
#include "components/node/Layer.h"
#include "components/node/Light.h"
#include "components/node/NodeGizmos.h"
#include "components/text/Text.h"
#include "media/buffers/ImageBuffer.h"
#include "playback/player/ViewRects.h"
#include "render/LayerBatch.h"
#include "render/RenderObjectOwner.h"
#include "render/TextureManager.h"
#include "render/gl/GLMatrix.h"

namespace {

// Works on a copy of the camera's projection, which AdjustProjection changes with the clip
// distances. The matrix mode stays at GL_PROJECTION, so the caller has to select GL_MODELVIEW
// before it loads the view.
void LoadProjection(const CCamera& camera, bool orthographic)
{
    GLMatrix projection = ToGLMatrix(camera.GetProjection());
    AdjustProjection(projection, orthographic, camera.GetClipNear(), camera.GetClipFar());
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(projection.data());
}

}  // namespace

void SetGLViewportAndScissor(const CPixelRect& rect, const CPixelRect& target)
{
    // Window rectangles run y downwards, GL's boxes upwards.
    const GLint bottom = RectHeight(target) - rect.bottom;
    // In a target 600 high, a rectangle from y 100 to y 300 gets bottom 300 and height 200, so it
    // covers GL rows 300 to 500.
    glViewport(rect.left, bottom, RectWidth(rect), RectHeight(rect));
    glScissor(rect.left, bottom, RectWidth(rect), RectHeight(rect));
}

void GLColorOf(const CSharedColor& color, float out[4])
{
    if (color) {
        out[0] = color->GetRed();
        out[1] = color->GetGreen();
        out[2] = color->GetBlue();
        out[3] = color->GetAlpha();
    } else {
        out[0] = out[1] = out[2] = 0.0f;
        out[3] = 1.0f;
    }
}

void DrawGLLayer(const LayerBatch& batch, const CPixelRect& targetRect)
{
    const CLayer* layer = RenderObjectOwner<CLayer, kRenderTagLayer>(batch.layer.object);
    if (layer == nullptr)
        return;
    GLbitfield mask = GL_DEPTH_BUFFER_BIT;
    // The property means the layer's own colour fills it, as its name in the
    // file format has it.
    if (layer->IsBackgroundTransparent()) {
        float color[4];
        GLColorOf(layer->GetColor(), color);
        glClearColor(color[0], color[1], color[2], color[3]);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    const CPixelRect& own = layer->GetLayerRect();
    const CPixelRect& visible = layer->GetVisibleRect();
    if (RectWidth(own) > 0 && RectHeight(own) > 0 && RectWidth(visible) > 0 && RectHeight(visible) > 0) {
        // Of the two boxes set here only the scissor lasts, since the viewport is replaced just
        // below. With a layer 800 wide of which 600 are visible, the viewport is 800 wide and the
        // scissor 600, so the picture is cut rather than squeezed. The scissor box takes effect
        // only while GL_SCISSOR_TEST is enabled, which is not switched here.
        SetGLViewportAndScissor(visible, targetRect);
        // The camera's projection covers the whole layer, of which only the
        // visible part is on the target.
        glViewport(own.left, RectHeight(targetRect) - own.bottom, RectWidth(own), RectHeight(own));
        // glClear obeys the depth mask. A translucent text leaves depth writes off, and without
        // this line the old depths would survive the clear.
        glDepthMask(GL_TRUE);
        glClear(mask);
    } else {
        glViewport(0, 0, 0, 0);
        glScissor(0, 0, 0, 0);
    }
}

void DrawGLCamera(const RenderItem& item)
{
    // Comes before the camera is checked, so fog from an earlier camera never carries over to one
    // without it.
    glDisable(GL_FOG);
    const CCamera* camera = RenderObjectOwner<CCamera, kRenderTagCamera>(item.object);
    if (camera == nullptr)
        return;
    LoadProjection(*camera, camera->GetOrthographic());
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // The item's transform takes precedence over the camera's own world matrix. Either one places
    // the camera in the world, and the view is its inverse: a camera moved to x = 5 shifts the
    // scene by -5.
    CMatrix44 view = item.transform != nullptr ? *item.transform : camera->GetWorldMatrix();
    view.Invert();
    glMultMatrixf(ToGLMatrix(view).data());
    if (camera->GetFogEnable()) {
        float color[4];
        GLColorOf(camera->GetFogColor(), color);
        glEnable(GL_FOG);
        glHint(GL_FOG_HINT, GL_NICEST);
        glFogi(GL_FOG_MODE, GL_LINEAR);
        glFogfv(GL_FOG_COLOR, color);
        // Linear fog ignores the density; the start and end distances below decide.
        glFogf(GL_FOG_DENSITY, 0.4f);
        glFogf(GL_FOG_START, camera->GetFogNear());
        glFogf(GL_FOG_END, camera->GetFogFar());
    }
}

// GL divides a light by constant + linear * d + quadratic * d * d. Brightness 100 gives a constant
// of 1 and 50 gives 2, half the light; 0 is raised to 0.1, which avoids dividing by zero and gives
// 1000. A linear fade of 100 gives 0.01, which adds 1 at distance 100. Fades below 0.1 take the
// value that 0.1 itself would give, so neither factor reaches 0.
void ComputeGLLightAttenuation(float brightness, float linearFade, float expFade, float out[3])
{
    out[0] = 100.0f / std::clamp(brightness, 0.1f, 200.0f);
    out[1] = linearFade < 0.1f ? 0.00001f : std::min(linearFade, 200.0f) * 0.0001f;
    out[2] = expFade < 0.1f ? 0.00000001f : std::min(expFade, 200.0f) * 0.0000001f;
}

void ComputeGLSpotCone(float outerConeAngle, float& cutoff, float& exponent)
{
    // GL measures the cutoff from the axis to the edge, hence half the cone angle, and accepts 0
    // to 90 besides the special 180. An angle of 60 gives cutoff 30 and exponent 8. Cones narrower
    // than 3.75 degrees reach GL's highest exponent, 128.
    cutoff = std::clamp(outerConeAngle, 0.0f, 180.0f) * 0.5f;
    // A closed cone has no spread to fall off over.
    exponent = cutoff > 0.0f ? std::min(240.0f / cutoff, 128.0f) : 128.0f;
}

void DrawGLLight(const RenderItem& item, int32_t index, int32_t limit)
{
    if (index >= limit || index < 0)
        return;
    const GLenum unit = GL_LIGHT0 + static_cast<GLenum>(index);
    // A fourth component of 0 makes the light directional, shining from +z towards -z in the
    // item's space. GL transforms position and direction by the modelview matrix at the moment of
    // the call, so the item's matrix must be loaded by then.
    const GLfloat position[4] = {0.0f, 0.0f, 1.0f, 0.0f};
    const GLfloat direction[4] = {0.0f, 0.0f, -1.0f, 0.0f};
    glLightfv(unit, GL_POSITION, position);
    glLightfv(unit, GL_SPOT_DIRECTION, direction);
    // A unit keeps its values between uses, so the cone of a spot light drawn earlier on it is
    // removed here; a cutoff of 180 means no cone.
    glLightf(unit, GL_SPOT_EXPONENT, 0.0f);
    glLightf(unit, GL_SPOT_CUTOFF, 180.0f);
    glEnable(unit);
    const CLight* light = RenderObjectOwner<CLight, kRenderTagLight>(item.object);
    if (light == nullptr)
        return;
    float color[4];
    GLColorOf(light->GetDiffuse(), color);
    glLightfv(unit, GL_DIFFUSE, color);
    GLColorOf(light->GetAmbient(), color);
    glLightfv(unit, GL_AMBIENT, color);
    GLColorOf(light->GetSpecular(), color);
    glLightfv(unit, GL_SPECULAR, color);
    float attenuation[3];
    ComputeGLLightAttenuation(light->GetBrightness(), light->GetLinearFade(), light->GetExpFade(), attenuation);
    glLightf(unit, GL_CONSTANT_ATTENUATION, attenuation[0]);
    glLightf(unit, GL_LINEAR_ATTENUATION, attenuation[1]);
    glLightf(unit, GL_QUADRATIC_ATTENUATION, attenuation[2]);
    // A fourth component of 1 makes the light positional. GL attenuates only such lights, so
    // brightness and fades act in cases 1 and 2 and have no effect on the directional default.
    const GLfloat local[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    switch (light->GetSource()) {
        case 1:
            glLightfv(unit, GL_POSITION, local);
            break;
        case 2: {
            glLightfv(unit, GL_POSITION, local);
            glLightfv(unit, GL_SPOT_DIRECTION, direction);
            float cutoff = 0.0f;
            float exponent = 0.0f;
            ComputeGLSpotCone(light->GetOuterConeAngle(), cutoff, exponent);
            glLightf(unit, GL_SPOT_CUTOFF, cutoff);
            glLightf(unit, GL_SPOT_EXPONENT, exponent);
            break;
        }
        default:
            glLightfv(unit, GL_POSITION, position);
            break;
    }
}

void DrawGLText(const RenderItem& item, CTextureManager& textures, int32_t unitLimit)
{
    CText* text = RenderObjectOwner<CText, kRenderTagText>(item.object);
    if (text == nullptr)
        return;
    const float alpha = text->GetEffectiveOpacity() * text->GetFadeFactor();
    // A text that is faded or has no back colour lets the scene show through. It must not write
    // depth, or its clear parts would hide things drawn behind it later. An opacity of 0.9 with a
    // fade of 1 is already translucent.
    const bool translucent = alpha < 0.99f || !text->GetUseBackColor();
    CImageBuffer* image = text->GetImageBuffer();
    if (image == nullptr)
        return;
    if (textures.FindTexture(image->GetKey()) == nullptr)
        text->UpdateImage();
    // Tested after the update above and before the first GL call, so a text with an empty image
    // leaves the context as it was.
    if (image->GetWidth() <= 0 || image->GetHeight() <= 0)
        return;
    glDisable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(translucent ? GL_FALSE : GL_TRUE);
    // Texturing is switched per unit, so one left on by an earlier multitextured drawing would
    // still blend into the text.
    for (int32_t unit = 0; unit < unitLimit; ++unit) {
        glActiveTexture(GL_TEXTURE0 + unit);
        glClientActiveTexture(GL_TEXTURE0 + unit);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glDisable(GL_TEXTURE_2D);
    }
    // The loop ends with its last unit active, and the texture calls below act on the active unit.
    glActiveTexture(GL_TEXTURE0);
    glClientActiveTexture(GL_TEXTURE0);
    textures.GetTexture(*image, image->IsDirty(), 9);
    textures.Apply(*image, 0);
    // These settings belong to the bound texture, so they follow Apply. Clamping keeps linear
    // filtering from mixing in texels of the opposite edge.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    const CText::Quad& quad = text->GetQuad();
    // Under GL_MODULATE the texel is multiplied by this colour: white keeps the image's colours
    // and alpha scales its opacity.
    glColor4f(1.0f, 1.0f, 1.0f, alpha);
    glBegin(GL_POLYGON);
    // The t coordinate runs downwards, from 0 at the quad's top to TexHeight at its bottom.
    glTexCoord2f(0.0f, quad.TexHeight);
    glVertex3f(quad.Left, quad.Bottom, 0.0f);
    glTexCoord2f(quad.TexWidth, quad.TexHeight);
    glVertex3f(quad.Right, quad.Bottom, 0.0f);
    glTexCoord2f(quad.TexWidth, 0.0f);
    glVertex3f(quad.Right, quad.Top, 0.0f);
    glTexCoord2f(0.0f, 0.0f);
    glVertex3f(quad.Left, quad.Top, 0.0f);
    glEnd();
    // Switched on whatever it was before. Blending, the depth mask and disabled culling stay as
    // set above.
    glEnable(GL_LIGHTING);
}

void DrawGLBoundingBox(const RenderItem& item, const RenderItem& /*camera*/)
{
    // Our box records carry no overlay form, so the camera's own projection stands.
    if (item.object == nullptr || item.object->GetRenderTag() != kRenderTagBoundingBox)
        return;
    // The tag check above is what makes this unchecked cast valid.
    const auto& bounds = *static_cast<const CBoundsItem*>(item.object);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glDisable(GL_LIGHTING);
    // Still GL_LINE after the return, so a later filled drawing has to set GL_FILL itself, as
    // DrawGLText does.
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glEnable(GL_POLYGON_OFFSET_LINE);
    glPolygonOffset(-1.0f, -1.0f);
    glDepthFunc(GL_LEQUAL);
    glColor3f(bounds.Color.GetRed(), bounds.Color.GetGreen(), bounds.Color.GetBlue());
    const CVector3& lo = bounds.Box.GetMin();
    const CVector3& hi = bounds.Box.GetMax();
    // The z axis is turned round for GL: a box from z 2 to z 5 gives z0 = -2 and z1 = -5.
    const float x0 = lo.x, y0 = lo.y, z0 = -lo.z, x1 = hi.x, y1 = hi.y, z1 = -hi.z;
    // Ten points draw nine edges in one stroke: the face at z0, the edge at x0, y0 and the face at
    // z1. The three remaining edges along z follow as separate lines.
    glBegin(GL_LINE_STRIP);
    glVertex3f(x0, y0, z0);
    glVertex3f(x1, y0, z0);
    glVertex3f(x1, y1, z0);
    glVertex3f(x0, y1, z0);
    glVertex3f(x0, y0, z0);
    glVertex3f(x0, y0, z1);
    glVertex3f(x0, y1, z1);
    glVertex3f(x1, y1, z1);
    glVertex3f(x1, y0, z1);
    glVertex3f(x0, y0, z1);
    glEnd();
    glBegin(GL_LINES);
    glVertex3f(x1, y1, z1);
    glVertex3f(x1, y1, z0);
    glVertex3f(x1, y0, z1);
    glVertex3f(x1, y0, z0);
    glVertex3f(x0, y1, z1);
    glVertex3f(x0, y1, z0);
    glEnd();
    glEnable(GL_LIGHTING);
    glDepthMask(GL_TRUE);
}

void DrawGLPivotAxes(const RenderItem& item)
{
    if (item.object == nullptr || item.object->GetRenderTag() != kRenderTagPivotAxes)
        return;
    const auto& axes = *static_cast<const CPivotAxesItem*>(item.object);
    GLfloat saved[4];
    glGetFloatv(GL_CURRENT_COLOR, saved);
    const GLenum caps[4] = {GL_TEXTURE_2D, GL_BLEND, GL_LIGHTING, GL_DEPTH_TEST};
    bool enabled[4];
    // With the depth test off the axes show through whatever is in front of them. The earlier
    // states are kept so that the last loop turns back on only what was on.
    for (int i = 0; i < 4; ++i) {
        enabled[i] = glIsEnabled(caps[i]) == GL_TRUE;
        glDisable(caps[i]);
    }
    // The extents are pairs of positive and negative lengths for x, y and z, with z turned round:
    // 1, 0, 2, 0, 3, 0 draws from the origin to x = 1, y = 2 and z = -3.
    const float* l = axes.Extents;
    glBegin(GL_LINES);
    glColor3f(axes.XColor.GetRed(), axes.XColor.GetGreen(), axes.XColor.GetBlue());
    glVertex3f(-l[1], 0.0f, 0.0f);
    glVertex3f(l[0], 0.0f, 0.0f);
    glColor3f(axes.YColor.GetRed(), axes.YColor.GetGreen(), axes.YColor.GetBlue());
    glVertex3f(0.0f, -l[3], 0.0f);
    glVertex3f(0.0f, l[2], 0.0f);
    glColor3f(axes.ZColor.GetRed(), axes.ZColor.GetGreen(), axes.ZColor.GetBlue());
    glVertex3f(0.0f, 0.0f, l[5]);
    glVertex3f(0.0f, 0.0f, -l[4]);
    glEnd();
    glColor4fv(saved);
    for (int i = 0; i < 4; ++i)
        if (enabled[i])
            glEnable(caps[i]);
}
