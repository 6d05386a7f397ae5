// The program's icon (scalable, SVG), built into the program from
// zevro-zmplayer.svg beside this header, the file that is installed with it.
#pragma once

#include <string_view>

std::string_view GetPlayerIconSvg();
