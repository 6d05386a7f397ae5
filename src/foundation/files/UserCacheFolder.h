// Where this program keeps what it can always make again but would rather
// not make at every start: "$ZM_CONFIG_HOME/cache" when that is set (tests),
// else "$XDG_CACHE_HOME/zmplayer", else "$HOME/.cache/zmplayer"; only
// absolute settings count, and without any the answer is empty. The folder
// is not created here.
#pragma once

#include <string>

std::string GetUserCacheFolder();
