/*
 * Draws OpenGL into a Qt window from the control thread while the GUI thread keeps the right to
 * take the window's surface away. PrepareGLWindow files a gate for the window in a shared map;
 * Bind looks it up, keeps its own reference and makes a context under the gate's lock. Making
 * current and swapping take that same lock and do nothing once the gate is closed. The map's lock
 * and a gate's lock are never held together, so the two cannot deadlock.
 */
#include "platform/gl/QtGLBinding.h"

#include <QOpenGLContext>
#include <QSurfaceFormat>
#include <QWindow>

#include <algorithm>
#include <map>
#include <mutex>

#include "foundation/errors/ZVException.h"
#include "foundation/threads/StartupMarks.h"
#include "platform/gl/PlatformGLExtensions.h"
#include "platform/window/ViewPixelSurface.h"

QSurfaceFormat MakeGLSurfaceFormat(int32_t samples)
{
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    // Without both, Mesa hands out a core context where fixed-function calls draw nothing.
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setOption(QSurfaceFormat::DeprecatedFunctions);
    format.setRedBufferSize(8);
    format.setGreenBufferSize(8);
    format.setBlueBufferSize(8);
    format.setAlphaBufferSize(8);
    format.setDepthBufferSize(24);
    format.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
    // Qt reads -1 as no sample count asked for, so 0 and negative requests both end up there.
    format.setSamples(samples > 0 ? samples : -1);
    return format;
}

// Tries the asked count, then the counts NextSampleCount gives, with a fresh context each time;
// the try at 0 or less is the last, so a request for 0 is tried once.
std::unique_ptr<QOpenGLContext> CreateGLContextFor(const QSurface& surface, int32_t samples)
{
    for (int32_t n = samples;; n = NextSampleCount(n)) {
        auto context = std::make_unique<QOpenGLContext>();
        QSurfaceFormat format = surface.format();
        format.setSamples(n > 0 ? n : -1);
        context->setFormat(format);
        if (context->create())
            return context;
        if (n <= 0)
            return nullptr;
    }
}

// Held while a binding makes its window current or swaps it; the GUI thread
// takes it to close the gate before the window's surface goes.
class CGLWindowGate {
public:
    std::mutex lock;
    bool open = true;
};

namespace {

// The gates of the prepared windows, by window.
std::mutex g_GatesLock;
// A binding shares ownership of its gate, so the gate outlives its entry here when the window is
// forgotten first.
std::map<const QWindow*, std::shared_ptr<CGLWindowGate>> g_Gates;

std::shared_ptr<CGLWindowGate> FindGate(const QWindow* window)
{
    std::lock_guard hold(g_GatesLock);
    const auto found = g_Gates.find(window);
    return found != g_Gates.end() ? found->second : nullptr;
}

void SetGateOpen(const std::shared_ptr<CGLWindowGate>& gate, bool open)
{
    if (!gate)
        return;
    std::lock_guard hold(gate->lock);
    gate->open = open;
}

}  // namespace

CQtGLBinding::CQtGLBinding() = default;

CQtGLBinding::~CQtGLBinding()
{
    Destroy();
}

void CQtGLBinding::Bind(WindowHandle window, int32_t /*width*/, int32_t /*height*/, int32_t samples)
{
    Destroy();
    try {
        m_Window = reinterpret_cast<QWindow*>(window);
        // Until its gate is found and open, the window serves as a map key only and the pointer is
        // not followed.
        m_Gate = FindGate(m_Window);
        ZV_CHECK(m_Gate != nullptr, kErrorNoPixelFormat, "the window was not prepared for OpenGL");
        // Held through creation and making current, so the surface cannot go in between; unwinding
        // releases it before the catch block runs.
        std::lock_guard hold(m_Gate->lock);
        ZV_CHECK(m_Gate->open && m_Window->supportsOpenGL(), kErrorNoPixelFormat, "the window has no OpenGL surface");
        m_Context = CreateGLContextFor(*m_Window, samples);
        ZV_CHECK(m_Context != nullptr, kErrorNoContext, "the GL context cannot be created");
        ZV_CHECK(m_Context->makeCurrent(m_Window), kErrorNoContext, "the GL context cannot be made current");
        m_Samples = std::max(0, m_Context->format().samples());
        MarkStartup("gl");
    } catch (...) {
        Destroy();
        throw;
    }
    // A player view shows its GL window again (a renderer drawing into its
    // pixels may have had it hidden).
    if (auto pixels = FindViewPixelSurface(window))
        pixels->ShowGL();
}

// Undoes any part of Bind and may run twice. It does not go through the window, so it takes no
// gate.
void CQtGLBinding::Destroy()
{
    if (m_Context != nullptr && QOpenGLContext::currentContext() == m_Context.get())
        m_Context->doneCurrent();
    m_Context.reset();
    m_Window = nullptr;
    m_Gate.reset();
    m_Samples = 0;
}

bool CQtGLBinding::IsCurrent() const
{
    return m_Context != nullptr && QOpenGLContext::currentContext() == m_Context.get();
}

bool CQtGLBinding::MakeCurrent()
{
    if (m_Context == nullptr)
        return false;
    // m_Gate is set whenever m_Context is: Bind finds the gate first and Destroy drops both.
    std::lock_guard hold(m_Gate->lock);
    return m_Gate->open && m_Context->makeCurrent(m_Window);
}

bool CQtGLBinding::SwapBuffers()
{
    if (m_Context == nullptr)
        return false;
    std::lock_guard hold(m_Gate->lock);
    if (!m_Gate->open)
        return false;
    m_Context->swapBuffers(m_Window);
    MarkStartup("frame");
    return true;
}

void* CQtGLBinding::GetProcAddress(const char* name)
{
    if (void* own = LookUpPlatformGLEntryPoint(name))
        return own;
    return m_Context != nullptr ? reinterpret_cast<void*>(m_Context->getProcAddress(name)) : nullptr;
}

const char* CQtGLBinding::GetExtensionString() const
{
    return m_Context != nullptr ? kPlatformGLExtensions : "";
}

std::unique_ptr<GLBinding> CreateQtGLBinding()
{
    return std::make_unique<CQtGLBinding>();
}

void PrepareGLWindow(QWindow& window, int32_t samples)
{
    window.setSurfaceType(QSurface::OpenGLSurface);
    window.setFormat(MakeGLSurfaceFormat(samples));
    std::lock_guard hold(g_GatesLock);
    g_Gates[&window] = std::make_shared<CGLWindowGate>();
}

void SetGLWindowOpen(QWindow& window, bool open)
{
    SetGateOpen(FindGate(&window), open);
}

void ForgetGLWindow(QWindow& window)
{
    // The entry is taken out under the map's lock, but the gate closes after that lock is let go:
    // closing may wait for a swap, and lookups for other windows should not wait with it.
    std::shared_ptr<CGLWindowGate> gate;
    {
        std::lock_guard hold(g_GatesLock);
        const auto found = g_Gates.find(&window);
        if (found == g_Gates.end())
            return;
        gate = std::move(found->second);
        g_Gates.erase(found);
    }
    SetGateOpen(gate, false);
}
