/*
 * Keeps one process-wide pointer to the table of GL calls in use, starting at GL's own functions.
 */
#include "render/gl/GLTextureCalls.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <atomic>
#include <type_traits>

namespace {

static_assert(std::is_same_v<GLenum, uint32_t> && std::is_same_v<GLint, int32_t> && std::is_same_v<GLuint, uint32_t> &&
              std::is_same_v<GLsizei, int32_t>);

// Filled by position, so the order must follow the fields of GLTextureCalls; glEnable and
// glDisable swapped would still compile.
const GLTextureCalls kGLCalls = {
    glActiveTexture,     glClientActiveTexture, glEnable,        glDisable,
    glEnableClientState, glDisableClientState,  glTexEnvi,       glTexEnvf,
    glMatrixMode,        glLoadIdentity,        glMultMatrixf,   glTexGeni,
    glBindTexture,       glTexParameteri,       glTexParameterf, glTexImage2D,
    glTexSubImage2D,
};

std::atomic<const GLTextureCalls*> g_Calls{&kGLCalls};

}  // namespace

const GLTextureCalls& GLTextureCallTable()
{
    return *g_Calls.load(std::memory_order_acquire);
}

void SetGLTextureCalls(const GLTextureCalls* calls)
{
    // Only the address is kept, so the table must outlive its use.
    g_Calls.store(calls != nullptr ? calls : &kGLCalls, std::memory_order_release);
}
