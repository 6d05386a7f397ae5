// The folder of installed fonts that the catalogue scans: $ZM_FONTS_DIR when
// set (tests point it at a folder of their own), else $XDG_DATA_HOME/fonts
// ($HOME/.local/share/fonts when XDG_DATA_HOME is unset). Fonts installed
// elsewhere are found through the system font lookup.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/text/CString.h"

CString GetFontsFolder();

// The full paths (folder + "/" + name) of the plain files in the fonts
// folder, fonts or not, in byte order of their names. Folders, devices and
// pipes are left out: opening a pipe as a font would wait forever.
std::vector<CString> ListFontFiles();

// The number of plain files in the fonts folder.
int32_t CountFontFiles();
