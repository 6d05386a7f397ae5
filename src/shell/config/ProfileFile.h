// An INI file read the way the Windows profile functions read one: sections
// and keys compare case-insensitively, the first section or key of a name
// wins, blanks around names and values do not count, a value in matching
// quotes loses them, and every result is cut to the caller's buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class CProfileFile {
public:
    // Reads the whole file; false (and no sections) when it cannot be read.
    bool Load(const std::string& path);
    // Reads from text, for tests and callers that already hold the file.
    void LoadText(const std::string& text);

    // The key names of the section in file order, as a buffer of the given
    // size holds them (each name and its terminator, two terminators at the
    // end): names that do not fit are dropped and the last is cut.
    std::vector<std::string> GetKeyNames(const std::string& section, size_t bufferBytes) const;
    // The value, or the default when the section or key is absent; cut to
    // bufferBytes - 1 characters.
    std::string GetString(const std::string& section, const std::string& key, const std::string& fallback,
                          size_t bufferBytes) const;
    // The leading decimal number of the value; the default when absent.
    int32_t GetInt(const std::string& section, const std::string& key, int32_t fallback) const;

private:
    struct Section {
        std::string name;
        std::vector<std::pair<std::string, std::string>> entries;
    };
    const Section* FindSection(const std::string& name) const;

    std::vector<Section> m_Sections;
};
