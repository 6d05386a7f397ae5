/*
 * Parses INI text into a list of sections, each with its key and value pairs in file order, and
 * answers lookups by walking that list. Loading replaces whatever was held before and keeps
 * duplicates; the first match wins only because the searches stop there. Quotes are removed and
 * lengths cut at lookup, so the stored values are trimmed but otherwise as written.
 */
#include "shell/config/ProfileFile.h"

#include <cctype>
#include <cstdint>
#include <optional>
#include <sstream>

#include "foundation/files/WholeFile.h"

namespace {

std::string Trimmed(const std::string& text)
{
    size_t first = 0;
    size_t last = text.size();
    // The cast matters: isspace is undefined for a negative char, which a byte above 127 may be.
    while (first < last && std::isspace(static_cast<unsigned char>(text[first])))
        ++first;
    while (last > first && std::isspace(static_cast<unsigned char>(text[last - 1])))
        --last;
    return text.substr(first, last - first);
}

bool SameNoCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::string Unquoted(const std::string& value)
{
    // A lone quote character is shorter than two and stays. Values were trimmed before this, so
    // blanks inside the quotes survive.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

}  // namespace

bool CProfileFile::Load(const std::string& path)
{
    m_Sections.clear();
    const std::optional<std::string> text = ReadWholeTextFile(path, SIZE_MAX);
    if (!text)
        return false;
    LoadText(*text);
    return true;
}

void CProfileFile::LoadText(const std::string& text)
{
    m_Sections.clear();
    std::istringstream lines(text);
    std::string line;
    Section* current = nullptr;
    while (std::getline(lines, line)) {
        const std::string trimmed = Trimmed(line);
        if (trimmed.empty() || trimmed[0] == ';')
            continue;
        if (trimmed[0] == '[') {
            const size_t close = trimmed.find(']');
            // Without a closing bracket the rest of the line is the name; text after a bracket is
            // ignored, so "[ Options ] x" names "Options".
            const std::string name =
                Trimmed(trimmed.substr(1, close == std::string::npos ? std::string::npos : close - 1));
            m_Sections.push_back({name, {}});
            // Adding a section may move the others in memory, so the pointer is taken anew after
            // each addition and no older one is kept.
            current = &m_Sections.back();
            continue;
        }
        const size_t equals = trimmed.find('=');
        // Lines before the first section header and lines without an equals sign are dropped.
        if (current == nullptr || equals == std::string::npos)
            continue;
        // Only the first equals sign divides the line: "a=b=c" gives key "a" and value "b=c".
        current->entries.emplace_back(Trimmed(trimmed.substr(0, equals)), Trimmed(trimmed.substr(equals + 1)));
    }
}

const CProfileFile::Section* CProfileFile::FindSection(const std::string& name) const
{
    for (const Section& section : m_Sections)
        if (SameNoCase(section.name, name))
            return &section;
    return nullptr;
}

std::vector<std::string> CProfileFile::GetKeyNames(const std::string& section, size_t bufferBytes) const
{
    std::vector<std::string> names;
    const Section* found = FindSection(section);
    if (found == nullptr || bufferBytes < 2)
        return names;
    // Room for the names and their terminators, less the final terminator.
    size_t room = bufferBytes - 1;
    for (const auto& [key, value] : found->entries) {
        // With one byte left only a terminator would fit, so no empty name is added.
        if (room <= 1)
            break;
        // With bufferBytes 10, room starts at 9; "File" takes 5 and leaves 4, so "Width" is cut to
        // "Wid" and the list ends.
        if (key.size() + 1 > room) {
            names.push_back(key.substr(0, room - 1));
            break;
        }
        names.push_back(key);
        room -= key.size() + 1;
    }
    return names;
}

std::string CProfileFile::GetString(const std::string& section, const std::string& key, const std::string& fallback,
                                    size_t bufferBytes) const
{
    std::string value = fallback;
    if (const Section* found = FindSection(section)) {
        for (const auto& [name, text] : found->entries) {
            if (SameNoCase(name, key)) {
                value = Unquoted(text);
                break;
            }
        }
    }
    if (bufferBytes == 0)
        return std::string();
    // The cut applies to the fallback as well, and one byte is kept for a terminator.
    if (value.size() > bufferBytes - 1)
        value.resize(bufferBytes - 1);
    return value;
}

int32_t CProfileFile::GetInt(const std::string& section, const std::string& key, int32_t fallback) const
{
    const Section* found = FindSection(section);
    if (found == nullptr)
        return fallback;
    for (const auto& [name, text] : found->entries) {
        if (!SameNoCase(name, key))
            continue;
        const std::string value = Unquoted(text);
        size_t i = 0;
        bool negative = false;
        if (i < value.size() && (value[i] == '-' || value[i] == '+'))
            negative = value[i++] == '-';
        int64_t number = 0;
        // Stopping once the number reaches 2^32 keeps the next multiplication by ten well inside
        // 64 bits.
        while (i < value.size() && std::isdigit(static_cast<unsigned char>(value[i])) && number < (int64_t{1} << 32))
            number = number * 10 + (value[i++] - '0');
        // The result keeps the low 32 bits, so "4294967295" gives -1. A key that exists but has no
        // leading digits gives 0, not the fallback.
        return static_cast<int32_t>(static_cast<uint32_t>(negative ? -number : number));
    }
    return fallback;
}
