// A GL binding through Qt without a window: a QOpenGLContext on a
// QOffscreenSurface of its own, made and made current on the calling thread.
// It asks the GL the view windows draw with, so the desktop's renderer probe
// and our DirectDraw layer (which draws only into framebuffer objects) use it
// in place of a headless EGL context that a machine may not have. The window
// handle is not used; the application object must exist.
#pragma once

#include <cstdint>
#include <memory>

#include "render/gl/GLBinding.h"

class QOffscreenSurface;
class QOpenGLContext;

class CQtOffscreenGLBinding final : public GLBinding {
public:
    CQtOffscreenGLBinding();
    ~CQtOffscreenGLBinding() override;
    CQtOffscreenGLBinding(const CQtOffscreenGLBinding&) = delete;
    CQtOffscreenGLBinding& operator=(const CQtOffscreenGLBinding&) = delete;

    void Bind(WindowHandle window, int32_t width, int32_t height, int32_t samples) override;
    void Destroy() override;
    bool IsBound() const override { return m_Context != nullptr; }
    bool IsCurrent() const override;
    bool MakeCurrent() override;
    // Nothing is shown: there is nothing to swap.
    bool SwapBuffers() override { return m_Context != nullptr; }
    void SetSurfaceSize(int32_t /*width*/, int32_t /*height*/) override {}
    int32_t GetSampleCount() const override { return m_Samples; }
    void* GetProcAddress(const char* name) override;
    const char* GetExtensionString() const override;

private:
    std::unique_ptr<QOffscreenSurface> m_Surface;
    std::unique_ptr<QOpenGLContext> m_Context;
    int32_t m_Samples = 0;
};

std::unique_ptr<GLBinding> CreateQtOffscreenGLBinding();
