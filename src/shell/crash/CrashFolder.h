// Where crash dumps are kept: a folder of the user's own that nobody else
// may enter, so that no other user can read a dump, plant one to be offered,
// or point the next dump elsewhere through a link.
#pragma once

#include <string>

// $ZM_CONFIG_HOME/crashes when that is set (tests), else
// $XDG_STATE_HOME/zmplayer/crashes, else $HOME/.local/state/zmplayer/crashes;
// relative settings count as unset. Empty when none of them is known: there
// is then no private place, and no dump is written (never a shared one).
std::string GetCrashFolder();
