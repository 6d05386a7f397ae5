/*
 * Turns the INI file's known keys into option numbers and layers the option maps by priority. Each
 * section is read into name and value pairs, which a table for that section then translates, so
 * the same name can mean different options in different sections. The layering ignores the
 * reader's result code and uses whatever settings reached the map.
 */
#include "shell/config/StartupConfig.h"

#include <sys/stat.h>

#include <cstring>

#include "foundation/net/SourceName.h"

namespace {

struct ConfigKey {
    const char* name;
    int32_t key;
};

// "Width" and "Height" also stand in the window table with other option numbers, so each table
// must be used with its own section.
constexpr ConfigKey kPresentationKeys[] = {
    {"File", OPTION_FILE},   {"Width", OPTION_PWIDTH}, {"Height", OPTION_PHEIGHT}, {"BorderColor", OPTION_BORDERCOLOR},
    {"Scale", OPTION_SCALE},
};

constexpr ConfigKey kWindowKeys[] = {
    {"View", OPTION_VIEW},
    {"Width", OPTION_WIDTH},
    {"Height", OPTION_HEIGHT},
    {"Quiet", OPTION_QUIET},
    {"DisableExit", OPTION_DISABLE_EXIT},
    {"DisableSwitching", OPTION_DISABLE_SWITCH},
    {"DisableSplash", OPTION_DISABLE_SPLASH},
};

template <size_t N>
void SetKnownKeys(COptionMap& map, const std::vector<std::pair<std::string, std::string>>& pairs,
                  const ConfigKey (&table)[N])
{
    for (const auto& [name, value] : pairs)
        for (const ConfigKey& entry : table)
            if (strcasecmp(name.c_str(), entry.name) == 0)
                map.Set(entry.key, value);
}

bool IsRegularFile(const CString& path)
{
    struct stat info {};
    // stat follows links, so a link to a regular file counts, while a folder of that name does
    // not.
    return stat(path.ToUtf8().c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

CStartupConfig::CStartupConfig(const std::string& path) : m_Path(path)
{
    // The result is not needed: a file that cannot be read leaves no sections, and its version
    // then reads as 0.
    m_File.Load(path);
}

int32_t CStartupConfig::GetFileVersion() const
{
    return m_File.GetInt("Version", "FileVersion", 0);
}

uint32_t CStartupConfig::ReadSection(const char* section, std::vector<std::pair<std::string, std::string>>& pairs) const
{
    pairs.clear();
    for (std::string name : m_File.GetKeyNames(section, kKeyListBytes)) {
        if (name.size() > kNameBytes - 1)
            name.resize(kNameBytes - 1);
        // The value is looked up by name, so a key listed twice yields two pairs that both carry
        // the first value.
        pairs.emplace_back(name, m_File.GetString(section, name, "", kValueBytes));
    }
    return pairs.empty() ? kStartupConfigFailed : 0;
}

uint32_t ReadStartupConfig(const std::string& path, COptionMap& map)
{
    const CStartupConfig config(path);
    if (config.GetFileVersion() != 1)
        return kStartupConfigFailed;
    std::vector<std::pair<std::string, std::string>> pairs;
    // A missing "Presentation" section is no failure; only "Options" decides the result, and
    // settings already made stay in the map.
    config.ReadSection("Presentation", pairs);
    SetKnownKeys(map, pairs, kPresentationKeys);
    const uint32_t result = config.ReadSection("Options", pairs);
    SetKnownKeys(map, pairs, kWindowKeys);
    return result;
}

COptionMap BuildEffectiveOptions(const CFrameOptions& frame, const CString& base)
{
    COptionMap startup;
    if (!frame.ignoreConfig) {
        // The name is appended directly, so base must already end with a separator.
        ReadStartupConfig(base.ToUtf8() + kStartupConfigName, startup);
        const CString file = startup.Get(OPTION_FILE);
        // The name from the file is resolved against base here, before the merge, so the command
        // line's own value is not touched.
        if (!file.IsEmpty())
            startup.Set(OPTION_FILE, CanonicalSourceName(file, base));
    }

    COptionMap effective;
    const std::string names = kDefaultPresentationNames;
    size_t start = 0;
    // For "default.zm,index.zm" the rounds start at 0 and 11; the next start, 20, passes the
    // length of 19 and ends the loop. There is no early exit, so a later file replaces an earlier
    // one.
    while (start <= names.size()) {
        size_t comma = names.find(',', start);
        if (comma == std::string::npos)
            comma = names.size();
        const CString candidate =
            CanonicalSourceName(CString::FromAnsi(names.substr(start, comma - start).c_str()), base);
        if (!candidate.IsEmpty() && IsRegularFile(candidate))
            effective.Set(OPTION_FILE, candidate);
        start = comma + 1;
    }

    effective.Merge(startup);
    effective.Merge(frame.commandLineMap);
    return effective;
}
