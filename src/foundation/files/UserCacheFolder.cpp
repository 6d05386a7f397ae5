/*
 * Takes the first of three environment variables that holds an absolute path; an empty or relative
 * value counts as unset and the next is tried.
 */
#include "foundation/files/UserCacheFolder.h"

#include <cstdlib>

std::string GetUserCacheFolder()
{
    if (const char* config = std::getenv("ZM_CONFIG_HOME"); config && *config == '/')
        return std::string(config) + "/cache";
    if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && *cache == '/')
        return std::string(cache) + "/zmplayer";
    if (const char* home = std::getenv("HOME"); home && *home == '/')
        return std::string(home) + "/.cache/zmplayer";
    return std::string();
}
