// Whether Qt will find a desktop to show windows on, asked without starting
// Qt: a Qt application that finds none ends the process at once, which
// would leave a start without a display looking like a crash.
#pragma once

#include <string>

// True when the platform Qt will pick can be reached (an X display that
// takes a connection, a Wayland socket that accepts one, or a platform that
// needs no display, such as "offscreen"); otherwise false with the reason.
bool CanReachDesktop(std::string& reason);
