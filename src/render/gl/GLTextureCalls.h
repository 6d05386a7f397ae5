// The GL entry points through which the OpenGL renderers set up texture
// units and upload textures. One table per process, GL's own unless a test
// puts a recording one in its place: the bump-map set-ups are for drivers
// with extensions no driver of the test machines has, so their calls are
// checked as calls. The types are GL's (enum and bitfield values as 32-bit
// unsigned, integers as 32-bit signed).
#pragma once

#include <cstdint>

struct GLTextureCalls {
    void (*activeTexture)(uint32_t unit);
    void (*clientActiveTexture)(uint32_t unit);
    void (*enable)(uint32_t capability);
    void (*disable)(uint32_t capability);
    void (*enableClientState)(uint32_t array);
    void (*disableClientState)(uint32_t array);
    void (*texEnvi)(uint32_t target, uint32_t name, int32_t value);
    void (*texEnvf)(uint32_t target, uint32_t name, float value);
    void (*matrixMode)(uint32_t mode);
    void (*loadIdentity)();
    void (*multMatrixf)(const float* matrix);
    void (*texGeni)(uint32_t coordinate, uint32_t name, int32_t value);
    void (*bindTexture)(uint32_t target, uint32_t texture);
    void (*texParameteri)(uint32_t target, uint32_t name, int32_t value);
    void (*texParameterf)(uint32_t target, uint32_t name, float value);
    void (*texImage2D)(uint32_t target, int32_t level, int32_t internalFormat, int32_t width, int32_t height,
                       int32_t border, uint32_t format, uint32_t type, const void* pixels);
    void (*texSubImage2D)(uint32_t target, int32_t level, int32_t x, int32_t y, int32_t width, int32_t height,
                          uint32_t format, uint32_t type, const void* pixels);
};

// The table in use (GL's own by default).
const GLTextureCalls& GLTextureCallTable();
// Puts calls in place of GL's own; null gives GL's back. Only while no
// context draws.
void SetGLTextureCalls(const GLTextureCalls* calls);
