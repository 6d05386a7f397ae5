// FFmpeg's libraries and libcurl, loaded ahead on a thread of their own.
//
// Loading them (a hundred and sixty libraries) holds the dynamic loader's
// lock for a fifth of a second, for over a second on a machine whose cores
// are all busy; meanwhile every OpenGL shader compile (the software
// rasteriser links each one), dlopen and first thread-local set-up of any
// thread waits. Left to a presentation's first video or web exchange, that
// load stalls its frames. The program starts it as it starts, and each
// player is made only once it is over, so that no frame waits for it; the
// window's own set-up runs meanwhile.
#pragma once

#include <cstdint>

// Starts the load once, from main once the termination signals are blocked.
// Without a thread the libraries load as before, with the first use.
void StartPreloadingMediaLibraries();

// Waits until the load started has ended, at most the milliseconds: true at
// once when none was started, false when the wait ran out.
bool WaitForPreloadedMediaLibraries(int32_t milliseconds);
