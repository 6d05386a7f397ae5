#include "platform/gl/EglHeadlessGLBinding.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <algorithm>
#include <vector>

#include "foundation/errors/ZVException.h"
#include "platform/gl/PlatformGLExtensions.h"

namespace {

// eglGetPlatformDisplayEXT hands every caller the same display and
// eglTerminate would end it for all of them at once. The display is made once
// and kept for the life of the process: terminating it unloads the driver,
// whose own allocations of its first context then show as leaks without a
// name to tell them by.
EGLDisplay SharedDisplay()
{
    static const EGLDisplay display = [] {
        auto getPlatformDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (getPlatformDisplay == nullptr)
            return EGL_NO_DISPLAY;
        EGLDisplay made = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (made == EGL_NO_DISPLAY || eglInitialize(made, nullptr, nullptr) != EGL_TRUE)
            return EGL_NO_DISPLAY;
        return made;
    }();
    return display;
}

EGLint ConfigAttribute(EGLDisplay display, EGLConfig config, EGLint name)
{
    EGLint value = 0;
    eglGetConfigAttrib(display, config, name, &value);
    return value;
}

// The first configuration with exactly 8 bits per colour channel and alpha
// (EGL sorts deeper colour first, which the read-back could not take), at
// least depthBits of depth and, when samples is above 0, at least that many
// samples.
EGLConfig FindConfig(EGLDisplay display, EGLint depthBits, EGLint samples)
{
    const EGLint attributes[] = {EGL_SURFACE_TYPE,
                                 EGL_PBUFFER_BIT,
                                 EGL_RENDERABLE_TYPE,
                                 EGL_OPENGL_BIT,
                                 EGL_RED_SIZE,
                                 8,
                                 EGL_GREEN_SIZE,
                                 8,
                                 EGL_BLUE_SIZE,
                                 8,
                                 EGL_ALPHA_SIZE,
                                 8,
                                 EGL_DEPTH_SIZE,
                                 depthBits,
                                 EGL_SAMPLE_BUFFERS,
                                 samples > 0 ? 1 : 0,
                                 EGL_SAMPLES,
                                 samples,
                                 EGL_NONE};
    EGLint count = 0;
    if (eglChooseConfig(display, attributes, nullptr, 0, &count) != EGL_TRUE || count <= 0)
        return nullptr;
    std::vector<EGLConfig> configs(static_cast<size_t>(count));
    if (eglChooseConfig(display, attributes, configs.data(), count, &count) != EGL_TRUE)
        return nullptr;
    configs.resize(static_cast<size_t>(std::max<EGLint>(count, 0)));
    for (EGLConfig config : configs) {
        if (ConfigAttribute(display, config, EGL_RED_SIZE) == 8 &&
            ConfigAttribute(display, config, EGL_GREEN_SIZE) == 8 &&
            ConfigAttribute(display, config, EGL_BLUE_SIZE) == 8 &&
            ConfigAttribute(display, config, EGL_ALPHA_SIZE) == 8)
            return config;
    }
    return nullptr;
}

}  // namespace

CEglHeadlessGLBinding::~CEglHeadlessGLBinding()
{
    Destroy();
}

void CEglHeadlessGLBinding::Bind(WindowHandle window, int32_t width, int32_t height, int32_t samples)
{
    Destroy();
    m_Window = window;
    try {
        BindSteps(width, height, samples);
    } catch (...) {
        Destroy();
        throw;
    }
}

void CEglHeadlessGLBinding::BindSteps(int32_t width, int32_t height, int32_t samples)
{
    m_Display = Fails(EStep::Display) ? EGL_NO_DISPLAY : SharedDisplay();
    ZV_CHECK(m_Display != EGL_NO_DISPLAY, kErrorNoPixelFormat, "no surfaceless EGL display");
    m_Config = Fails(EStep::Config) ? nullptr : ChooseConfig(samples);
    ZV_CHECK(m_Config != nullptr, kErrorNoPixelFormat, "no EGL configuration with 8-bit colour and depth");

    // The fixed-function pipeline needs the compatibility profile.
    const EGLint contextAttributes[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT,
                                        EGL_NONE};
    eglBindAPI(EGL_OPENGL_API);
    m_Context = Fails(EStep::Context) ? EGL_NO_CONTEXT
                                      : eglCreateContext(m_Display, m_Config, EGL_NO_CONTEXT, contextAttributes);
    ZV_CHECK(m_Context != EGL_NO_CONTEXT, kErrorNoContext, "the EGL context cannot be created");

    m_Surface = Fails(EStep::Surface) ? EGL_NO_SURFACE : CreateSurface(width, height);
    ZV_CHECK(m_Surface != EGL_NO_SURFACE, kErrorNoPixelFormat, "the offscreen surface cannot be created");
    m_Width = width;
    m_Height = height;

    ZV_CHECK(!Fails(EStep::MakeCurrent) && MakeCurrent(), kErrorNoContext, "the EGL context cannot be made current");
    const char* extensions = eglQueryString(m_Display, EGL_EXTENSIONS);
    m_Extensions = kPlatformGLExtensions;
    if (extensions != nullptr && *extensions != '\0')
        m_Extensions.append(" ").append(extensions);
}

void* CEglHeadlessGLBinding::ChooseConfig(int32_t samples)
{
    m_Samples = 0;
    for (int32_t n = samples; n > 0; n = NextSampleCount(n)) {
        if (EGLConfig config = FindConfig(m_Display, 24, n)) {
            m_Samples = ConfigAttribute(m_Display, config, EGL_SAMPLES);
            return config;
        }
    }
    // 32 bits of depth as asked for, else the 24 that most drivers offer.
    if (EGLConfig config = FindConfig(m_Display, 32, 0))
        return config;
    return FindConfig(m_Display, 24, 0);
}

void* CEglHeadlessGLBinding::CreateSurface(int32_t width, int32_t height)
{
    // A view not laid out yet still gets a surface; the first frame's size replaces it.
    const EGLint attributes[] = {EGL_WIDTH, std::max(width, 1), EGL_HEIGHT, std::max(height, 1), EGL_NONE};
    return eglCreatePbufferSurface(m_Display, m_Config, attributes);
}

void CEglHeadlessGLBinding::Destroy()
{
    if (m_Display == nullptr)
        return;
    if (m_Context != nullptr && eglGetCurrentContext() == m_Context)
        eglMakeCurrent(m_Display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (m_Surface != nullptr)
        eglDestroySurface(m_Display, m_Surface);
    if (m_Context != nullptr)
        eglDestroyContext(m_Display, m_Context);
    m_Surface = nullptr;
    m_Context = nullptr;
    m_Config = nullptr;
    m_Samples = 0;
    m_Extensions.clear();
    m_Display = nullptr;
}

bool CEglHeadlessGLBinding::IsCurrent() const
{
    return m_Context != nullptr && eglGetCurrentContext() == m_Context;
}

bool CEglHeadlessGLBinding::MakeCurrent()
{
    if (m_Context == nullptr)
        return false;
    // The bound API is per thread, and the control thread may not be the one that bound.
    eglBindAPI(EGL_OPENGL_API);
    return eglMakeCurrent(m_Display, m_Surface, m_Surface, m_Context) == EGL_TRUE;
}

bool CEglHeadlessGLBinding::SwapBuffers()
{
    // A pixel buffer has no front buffer to show; the frame stays readable.
    return m_Surface != nullptr && eglSwapBuffers(m_Display, m_Surface) == EGL_TRUE;
}

void CEglHeadlessGLBinding::SetSurfaceSize(int32_t width, int32_t height)
{
    if (m_Surface == nullptr || (width == m_Width && height == m_Height))
        return;
    EGLSurface surface = CreateSurface(width, height);
    ZV_CHECK(surface != EGL_NO_SURFACE, kErrorNoPixelFormat, "the offscreen surface cannot be resized");
    const bool wasCurrent = IsCurrent();
    EGLSurface old = m_Surface;
    m_Surface = surface;
    m_Width = width;
    m_Height = height;
    if (wasCurrent)
        MakeCurrent();
    eglDestroySurface(m_Display, old);
}

void* CEglHeadlessGLBinding::GetProcAddress(const char* name)
{
    if (void* own = LookUpPlatformGLEntryPoint(name))
        return own;
    return reinterpret_cast<void*>(eglGetProcAddress(name));
}

std::unique_ptr<GLBinding> CreateEglHeadlessGLBinding()
{
    return std::make_unique<CEglHeadlessGLBinding>();
}
