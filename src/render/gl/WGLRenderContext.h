// The OpenGL render context the factory makes for the OpenGL renderer kind:
// CGLRenderContext bound to the view through a GLBinding, which chooses the
// configuration, creates the GL context, makes it current before each frame
// and presents with a swap.
//
// Creation, drawing and destruction all run on the control thread that
// created the context, the one thread where its GL context is current.
#pragma once

#include <memory>

#include "render/gl/GLBinding.h"
#include "render/gl/GLRenderContext.h"

class CWGLRenderContext : public CGLRenderContext {
public:
    CWGLRenderContext(int32_t sampleCount, std::unique_ptr<GLBinding> binding);
    ~CWGLRenderContext() override;

    // Binds to the window, probes the extensions and sets the initial state;
    // raises GLBinding's codes when it cannot. A null window binds nothing,
    // and Render then draws nothing.
    void Create(WindowHandle window, const CPixelRect& targetRect) override;
    // Finishes the GL work, releases every texture and vertex array, then the
    // GL context. Harmless when nothing is bound.
    void Destroy() override;
    void Render() override;
    // Makes the context current again if another one became current on this
    // thread, and fits the surface to the target rectangle.
    void BeginFrame() override;
    // The swap hint, the swap, then the error check.
    void EndFrame() override;

    bool IsBound() const { return m_Binding->IsBound(); }

protected:
    const char* GetPlatformExtensions() override { return m_Binding->GetExtensionString(); }
    void* GetGLProcAddress(const char* name) override { return m_Binding->GetProcAddress(name); }

private:
    std::unique_ptr<GLBinding> m_Binding;
};

// Lets the process's render-context factory make OpenGL contexts, each with a
// binding from the given maker (the process entry picks the headless or the
// on-screen one).
void RegisterOpenGLRenderContext(GLBindingFactory bindings);
