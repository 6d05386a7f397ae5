// A GL binding on the view's window: a QOpenGLContext made and made current
// on the control thread, drawing into the QWindow that the window handle
// names (the handle is the QWindow's address).
//
// The window belongs to the GUI thread, which must prepare it with
// PrepareGLWindow and create it (winId) before its handle reaches a render
// context. Its surface is reached only through the window's gate: the GUI
// thread closes the gate (waiting for a making current or a swap under way)
// before the surface goes, and from then on the binding leaves the window
// alone, so a context that outlives its window never touches it.
#pragma once

#include <cstdint>
#include <memory>

#include "render/gl/GLBinding.h"

class CGLWindowGate;
class QOpenGLContext;
class QSurface;
class QSurfaceFormat;
class QWindow;

class CQtGLBinding final : public GLBinding {
public:
    CQtGLBinding();
    ~CQtGLBinding() override;
    CQtGLBinding(const CQtGLBinding&) = delete;
    CQtGLBinding& operator=(const CQtGLBinding&) = delete;

    // The window keeps the format it was created with; the context is made to
    // match it, with fewer samples while the driver refuses.
    void Bind(WindowHandle window, int32_t width, int32_t height, int32_t samples) override;
    void Destroy() override;
    bool IsBound() const override { return m_Context != nullptr; }
    bool IsCurrent() const override;
    bool MakeCurrent() override;
    bool SwapBuffers() override;
    // The window's surface follows the window.
    void SetSurfaceSize(int32_t /*width*/, int32_t /*height*/) override {}
    int32_t GetSampleCount() const override { return m_Samples; }
    void* GetProcAddress(const char* name) override;
    const char* GetExtensionString() const override;

private:
    QWindow* m_Window = nullptr;
    std::shared_ptr<CGLWindowGate> m_Gate;
    std::unique_ptr<QOpenGLContext> m_Context;
    int32_t m_Samples = 0;
};

std::unique_ptr<GLBinding> CreateQtGLBinding();

// What a view window needs before it is created: an OpenGL surface with the
// format the render contexts draw with (compatibility profile, 8-bit colour
// and alpha, depth, double-buffered, samples when asked for), and its gate,
// open. GUI thread only.
void PrepareGLWindow(QWindow& window, int32_t samples);
// GUI thread: the window's surface is there (open) or about to go (closed);
// closing waits until no binding is making the window current or swapping it.
void SetGLWindowOpen(QWindow& window, bool open);
// GUI thread, before a prepared window is destroyed: its gate closes for good.
void ForgetGLWindow(QWindow& window);

// The format the render contexts draw with (compatibility profile with the
// deprecated functions, 8-bit colour and alpha, depth, double-buffered,
// samples when asked for).
QSurfaceFormat MakeGLSurfaceFormat(int32_t samples);
// A context of the surface's format with the samples asked for, fewer while
// the driver refuses; null when none can be made.
std::unique_ptr<QOpenGLContext> CreateGLContextFor(const QSurface& surface, int32_t samples);
