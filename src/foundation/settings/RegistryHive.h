// One hive in memory: its keys with their typed values, with the registry's
// naming rules (see RegistryStore.h). Keys are kept in one flat map from the
// case-folded path, so no operation recurses, whatever the depth. Not locked:
// the stores that hold hives lock around it.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "foundation/settings/RegistryStore.h"

class CRegistryHive {
public:
    struct CKey {
        std::string path;  // as created, components joined by single backslashes
        // Case-folded name -> (name as written, value).
        std::map<std::string, std::pair<std::string, CRegistryValue>> values;

        bool operator==(const CKey&) const = default;
    };

    // The path joined from its non-empty components; false when a component
    // is longer than the registry allows or holds a control character, or the
    // path has too many components.
    static bool NormalizePath(const std::string& path, std::string& normalized);
    // A to Z lowered, every other byte kept.
    static std::string FoldCase(const std::string& text);

    int32_t CreateKey(const std::string& path);
    bool HasKey(const std::string& path) const;
    int32_t QueryValue(const std::string& path, const std::string& name, CRegistryValue& value) const;
    int32_t SetValue(const std::string& path, const std::string& name, const CRegistryValue& value);
    int32_t DeleteValue(const std::string& path, const std::string& name);
    // Refuses the root (kRegInvalidParameter).
    int32_t DeleteKeyTree(const std::string& path);
    int32_t EnumerateKey(const std::string& path, std::vector<std::string>& subKeys,
                         std::vector<std::string>& valueNames) const;

    // Every key in the order of their folded paths (a parent before its
    // children); the root (path "") is listed once a value was set in it.
    const std::map<std::string, CKey>& GetKeys() const { return m_Keys; }
    bool operator==(const CRegistryHive&) const = default;

private:
    // Folded normalized path of an existing key, or null.
    const CKey* Find(const std::string& path, std::string* folded = nullptr) const;
    CKey* Find(const std::string& path, std::string* folded = nullptr);

    std::map<std::string, CKey> m_Keys;
};
