// Mesa's driver threads outlive a test (the display is never terminated), and
// LeakSanitizer's exit-time thread stop crashes on one that is still running
// or just ending now and then. Called before the first context: llvmpipe then
// rasterises on the drawing thread and no shader-cache thread is started.
#pragma once

#include <cstdlib>

inline void KeepMesaOnTheDrawingThread()
{
    ::setenv("LP_NUM_THREADS", "0", 0);
    ::setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
}
