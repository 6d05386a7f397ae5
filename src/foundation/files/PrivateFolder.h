// Folders only the user may enter: crash dumps and the like go nowhere else.
#pragma once

#include <string>

// Makes the folder, and any folder missing above it, with mode 0700. The
// folder must then be a real folder (no link) of the user's own that nobody
// else may enter; one of the user's with looser permissions is narrowed to
// 0700. False for a relative path and whenever that cannot be had.
bool MakePrivateFolder(const std::string& path);
// Opens a private folder for the *at calls (the checks made again on what
// was opened, so a folder swapped meanwhile is refused); -1 when it is not.
int OpenPrivateFolder(const std::string& path);
// Whether the path itself (not a link to one) is such a folder.
bool IsPrivateFolder(const std::string& path);
