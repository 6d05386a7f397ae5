// The life of one frame thread: parse its command line, decide what to do
// before any window exists (usage text, test modes), create the frame window,
// run the thread's message loop, and end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shell/app/AppModule.h"
#include "shell/app/WindowBackend.h"

// What a new frame thread is handed: its arguments (the process's own, as
// it was given them, for the first frame; none for later ones) and the show
// command.
struct FrameThreadStart {
    std::vector<std::string> arguments;
    int32_t showCommand = SW_SHOWNORMAL;
};

// The thread's routine; returns its exit code: the loop's, 0 when the
// options asked for no window (usage text, test modes), 1 when none could be made.
int32_t FrameThreadProc(const FrameThreadStart& start, IWindowBackend& backend, CAppModule& module);

// Hands the usage text to the user.
void ShowUsageBox(IWindowBackend& backend);
