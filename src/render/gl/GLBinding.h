// What the OpenGL render context needs of the window system: a GL context
// with a double-buffered colour and depth surface, made current on the
// control thread and presented with a swap. The platform layer implements it
// (headless over EGL for tests and CI, on screen for the view window); the
// render context never sees the library underneath.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "playback/player/RenderContext.h"

class GLBinding {
public:
    // No configuration fits, or the surface cannot be made.
    static constexpr uint32_t kErrorNoPixelFormat = 0x80043b25u;
    // The GL context cannot be created or made current.
    static constexpr uint32_t kErrorNoContext = 0x80043b26u;

    virtual ~GLBinding() = default;

    // Releases any earlier binding, then chooses a configuration (24-bit colour,
    // 32-bit depth; multisampled when samples is above 0, with fewer samples as
    // NextSampleCount gives until one fits, else the plain configuration),
    // creates the context and a surface of width x height for the window and
    // makes it current on the calling thread. On failure it releases whatever it
    // made and raises one of the codes above.
    virtual void Bind(WindowHandle window, int32_t width, int32_t height, int32_t samples) = 0;
    // Releases the context and surface; harmless when nothing is bound.
    virtual void Destroy() = 0;
    virtual bool IsBound() const = 0;
    // Whether the bound context is the calling thread's current one.
    virtual bool IsCurrent() const = 0;
    virtual bool MakeCurrent() = 0;
    virtual bool SwapBuffers() = 0;
    // The drawing surface follows the view's size; a window surface follows
    // its window by itself and ignores this.
    virtual void SetSurfaceSize(int32_t width, int32_t height) = 0;
    // Samples of the chosen configuration (0 without multisampling).
    virtual int32_t GetSampleCount() const = 0;
    // An entry point of the current context, or null.
    virtual void* GetProcAddress(const char* name) = 0;
    // The window system's own extension names, space-separated; the render
    // context searches them together with the GL's own.
    virtual const char* GetExtensionString() const = 0;
};

// Makes a binding for a window; the process entry picks the implementation.
using GLBindingFactory = std::function<std::unique_ptr<GLBinding>()>;

// The next sample count to try after n failed: 2 gives 1, any other value n - 2;
// 0 once nothing below 1 is left.
constexpr int32_t NextSampleCount(int32_t samples)
{
    const int32_t next = samples == 2 ? 1 : samples - 2;
    return next < 1 ? 0 : next;
}
