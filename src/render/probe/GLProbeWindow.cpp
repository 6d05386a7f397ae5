/*
 * Each question to the driver makes its own GL context, reads what it needs while that context is
 * bound, and lets a destructor close it on return. Query copies the answers into members, so the
 * extension checks work on text alone, without a context. The maker comes from the object itself
 * or, if that one is empty, from a process-wide slot behind a mutex.
 */
#include "render/probe/GLProbeWindow.h"

#include <GL/gl.h>

#include <mutex>
#include <utility>

#include "render/gl/GLExtensions.h"

#ifndef GL_MAX_TEXTURE_UNITS
#define GL_MAX_TEXTURE_UNITS 0x84E2
#endif

namespace {

// Any window will do: the probe context draws nowhere.
constexpr WindowHandle kProbeWindow = 1;

std::mutex& BindingsLock()
{
    // Built on first use, so a maker can be installed even while other files' statics are still
    // being set up.
    static std::mutex lock;
    return lock;
}

GLBindingFactory& ProbeBindings()
{
    static GLBindingFactory bindings;
    return bindings;
}

std::string TextOf(GLenum name)
{
    // glGetString may return null, from which a std::string must not be built.
    const auto* text = reinterpret_cast<const char*>(glGetString(name));
    return text ? std::string(text) : std::string();
}

// A bound probe context, released on every way out.
class CProbeContext {
public:
    explicit CProbeContext(const GLBindingFactory& bindings)
    {
        if (!bindings)
            return;
        try {
            m_Binding = bindings();
            if (m_Binding)
                m_Binding->Bind(kProbeWindow, 1, 1, 0);
        } catch (...) {
            m_Binding.reset();  // no context: the driver's texts stay empty
        }
    }
    ~CProbeContext()
    {
        if (m_Binding)
            m_Binding->Destroy();
    }
    CProbeContext(const CProbeContext&) = delete;
    CProbeContext& operator=(const CProbeContext&) = delete;

    // PlatformExtensions dereferences the binding, so check this first.
    bool IsOpen() const { return m_Binding && m_Binding->IsBound(); }
    const char* PlatformExtensions() const { return m_Binding->GetExtensionString(); }

private:
    std::unique_ptr<GLBinding> m_Binding;
};

}  // namespace

void SetProbeGLBindings(GLBindingFactory bindings)
{
    std::lock_guard hold(BindingsLock());
    ProbeBindings() = std::move(bindings);
}

GLBindingFactory GetProbeGLBindings()
{
    std::lock_guard hold(BindingsLock());
    // Returns a copy, so the maker itself runs outside the lock.
    return ProbeBindings();
}

CGLProbeWindow::CGLProbeWindow(GLBindingFactory bindings) : m_Bindings(std::move(bindings)) {}

int32_t CGLProbeWindow::ReadInteger(uint32_t name)
{
    // Zeroed because a failed glGetIntegerv writes nothing.
    GLint values[2] = {};
    glGetIntegerv(name, values);
    glGetError();  // a name the driver does not know reads as 0
    return values[0];
}

void CGLProbeWindow::Query()
{
    // Comes first so that a failed query leaves nothing of an earlier one.
    Clear();
    CProbeContext context(m_Bindings ? m_Bindings : GetProbeGLBindings());
    if (!context.IsOpen())
        return;
    m_Vendor = TextOf(GL_VENDOR);
    m_Version = TextOf(GL_VERSION);
    m_Renderer = TextOf(GL_RENDERER);
    m_Extensions = TextOf(GL_EXTENSIONS);
    // The space keeps the last driver word and the first platform word apart.
    if (const char* platform = context.PlatformExtensions(); platform && *platform)
        m_Extensions += m_Extensions.empty() ? std::string(platform) : " " + std::string(platform);
    m_Limits.maxTextureSize = ReadInteger(GL_MAX_TEXTURE_SIZE);
    m_Limits.maxTextureUnits = ReadInteger(GL_MAX_TEXTURE_UNITS);
    m_Limits.maxLights = ReadInteger(GL_MAX_LIGHTS);
    GLint viewport[2] = {};
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
    m_Limits.maxViewportWidth = viewport[0];
    m_Limits.maxViewportHeight = viewport[1];
    m_Limits.depthBits = ReadInteger(GL_DEPTH_BITS);
    m_Limits.stencilBits = ReadInteger(GL_STENCIL_BITS);
    glGetError();
}

bool CGLProbeWindow::HasExtension(const char* name) const
{
    return name && *name && HasExtensionWord(m_Extensions.c_str(), name);
}

bool CGLProbeWindow::HasExtensions(const char* list) const
{
    if (!list)
        return false;
    const std::string names(list);
    bool any = false;
    size_t start = 0;
    // Runs of spaces give empty words, which are skipped: for "A  B" start goes 0, 2, 3, 5, and
    // only A and B are looked up.
    while (start < names.size()) {
        size_t end = names.find(' ', start);
        if (end == std::string::npos)
            end = names.size();
        if (end > start) {
            if (!HasExtension(names.substr(start, end - start).c_str()))
                return false;
            any = true;
        }
        start = end + 1;
    }
    // Still false for a list of spaces alone.
    return any;
}

int32_t CGLProbeWindow::GetDepthBits()
{
    CProbeContext context(m_Bindings ? m_Bindings : GetProbeGLBindings());
    return context.IsOpen() ? ReadInteger(GL_DEPTH_BITS) : 0;
}

int32_t CGLProbeWindow::GetIndexBits()
{
    CProbeContext context(m_Bindings ? m_Bindings : GetProbeGLBindings());
    return context.IsOpen() ? ReadInteger(GL_INDEX_BITS) : 0;
}

void CGLProbeWindow::Clear()
{
    // m_Bindings stays, so the object can query again.
    m_Vendor.clear();
    m_Version.clear();
    m_Renderer.clear();
    m_Extensions.clear();
    m_Limits = GLDriverLimits();
}
