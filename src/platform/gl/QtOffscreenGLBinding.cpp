/*
 * Gives a Qt-made GL context a surface that is not on screen. Bind creates the surface in the
 * format shared with the view windows, then a context that matches it, and makes that current; a
 * failed check throws and leaves the binding empty. The context draws on the surface, so teardown
 * goes in the reverse order.
 */
#include "platform/gl/QtOffscreenGLBinding.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QSurfaceFormat>

#include <algorithm>

#include "foundation/errors/ZVException.h"
#include "platform/gl/PlatformGLExtensions.h"
#include "platform/gl/QtGLBinding.h"

CQtOffscreenGLBinding::CQtOffscreenGLBinding() = default;

CQtOffscreenGLBinding::~CQtOffscreenGLBinding()
{
    Destroy();
}

void CQtOffscreenGLBinding::Bind(WindowHandle /*window*/, int32_t /*width*/, int32_t /*height*/, int32_t samples)
{
    Destroy();
    try {
        ZV_CHECK(QGuiApplication::instance() != nullptr, kErrorNoPixelFormat,
                 "no application to make a GL surface with");
        m_Surface = std::make_unique<QOffscreenSurface>();
        m_Surface->setFormat(MakeGLSurfaceFormat(samples));
        m_Surface->create();
        ZV_CHECK(m_Surface->isValid(), kErrorNoPixelFormat, "no offscreen GL surface");
        m_Context = CreateGLContextFor(*m_Surface, samples);
        ZV_CHECK(m_Context != nullptr, kErrorNoContext, "the GL context cannot be created");
        ZV_CHECK(m_Context->makeCurrent(m_Surface.get()), kErrorNoContext, "the GL context cannot be made current");
        // Qt reports -1 where no samples were set, which counts as 0 here.
        m_Samples = std::max(0, m_Context->format().samples());
    } catch (...) {
        // Drops a surface or context made before the failing step, so IsBound stays false.
        Destroy();
        throw;
    }
}

void CQtOffscreenGLBinding::Destroy()
{
    // Only this binding's own context is released; another one current on the thread stays
    // current.
    if (m_Context != nullptr && QOpenGLContext::currentContext() == m_Context.get())
        m_Context->doneCurrent();
    m_Context.reset();
    m_Surface.reset();
    m_Samples = 0;
}

bool CQtOffscreenGLBinding::IsCurrent() const
{
    return m_Context != nullptr && QOpenGLContext::currentContext() == m_Context.get();
}

bool CQtOffscreenGLBinding::MakeCurrent()
{
    return m_Context != nullptr && m_Context->makeCurrent(m_Surface.get());
}

void* CQtOffscreenGLBinding::GetProcAddress(const char* name)
{
    // The swap hint's own function comes first and is found even while nothing is bound.
    if (void* own = LookUpPlatformGLEntryPoint(name))
        return own;
    return m_Context != nullptr ? reinterpret_cast<void*>(m_Context->getProcAddress(name)) : nullptr;
}

const char* CQtOffscreenGLBinding::GetExtensionString() const
{
    return m_Context != nullptr ? kPlatformGLExtensions : "";
}

std::unique_ptr<GLBinding> CreateQtOffscreenGLBinding()
{
    return std::make_unique<CQtOffscreenGLBinding>();
}
