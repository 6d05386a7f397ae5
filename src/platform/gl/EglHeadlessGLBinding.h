// A GL binding without a window: Mesa's surfaceless EGL platform with an
// offscreen pixel buffer of the view's size, so tests and CI draw and read
// back frames with no display server. The window handle is only stored.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "render/gl/GLBinding.h"

class CEglHeadlessGLBinding final : public GLBinding {
public:
    // The steps of Bind in order; a test makes one fail to see the earlier
    // ones undone.
    enum class EStep { None, Display, Config, Context, Surface, MakeCurrent };

    CEglHeadlessGLBinding() = default;
    ~CEglHeadlessGLBinding() override;
    CEglHeadlessGLBinding(const CEglHeadlessGLBinding&) = delete;
    CEglHeadlessGLBinding& operator=(const CEglHeadlessGLBinding&) = delete;

    void Bind(WindowHandle window, int32_t width, int32_t height, int32_t samples) override;
    void Destroy() override;
    bool IsBound() const override { return m_Context != nullptr; }
    bool IsCurrent() const override;
    bool MakeCurrent() override;
    bool SwapBuffers() override;
    void SetSurfaceSize(int32_t width, int32_t height) override;
    int32_t GetSampleCount() const override { return m_Samples; }
    void* GetProcAddress(const char* name) override;
    const char* GetExtensionString() const override { return m_Extensions.c_str(); }

    void FailStepForTest(EStep step) { m_FailingStep = step; }
    // What the binding holds of the window system right now.
    bool HoldsConfig() const { return m_Config != nullptr; }
    bool HoldsSurface() const { return m_Surface != nullptr; }

private:
    void BindSteps(int32_t width, int32_t height, int32_t samples);
    void* ChooseConfig(int32_t samples);
    void* CreateSurface(int32_t width, int32_t height);
    bool Fails(EStep step) const { return m_FailingStep == step; }

    WindowHandle m_Window = 0;
    void* m_Display = nullptr;
    void* m_Config = nullptr;
    void* m_Context = nullptr;
    void* m_Surface = nullptr;
    int32_t m_Samples = 0;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    std::string m_Extensions;
    EStep m_FailingStep = EStep::None;
};

std::unique_ptr<GLBinding> CreateEglHeadlessGLBinding();
