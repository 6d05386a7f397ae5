/*
 * Builds the crash dump folder's path from environment settings, without creating or checking the
 * folder.
 */
#include "shell/crash/CrashFolder.h"

#include <cstdlib>

namespace {

std::string AbsoluteSetting(const char* name)
{
    const char* value = std::getenv(name);
    // A relative value would depend on the working directory, so a later start could look
    // elsewhere for the dumps.
    return value && value[0] == '/' ? std::string(value) : std::string();
}

}  // namespace

std::string GetCrashFolder()
{
    if (const std::string config = AbsoluteSetting("ZM_CONFIG_HOME"); !config.empty())
        return config + "/crashes";
    if (const std::string state = AbsoluteSetting("XDG_STATE_HOME"); !state.empty())
        return state + "/zmplayer/crashes";
    if (const std::string home = AbsoluteSetting("HOME"); !home.empty())
        return home + "/.local/state/zmplayer/crashes";
    return std::string();
}
