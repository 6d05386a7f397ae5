/*
 * Makes a small headless GL context, asks it for its vendor, renderer and version texts and takes
 * it down again, returning whatever was read if a step throws.
 */
#include "platform/gl/HeadlessGLStrings.h"

#include <cstdint>

#include "platform/gl/EglHeadlessGLBinding.h"

namespace {

constexpr uint32_t kGLVendor = 0x1F00;
constexpr uint32_t kGLRenderer = 0x1F01;
constexpr uint32_t kGLVersion = 0x1F02;

}  // namespace

CGLStrings ReadHeadlessGLStrings()
{
    CGLStrings strings;
    try {
        auto binding = CreateEglHeadlessGLBinding();
        binding->Bind(1, 16, 16, 0);
        using GetString = const unsigned char* (*)(uint32_t);
        auto getString = reinterpret_cast<GetString>(binding->GetProcAddress("glGetString"));
        // Copies the text, since the driver owns what glGetString returns; a missing entry point
        // or a null answer gives an empty string.
        auto read = [&](uint32_t name) {
            const unsigned char* text = getString ? getString(name) : nullptr;
            return text ? std::string(reinterpret_cast<const char*>(text)) : std::string();
        };
        strings.vendor = read(kGLVendor);
        strings.renderer = read(kGLRenderer);
        strings.version = read(kGLVersion);
        binding->Destroy();
    } catch (...) {
        // No GL here: the report goes without its strings.
    }
    return strings;
}
