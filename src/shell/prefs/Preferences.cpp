/*
 * Reads and writes preferences under the current user and version records under the machine. Most
 * calls go through the RegistryRead and RegistryWrite helpers; deleting and enumerating use the
 * registry store directly and fail when there is none. UpdateLatestVersions writes the version
 * records that ReadLatestVersions lists.
 */
#include "shell/prefs/Preferences.h"

#include "foundation/settings/RegistrySettings.h"

namespace {

CString Text(const std::string& text)
{
    return CString::FromAnsi(text.c_str());
}

CRegistryKey Machine()
{
    return CRegistryKey::LocalMachine();
}

// Value names longer than this are not read back.
constexpr size_t kMaxValueName = 259;

}  // namespace

bool GetPreferenceDWORD(const std::string& name, uint32_t& value)
{
    return RegistryReadDWORD(Text(kPreferencesKey), Text(name), value);
}

bool SetPreferenceDWORD(const std::string& name, uint32_t value)
{
    return RegistryWriteDWORD(Text(kPreferencesKey), Text(name), value);
}

bool GetPreferenceString(const std::string& name, CString& value)
{
    return RegistryReadString(Text(kPreferencesKey), Text(name), value);
}

bool SetPreferenceString(const std::string& name, const CString& value)
{
    return RegistryWriteString(Text(kPreferencesKey), Text(name), value);
}

bool DeletePreference(const std::string& name)
{
    return DeleteRegistryValue(kPreferencesKey, name);
}

bool DeleteRegistryValue(const std::string& key, const std::string& name)
{
    const std::shared_ptr<IRegistryStore> store = GetRegistryStore();
    return store && store->DeleteValue(ERegistryHive::CurrentUser, key, name) == kRegSuccess;
}

bool GetCurrentVersion(CString& version)
{
    // The empty value name stands for the key's default value, which holds the version itself.
    return RegistryReadString(Text(kCurrentVersionKey), CString(), version, Machine());
}

bool SetCurrentVersion(const CString& version)
{
    return RegistryWriteString(Text(kCurrentVersionKey), CString(), version, Machine());
}

void UpdateLatestVersions(const CModuleVersion& own,
                          const std::vector<std::pair<std::string, CModuleVersion>>& components)
{
    // The own version is written without a comparison, so it can replace a higher one; only the
    // components below are guarded.
    RegistryWriteString(Text(kLatestVersionKey), CString(), own.ToString(), Machine());
    for (const auto& [name, version] : components) {
        CString storedText;
        RegistryReadString(Text(kLatestVersionKey), Text(name), storedText, Machine());
        CModuleVersion stored;
        stored.SetFromText(storedText.ToUtf8());
        if (stored.IsLess(version))
            RegistryWriteString(Text(kLatestVersionKey), Text(name), version.ToString(), Machine());
    }
}

bool ReadLatestVersions(CString& latest, std::vector<std::pair<std::string, CString>>& components)
{
    components.clear();
    // The result is not checked: the answer depends on the named values alone, so it can be true
    // without a latest version.
    RegistryReadString(Text(kLatestVersionKey), CString(), latest, Machine());
    const std::shared_ptr<IRegistryStore> store = GetRegistryStore();
    std::vector<std::string> subKeys;
    std::vector<std::string> names;
    if (!store || store->EnumerateKey(ERegistryHive::LocalMachine, kLatestVersionKey, subKeys, names) != kRegSuccess)
        return false;
    for (const std::string& name : names) {
        CString value;
        // The empty name is the default value, already read into latest. A value that cannot be
        // read as a string is skipped without ending the list.
        if (name.empty() || name.size() > kMaxValueName ||
            !RegistryReadString(Text(kLatestVersionKey), Text(name), value, Machine()))
            continue;
        components.emplace_back(name, value);
    }
    return !components.empty();
}
