#include "platform/gl/PlatformGLExtensions.h"

#include <cstring>

namespace {

// The hint names the part of the window that changed; every swap here shows
// the whole surface, so the hint has nothing to narrow.
void AddSwapHintRect(int /*x*/, int /*y*/, int /*width*/, int /*height*/) {}

}  // namespace

void* LookUpPlatformGLEntryPoint(const char* name)
{
    if (name != nullptr && std::strcmp(name, "glAddSwapHintRectWIN") == 0)
        return reinterpret_cast<void*>(&AddSwapHintRect);
    return nullptr;
}
