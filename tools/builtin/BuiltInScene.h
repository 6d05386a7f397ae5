// The tree of the built-in presentation, also what the desktop tests open as
// a file of their own.
#pragma once

#include <memory>

#include "zmfile/cf/CFNode.h"

// A wide (8:3) titled scene on a dark blue border with a camera, a light, a
// material, a turning model and a text line naming the program and version.
std::unique_ptr<CCFNode> BuildBuiltInScene(const char* version);
