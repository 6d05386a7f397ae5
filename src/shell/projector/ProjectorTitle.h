// The title slot: 52 UTF-16 characters that the player executable keeps in a
// section of its own. A plain build holds the marker "A".."Z" "a".."z" there;
// the projector writer puts "PROJECTOR" (or the program's name) in its place,
// and a running copy reads the slot back from its own file to know what it is.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/text/CString.h"

inline constexpr int32_t kTitleSlotLength = 52;
inline constexpr int32_t kTitleSlotBytes = kTitleSlotLength * 2;
inline constexpr const char* kTitleSectionName = ".zmtitle";
inline constexpr const char16_t* kProjectorTitle = u"PROJECTOR";

// The marker as it stands in a plain build.
std::u16string MakeTitleMarker();
// What replaces the marker: the title's first 52 characters, then NULs to 52.
std::u16string MakeTitleSlot(const CString& title);
// Both as the 104 little-endian bytes that stand in the executable.
std::string TitleSlotBytes(const std::u16string& slot);

// The slot of the executable file, up to its first NUL; empty when the file
// has no slot (not our build, not ELF, unreadable).
CString ReadTitleSlot(const std::string& executablePath);
// Whether the executable's slot reads "PROJECTOR" exactly.
bool IsProjectorExecutable(const std::string& executablePath);
