// What the desktop program's players are made with: the OpenGL, Direct3D 7
// and software render contexts with the renderer probe, drawing on screen
// into the view windows or headless into memory, the FFmpeg video backend,
// the system clock, the SDL2 sound output and the built-in presentation.
#pragma once

#include "shell/view/PlayerContainer.h"

enum class EGLSurfaceKind {
    // EGL without a window (tests, CI).
    kHeadless,
    // A QOpenGLContext drawing into the view's prepared window.
    kOnScreen,
};

// The first call also sets the process's sound output (as below),
// render-context makers and renderer probe; the later calls must ask for the
// same surface kind.
CPlayerContainerServices CreateDesktopPlayerServices(EGLSurfaceKind surface);

// Installs the SDL2 sound output as the process's, once: the process entry
// calls it before any frame starts, so that the sound library, which a frame
// starts early, opens the real device.
void InstallDesktopSoundOutput();
