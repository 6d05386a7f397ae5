// The user's preferences and the client's version records in the settings
// store. Every call opens and closes its key; a missing key or value, or a
// value of another type, reads as absent (false) and is never reported.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "foundation/text/CString.h"
#include "shell/prefs/ModuleVersion.h"

// Under the current user.
inline constexpr const char* kPreferencesKey = "Software\\Zevro\\Client\\3.0\\Preferences";
// Under the machine.
inline constexpr const char* kCurrentVersionKey = "Software\\Zevro\\Client\\3.0\\CurrentVersion";
inline constexpr const char* kLatestVersionKey = "Software\\Zevro\\Client\\3.0\\LatestVersion";

inline constexpr const char* kPrefDebugMode = "DebugMode";
inline constexpr const char* kPrefDeprecatedPresentationWarning = "DeprecatedPresentationWarning";
inline constexpr const char* kPrefEnableScriptDebugger = "EnableScriptDebugger";

// A DWORD preference; value is 0 whenever the answer is false.
bool GetPreferenceDWORD(const std::string& name, uint32_t& value);
bool SetPreferenceDWORD(const std::string& name, uint32_t value);
// A text preference of at most 260 bytes with its terminator.
bool GetPreferenceString(const std::string& name, CString& value);
bool SetPreferenceString(const std::string& name, const CString& value);
bool DeletePreference(const std::string& name);
// A value of a key under the current user.
bool DeleteRegistryValue(const std::string& key, const std::string& name);

bool GetCurrentVersion(CString& version);
bool SetCurrentVersion(const CString& version);

// Writes the own version as the latest, then each component's version where
// the stored one is lower (an absent one reads 0.0.0.0).
void UpdateLatestVersions(const CModuleVersion& own,
                          const std::vector<std::pair<std::string, CModuleVersion>>& components);
// The latest version and every named component version; true when at least
// one named value was read.
bool ReadLatestVersions(CString& latest, std::vector<std::pair<std::string, CString>>& components);
