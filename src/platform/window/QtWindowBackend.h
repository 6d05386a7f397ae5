// The window backend over Qt 6 Widgets. Every widget lives on the GUI (main)
// thread; frame threads reach it only through queued calls and never wait
// for it, except for a message box, whose wait CancelBlockingCalls ends.
//
// The application object is made on the main thread at the first request
// that needs the desktop, so that a run that opens no window (the usage text,
// the test modes) needs no display.
#pragma once

#include <memory>

#include "shell/app/WindowBackend.h"

// argc and argv must outlive the backend (Qt keeps them).
std::unique_ptr<IWindowBackend> CreateQtWindowBackend(int& argc, char** argv);
