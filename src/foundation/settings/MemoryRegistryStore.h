// A registry store kept in memory only: what tests install, and what a
// process runs on when it must leave the user's settings alone.
#pragma once

#include <atomic>
#include <mutex>

#include "foundation/settings/RegistryHive.h"
#include "foundation/settings/RegistryStore.h"

class CMemoryRegistryStore : public IRegistryStore {
public:
    int32_t CreateKey(ERegistryHive hive, const std::string& path) override;
    int32_t OpenKey(ERegistryHive hive, const std::string& path, bool forWriting) override;
    int32_t QueryValue(ERegistryHive hive, const std::string& path, const std::string& name,
                       CRegistryValue& value) override;
    int32_t SetValue(ERegistryHive hive, const std::string& path, const std::string& name,
                     const CRegistryValue& value) override;
    int32_t DeleteValue(ERegistryHive hive, const std::string& path, const std::string& name) override;
    int32_t DeleteKeyTree(ERegistryHive hive, const std::string& path) override;
    int32_t EnumerateKey(ERegistryHive hive, const std::string& path, std::vector<std::string>& subKeys,
                         std::vector<std::string>& valueNames) override;

    // While set, every change is refused with kRegAccessDenied, as a hive on
    // a medium the user may not write.
    void SetReadOnly(bool readOnly) { m_ReadOnly = readOnly; }

private:
    CRegistryHive& HiveOf(ERegistryHive hive) { return m_Hives[hive == ERegistryHive::LocalMachine ? 1 : 0]; }

    std::mutex m_Lock;
    CRegistryHive m_Hives[2];
    std::atomic<bool> m_ReadOnly{false};
};
