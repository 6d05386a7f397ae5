// The device-independent half of the OpenGL back end: the initial GL state,
// the per-frame clear and viewport, the frame walk with GL matrices, the
// error check, read-back and flush, and the probe of optional extensions.
// It owns no GL context: CWGLRenderContext binds it to a window and makes the
// context current on the control thread, where everything here runs.
#pragma once

#include <cstdint>

#include "render/BaseRenderContext.h"
#include "render/gl/GLExtensions.h"

class CGLRenderContext : public CBaseRenderContext, private IGLExtensionSource {
public:
    static constexpr uint32_t kErrorNullDestination = 0x80004005u;

    CGLRenderContext(bool option, int32_t sampleCount);
    ~CGLRenderContext() override;

    // Base BeginFrame, the border clear over the whole target, then the
    // viewport and scissor of the clip rectangle.
    void BeginFrame() override;
    // The error check; the present is the binding's.
    void EndFrame() override;
    // width x height pixels from (x, y) of the back buffer, 4 bytes each in
    // B, G, R, A order, the bottom row first. A null destination raises
    // kErrorNullDestination.
    void ReadPixels(void* destination, int32_t x, int32_t y, int32_t width, int32_t height) override;
    void Flush() override;

    // Fills the process-wide extension state from the current context.
    void ProbeGLExtensions();
    // Whether the current context, or its window system, offers the extension
    // (whole names only).
    bool HasGLExtension(const char* name);

    int32_t GetMaxLights() const { return m_MaxLights; }
    int32_t GetMaxTextureUnits() const { return m_MaxTextureUnits; }

protected:
    void InitializeState() override;

    // The window system's extension names, and its entry points; the binding
    // provides them.
    virtual const char* GetPlatformExtensions() { return ""; }
    virtual void* GetGLProcAddress(const char* /*name*/) { return nullptr; }

    void DrawScene(const RenderItem& scene) override;
    void DrawLayer(const LayerBatch& batch) override;
    void DrawCamera(const RenderItem& camera) override;
    void ResetLights() override;
    void DrawLight(const RenderItem& light, int32_t index) override;
    void DrawBoundingBox(const RenderItem& item, const RenderItem& camera) override;
    void DrawModel(const RenderItem& item) override;
    void DrawPivotAxes(const RenderItem& item) override;
    void DrawText(const RenderItem& item) override;
    // The item's world transform, z mirrored, on the modelview stack.
    void BeginItem(const RenderItem& item) override;
    void EndItem(const RenderItem& item) override;

private:
    // IGLExtensionSource, for the probe.
    bool HasExtension(const char* name) override { return HasGLExtension(name); }
    void* GetProcAddress(const char* name) override { return GetGLProcAddress(name); }
    const char* GetVendor() override;

    int32_t m_MaxLights = 0;
    int32_t m_MaxTextureUnits = 0;
};
