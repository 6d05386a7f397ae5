/*
 * Keeps a hive as one sorted map from folded path to key, so a lookup is a single find and the
 * keys below a key form one range. Paths are normalized and then folded before the map is
 * searched; otherwise two spellings of a key would become two entries. CreateKey adds missing
 * parents and DeleteKeyTree removes whole subtrees, so no key is left without its parent. The root
 * counts as existing even without an entry.
 */
#include "foundation/settings/RegistryHive.h"

namespace {

// Stands for the root while it has no entry; the lookups' callers compare its address to recognise
// that case.
const CRegistryHive::CKey kEmptyRoot;

// The folded paths of the keys below a key other than the root run from
// folded + "\" up to, not including, folded + "]" ("]" follows "\").
std::string BelowFirst(const std::string& folded)
{
    return folded.empty() ? std::string() : folded + "\\";
}

}  // namespace

bool CRegistryHive::NormalizePath(const std::string& path, std::string& normalized)
{
    normalized.clear();
    size_t depth = 0;
    size_t start = 0;
    // The last pass has end at path.size(), so start = end + 1 ends the loop. Empty pieces, as in
    // "A\\B\", are skipped and do not count towards the depth.
    while (start <= path.size()) {
        size_t end = path.find('\\', start);
        if (end == std::string::npos)
            end = path.size();
        if (end > start) {
            if (end - start > kRegistryMaxKeyNameBytes || ++depth > kRegistryMaxKeyDepth)
                return false;
            for (size_t i = start; i < end; ++i)
                if (static_cast<unsigned char>(path[i]) < 0x20)
                    return false;
            if (!normalized.empty())
                normalized += '\\';
            normalized.append(path, start, end - start);
        }
        start = end + 1;
    }
    return true;
}

std::string CRegistryHive::FoldCase(const std::string& text)
{
    std::string folded = text;
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return folded;
}

const CRegistryHive::CKey* CRegistryHive::Find(const std::string& path, std::string* folded) const
{
    std::string normalized;
    if (!NormalizePath(path, normalized))
        return nullptr;
    std::string key = FoldCase(normalized);
    auto found = m_Keys.find(key);
    // Handed out even when the key is missing, but left untouched when the path is malformed.
    if (folded)
        *folded = key;
    if (found != m_Keys.end())
        return &found->second;
    return key.empty() ? &kEmptyRoot : nullptr;
}

CRegistryHive::CKey* CRegistryHive::Find(const std::string& path, std::string* folded)
{
    std::string key;
    const CKey* found = static_cast<const CRegistryHive*>(this)->Find(path, &key);
    if (folded)
        *folded = key;
    // The shared empty root is constant, so a caller that may write gets a real entry, created
    // here.
    if (found == &kEmptyRoot)
        return &m_Keys[std::string()];
    return const_cast<CKey*>(found);
}

int32_t CRegistryHive::CreateKey(const std::string& path)
{
    std::string normalized;
    if (!NormalizePath(path, normalized))
        return kRegBadKey;
    std::string folded;
    std::string stored;
    size_t start = 0;
    while (start < normalized.size()) {
        size_t end = normalized.find('\\', start);
        if (end == std::string::npos)
            end = normalized.size();
        std::string component = normalized.substr(start, end - start);
        if (!folded.empty())
            folded += '\\';
        folded += FoldCase(component);
        // An existing parent keeps its case: with "Soft" stored, creating "SOFT\New" finds "soft"
        // and stores the new path as "Soft\New".
        auto [entry, inserted] = m_Keys.try_emplace(folded);
        if (inserted)
            entry->second.path = stored.empty() ? component : stored + "\\" + component;
        stored = entry->second.path;
        start = end + 1;
    }
    return kRegSuccess;
}

bool CRegistryHive::HasKey(const std::string& path) const
{
    return Find(path) != nullptr;
}

int32_t CRegistryHive::QueryValue(const std::string& path, const std::string& name, CRegistryValue& value) const
{
    const CKey* key = Find(path);
    if (!key)
        return kRegFileNotFound;
    auto found = key->values.find(FoldCase(name));
    if (found == key->values.end())
        return kRegFileNotFound;
    value = found->second.second;
    return kRegSuccess;
}

int32_t CRegistryHive::SetValue(const std::string& path, const std::string& name, const CRegistryValue& value)
{
    if (name.size() > kRegistryMaxValueNameBytes)
        return kRegInvalidParameter;
    CKey* key = Find(path);
    if (!key)
        return kRegFileNotFound;
    auto [entry, inserted] = key->values.try_emplace(FoldCase(name), name, value);
    if (!inserted)
        entry->second.second = value;  // the name keeps the case it was first written with
    return kRegSuccess;
}

int32_t CRegistryHive::DeleteValue(const std::string& path, const std::string& name)
{
    std::string folded;
    // The const lookup keeps a failed delete from creating an entry for the root.
    const CKey* key = static_cast<const CRegistryHive*>(this)->Find(path, &folded);
    if (!key || key == &kEmptyRoot)
        return kRegFileNotFound;
    return m_Keys[folded].values.erase(FoldCase(name)) ? kRegSuccess : kRegFileNotFound;
}

int32_t CRegistryHive::DeleteKeyTree(const std::string& path)
{
    std::string normalized;
    if (!NormalizePath(path, normalized))
        return kRegBadKey;
    if (normalized.empty())
        return kRegInvalidParameter;
    std::string folded = FoldCase(normalized);
    // The key is erased apart from its range because others can sort between it and its children:
    // with "a", "a b", "a\c" and "a]d", deleting "a" removes "a" and "a\c" and keeps the other
    // two.
    if (!m_Keys.erase(folded))
        return kRegFileNotFound;
    m_Keys.erase(m_Keys.lower_bound(folded + "\\"), m_Keys.lower_bound(folded + "]"));
    return kRegSuccess;
}

int32_t CRegistryHive::EnumerateKey(const std::string& path, std::vector<std::string>& subKeys,
                                    std::vector<std::string>& valueNames) const
{
    subKeys.clear();
    valueNames.clear();
    std::string folded;
    const CKey* key = Find(path, &folded);
    if (!key)
        return kRegFileNotFound;
    for (const auto& [foldedName, entry] : key->values)
        valueNames.push_back(entry.first);
    std::string first = BelowFirst(folded);
    auto end = folded.empty() ? m_Keys.end() : m_Keys.lower_bound(folded + "]");
    for (auto it = m_Keys.lower_bound(first); it != end; ++it) {
        // The range holds descendants at any depth. Below "a", first is "a\" and the search starts
        // at index 2: "a\b" has no further backslash and is listed, while "a\b\c" has one at index
        // 3 and is skipped. An empty path is the root's own entry, not a sub-key.
        if (it->first.empty() || it->first.find('\\', first.size()) != std::string::npos)
            continue;
        const std::string& stored = it->second.path;
        size_t slash = stored.rfind('\\');
        subKeys.push_back(slash == std::string::npos ? stored : stored.substr(slash + 1));
    }
    return kRegSuccess;
}
