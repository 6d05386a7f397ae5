// The tree of the built-in presentation, also what the desktop tests open as
// a file of their own.
#pragma once

#include <cstdint>
#include <memory>

#include "zmfile/cf/CFNode.h"

// The built-in presentation's border, 0x00BBGGRR: dark blue.
inline constexpr uint32_t kBuiltInBorderColor = 0x00402010u;

// A wide (8:3) titled scene on a border of the colour with a camera, a light,
// a material, a turning model and a text line naming the program and version.
std::unique_ptr<CCFNode> BuildBuiltInScene(const char* version, uint32_t borderColor = kBuiltInBorderColor);
