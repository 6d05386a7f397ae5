// The optional OpenGL features the renderers use, probed from the driver
// each time a context is bound. One set per process: every context sees the
// same driver, and contexts on several control threads read it at once, so
// every field is atomic.
#pragma once

#include <atomic>

struct GLExtensionState {
    std::atomic<void*> drawRangeElements{nullptr};    // glDrawRangeElementsEXT; null on ATI drivers
    std::atomic<void*> clientActiveTexture{nullptr};  // glClientActiveTextureARB
    std::atomic<void*> activeTexture{nullptr};        // glActiveTextureARB
    std::atomic<void*> addSwapHintRect{nullptr};      // glAddSwapHintRectWIN
    // Set by a probe, never cleared by a later one.
    std::atomic<bool> combiner{false};
    std::atomic<bool> atiBumpMap{false};
    std::atomic<bool> textureShader{false};
    std::atomic<bool> reflectionTexgen{false};
    // Recomputed by every probe.
    std::atomic<bool> multisample{false};
};

GLExtensionState& GetGLExtensionState();

// What the probe asks of the current context.
class IGLExtensionSource {
public:
    virtual ~IGLExtensionSource() = default;
    virtual bool HasExtension(const char* name) = 0;
    virtual void* GetProcAddress(const char* name) = 0;
    // GL_VENDOR, or null.
    virtual const char* GetVendor() = 0;
};

// Fills the process-wide state and logs each missing feature.
void ProbeGLExtensions(IGLExtensionSource& source);

// Whether name is one whole word of a space-separated list (a null list has
// none): "GL_EXT_texture" is not found in "GL_EXT_texture3D".
bool HasExtensionWord(const char* list, const char* name);

// Logs "<feature> not available on this driver." at level 1.
void LogMissingExtension(const char* feature);
