// Questions the OpenGL driver through a short-lived headless GL context: its
// vendor, version, renderer and extension texts, and a few limits. The
// context exists only during one query; it is bound through a GLBinding from
// the probe's binding maker, which the process entry installs (none: no
// context, and every text stays empty).
#pragma once

#include <cstdint>
#include <string>

#include "render/gl/GLBinding.h"

// What the driver allows, read with the texts.
struct GLDriverLimits {
    int32_t maxTextureSize = 0;
    int32_t maxTextureUnits = 0;
    int32_t maxLights = 0;
    int32_t maxViewportWidth = 0;
    int32_t maxViewportHeight = 0;
    int32_t depthBits = 0;
    int32_t stencilBits = 0;
};

class CGLProbeWindow {
public:
    // An empty maker means the process's probe bindings.
    explicit CGLProbeWindow(GLBindingFactory bindings = {});

    // Opens a context, copies the four driver texts (the extension text
    // followed by the binding's own words) and the limits, and closes it.
    void Query();
    // Whether one space-separated word of the extension text is the name.
    bool HasExtension(const char* name) const;
    // Every space-separated name of the list is an extension; an empty list
    // is not.
    bool HasExtensions(const char* list) const;
    bool IsVendor(const char* text) const { return text && m_Vendor == text; }
    // Bits of a fresh context's depth and colour-index buffers; 0 when no
    // context can be made.
    int32_t GetDepthBits();
    int32_t GetIndexBits();
    // Empties every text and limit.
    void Clear();

    const std::string& GetVendor() const { return m_Vendor; }
    const std::string& GetVersion() const { return m_Version; }
    const std::string& GetRenderer() const { return m_Renderer; }
    const std::string& GetExtensions() const { return m_Extensions; }
    const GLDriverLimits& GetLimits() const { return m_Limits; }

private:
    int32_t ReadInteger(uint32_t name);

    GLBindingFactory m_Bindings;
    std::string m_Vendor;
    std::string m_Version;
    std::string m_Renderer;
    std::string m_Extensions;
    GLDriverLimits m_Limits;
};

// The binding maker every probe context is made with (callable from any
// thread); an empty one leaves the probe without OpenGL.
void SetProbeGLBindings(GLBindingFactory bindings);
GLBindingFactory GetProbeGLBindings();
