// What a frame learns of its own executable before its window exists: whether
// it is a projector and, when it is, the presentation and program information
// appended to it.
#pragma once

#include <memory>
#include <string>

#include "foundation/net/Connection.h"
#include "shell/projector/ProjectorInfo.h"

struct CAppendedPresentation {
    // The title slot reads "PROJECTOR".
    bool projector = false;
    CProjectorInfo info;
    // The appended presentation; null when there is none (no trailer, or a
    // trailer of a later version): the frame then plays as a plain player.
    std::unique_ptr<CConnection> connection;
};

// The running executable's file: /proc/self/exe, unless a test set another.
std::string GetRunningExecutablePath();
// Empty returns to /proc/self/exe.
void SetRunningExecutablePath(const std::string& path);

// Reads the executable's title slot and, in projector mode, its appended data.
// Raises CIOException when the executable cannot be opened or read, or its
// trailer is damaged.
CAppendedPresentation ReadAppendedPresentation(const std::string& executablePath);
