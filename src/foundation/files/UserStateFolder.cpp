/*
 * Takes the state folder from the environment; an empty or relative XDG_STATE_HOME falls through
 * to HOME.
 */
#include "foundation/files/UserStateFolder.h"

#include <cstdlib>

std::string GetUserStateFolder()
{
    if (const char* state = std::getenv("XDG_STATE_HOME"); state && *state == '/')
        return std::string(state) + "/zmplayer";
    if (const char* home = std::getenv("HOME"); home && *home == '/')
        return std::string(home) + "/.local/state/zmplayer";
    return std::string();
}
