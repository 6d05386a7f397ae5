// The version record of an executable: two dwords (the major and minor
// numbers in the high and low halves of the first, build and revision in
// the second) in a section of its own, ".zmversion", as the fixed part of a
// version resource holds them.
#pragma once

#include <cstdint>
#include <string>

#include "shell/prefs/ModuleVersion.h"

inline constexpr const char* kVersionSectionName = ".zmversion";

// "%u.%u.%u.%u" of the four halves; false when the file has no record.
bool GetFileVersionString(const std::string& path, std::string& text);
// The file's version; 0.0.0.0 when it has none.
CModuleVersion GetFileVersion(const std::string& path);
// This program's own version, as its record holds it.
CModuleVersion GetProgramVersion();
