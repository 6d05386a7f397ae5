// The registry store of this platform: one text file per hive in the
// settings directory, rewritten whole for every change (a new file renamed
// over the old, so readers see the old or the new, never a mix) while the
// writer holds the hive's lock file, so that threads and processes may write
// at once without losing each other's keys. The format is described in
// docs/settings-store.md.
#pragma once

#include <memory>
#include <string>

#include "foundation/settings/RegistryStore.h"

// $ZM_CONFIG_HOME when set, else $XDG_CONFIG_HOME/zmplayer (when absolute),
// else ~/.config/zmplayer; empty when no home is known.
std::string GetSettingsDirectory();

// The store over the hives in directory (GetSettingsDirectory() when empty),
// made with mode 0700 on the first write.
std::shared_ptr<IRegistryStore> CreateFileRegistryStore(const std::string& directory = std::string());

// The file of a hive in a settings directory.
std::string HiveFilePath(const std::string& directory, ERegistryHive hive);
