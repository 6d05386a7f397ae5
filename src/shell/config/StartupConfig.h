// "startup.cfg": the INI file beside a shipped presentation that gives a
// frame its start-up settings, and the search for a default presentation.
// Both fill option maps that the frame merges with its command line.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "foundation/text/CString.h"
#include "shell/config/ProfileFile.h"
#include "shell/options/FrameOptions.h"
#include "shell/options/OptionMap.h"

inline constexpr const char* kStartupConfigName = "startup.cfg";
// The names the default search tries, in order; the last one present wins.
inline constexpr const char* kDefaultPresentationNames = "default.zm,index.zm";

constexpr uint32_t kStartupConfigFailed = 0x80004005u;

class CStartupConfig {
public:
    static constexpr size_t kKeyListBytes = 4096;
    static constexpr size_t kNameBytes = 260;
    static constexpr size_t kValueBytes = 260;

    explicit CStartupConfig(const std::string& path);

    const std::string& GetPath() const { return m_Path; }
    // The file's "FileVersion" in section "Version" (0 when absent).
    int32_t GetFileVersion() const;
    // Every key of the section in file order with its value; kStartupConfigFailed
    // when the section has no keys.
    uint32_t ReadSection(const char* section, std::vector<std::pair<std::string, std::string>>& pairs) const;

private:
    std::string m_Path;
    CProfileFile m_File;
};

// Reads the file into the map: kStartupConfigFailed, with nothing set, unless
// "FileVersion" is 1; else the result of reading section "Options".
uint32_t ReadStartupConfig(const std::string& path, COptionMap& map);

// The frame's effective map: the default presentation search, then
// "startup.cfg" from the base folder (unless the command line said "-i"),
// then the command line, each overriding the one before.
COptionMap BuildEffectiveOptions(const CFrameOptions& frame, const CString& base);
