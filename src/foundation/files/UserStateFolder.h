// Where this program keeps what it writes for the user between runs (its
// log): "$XDG_STATE_HOME/zmplayer", else "$HOME/.local/state/zmplayer"; only
// absolute settings count, and without either the answer is empty. The
// folder is not created here.
#pragma once

#include <string>

std::string GetUserStateFolder();
