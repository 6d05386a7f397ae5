/*
 * Moves the pending GL errors of the current context to the log, under a limit counted across all
 * threads.
 */
#include "render/gl/GLErrorCheck.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <atomic>

#include "foundation/errors/Log.h"

namespace {

std::atomic<int32_t> g_LoggedErrors{0};

// Claims one of the process's log slots; contexts on several threads share them.
bool ClaimLogSlot()
{
    int32_t logged = g_LoggedErrors.load();
    while (logged < kMaxLoggedGLErrors) {
        // A failed exchange puts the current count into logged, so the limit is tested again
        // before the next try and the count never passes it.
        if (g_LoggedErrors.compare_exchange_weak(logged, logged + 1))
            return true;
    }
    return false;
}

}  // namespace

void CheckGLErrors()
{
    for (GLenum code = glGetError(); code != GL_NO_ERROR && ClaimLogSlot(); code = glGetError()) {
        const auto* text = reinterpret_cast<const char*>(gluErrorString(code));
        ZV_LOG(LOG_ALWAYS, u"%S", text != nullptr ? text : "unknown GL error");
    }
}

int32_t GetLoggedGLErrorCount()
{
    return g_LoggedErrors.load();
}
