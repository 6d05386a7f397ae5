/*
 * Asks the current context for optional features and keeps the answers in one process-wide state.
 * The probe first tests extension names, setting flags or logging what is lacking, then stores
 * entry points as untyped pointers, which are null when the source returned none.
 */
#include "render/gl/GLExtensions.h"

#include <cstring>
#include <string>
#include <string_view>

#include "foundation/errors/Log.h"

GLExtensionState& GetGLExtensionState()
{
    static GLExtensionState state;
    return state;
}

bool HasExtensionWord(const char* list, const char* name)
{
    if (list == nullptr || name == nullptr || *name == '\0')
        return false;
    const std::string_view words(list);
    const std::string_view word(name);
    // A hit inside a longer word does not end the search. In "GL_EXT_texture3D GL_EXT_texture" the
    // name "GL_EXT_texture" is refused at 0, where a 3 follows, and accepted at 17.
    for (size_t at = words.find(word); at != std::string_view::npos; at = words.find(word, at + 1)) {
        const size_t end = at + word.size();
        if ((at == 0 || words[at - 1] == ' ') && (end == words.size() || words[end] == ' '))
            return true;
    }
    return false;
}

void LogMissingExtension(const char* feature)
{
    const std::string line = std::string(feature) + " not available on this driver.";
    ZV_LOG(LOG_ALWAYS, u"%S", line.c_str());
}

void ProbeGLExtensions(IGLExtensionSource& source)
{
    GLExtensionState& state = GetGLExtensionState();
    if (!source.HasExtension("GL_EXT_draw_range_elements"))
        LogMissingExtension("glDrawRangeElements function");
    if (!source.HasExtension("GL_ARB_multitexture"))
        LogMissingExtension("GL_ARB_multitexture");
    if (!source.HasExtension("GL_WIN_swap_hint"))
        LogMissingExtension("GL_WIN_swap_hint");
    // Compressed textures are never used; the line only tells what the driver lacks.
    if (!source.HasExtension("GL_ARB_texture_compression") || !source.HasExtension("GL_EXT_texture_compression_s3tc"))
        LogMissingExtension("OpenGL texture compression");

    // Kept apart because either combine extension is enough for the combiner, while the ATI bump
    // mapping below needs this one.
    const bool extCombine = source.HasExtension("GL_EXT_texture_env_combine");
    if (extCombine || source.HasExtension("GL_ARB_texture_env_combine"))
        state.combiner = true;
    else
        LogMissingExtension("OpenGL programmable texture combiner operations");

    // The ATI way comes first: on a driver offering both, this probe sets atiBumpMap and leaves
    // textureShader alone.
    if (source.HasExtension("GL_ATI_envmap_bumpmap") && extCombine)
        state.atiBumpMap = true;
    else if (source.HasExtension("GL_NV_texture_shader"))
        state.textureShader = true;
    else
        LogMissingExtension("OpenGL environment map bump mapping operations");

    if (source.HasExtension("GL_NV_texgen_reflection"))
        state.reflectionTexgen = true;
    else
        LogMissingExtension("Reflection texture coordinate generation");

    state.multisample = source.HasExtension("GL_ARB_multisample");

    void* drawRange = source.GetProcAddress("glDrawRangeElementsEXT");
    // These drivers draw ranged elements wrongly; plain glDrawElements is used there.
    const char* vendor = drawRange != nullptr ? source.GetVendor() : nullptr;
    // The match is a case-sensitive substring, so "ATI" anywhere in the vendor text drops the
    // entry point.
    if (vendor != nullptr && std::strstr(vendor, "ATI") != nullptr)
        drawRange = nullptr;
    // Each pointer is overwritten by every probe, null included. Each store is atomic by itself,
    // not the four together, so a reader on another thread can see a mix of two probes.
    state.drawRangeElements = drawRange;
    state.clientActiveTexture = source.GetProcAddress("glClientActiveTextureARB");
    state.activeTexture = source.GetProcAddress("glActiveTextureARB");
    state.addSwapHintRect = source.GetProcAddress("glAddSwapHintRectWIN");
}
