// The presentation the player shows with no file, written at build time by
// tools/builtin and linked in from the zm_builtin_presentation library.
#pragma once

#include <cstdint>
#include <vector>

std::vector<uint8_t> GetBuiltInPresentation();
