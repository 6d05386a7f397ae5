// The projector reader the process installs for its frames: the presentation
// appended to the running executable, read through its title slot and trailer.
#pragma once

#include "shell/frame/ProjectorHook.h"

// Not a projector: no presentation. A projector whose file cannot be read or
// whose trailer is damaged: failed. A projector with nothing appended opens
// the splash alone.
CProjectorRead ReadRunningProjector();
