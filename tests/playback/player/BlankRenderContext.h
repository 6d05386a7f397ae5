// A render context that takes everything and draws nothing, and the render
// context factory that makes it: for headless players that play
// presentations without a window (the trace driver, the load benchmark).
#pragma once

#include <memory>

#include "playback/player/RenderContext.h"

class CBlankRenderContext : public CRenderContext {
public:
    void Create(WindowHandle, const CPixelRect&) override {}
    void Render() override {}
    void SetTargetRect(const CPixelRect&) override {}
    void SetViewRect(const CPixelRect&) override {}
    void SetFlip(int32_t, int32_t) override {}
    void SetClipRect(const CPixelRect&) override {}
    void SetScaleMode(int32_t) override {}
    void SetClearColor(float, float, float) override {}
    void GetSurfaceSize(int32_t&, int32_t&) override {}
    void SetFrameStatistics(CFrameRecord*) override {}
    void Submit(const RenderItem&) override {}
    void ReadPixels(void*, int32_t, int32_t, int32_t, int32_t) override {}
};

// Answers an automatic choice with OpenGL, as a real player would.
inline std::unique_ptr<CRenderContext> MakeBlankRenderContext(CRendererInfo& info, const CString&)
{
    if (info.kind == CRendererInfo::kAutomatic)
        info.kind = CRendererInfo::kOpenGL;
    return std::make_unique<CBlankRenderContext>();
}
