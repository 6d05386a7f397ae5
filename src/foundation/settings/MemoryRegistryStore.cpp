/*
 * Answers registry calls from two in-memory hives. Each operation takes the one lock, and those
 * that change something are refused while the read-only flag is set; otherwise the chosen hive
 * does the work and its result is returned. The hives have no lock of their own, so the lock is
 * held through the whole hive call.
 */
#include "foundation/settings/MemoryRegistryStore.h"

int32_t CMemoryRegistryStore::CreateKey(ERegistryHive hive, const std::string& path)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    // Tested before the path is looked at, so a read-only store refuses even a key that already
    // exists or a malformed path.
    if (m_ReadOnly)
        return kRegAccessDenied;
    return HiveOf(hive).CreateKey(path);
}

int32_t CMemoryRegistryStore::OpenKey(ERegistryHive hive, const std::string& path, bool forWriting)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    if (!HiveOf(hive).HasKey(path))
        return kRegFileNotFound;
    // A missing key is reported first: on a read-only store, opening it for writing gives
    // kRegFileNotFound, not kRegAccessDenied.
    return forWriting && m_ReadOnly ? kRegAccessDenied : kRegSuccess;
}

int32_t CMemoryRegistryStore::QueryValue(ERegistryHive hive, const std::string& path, const std::string& name,
                                         CRegistryValue& value)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return HiveOf(hive).QueryValue(path, name, value);
}

int32_t CMemoryRegistryStore::SetValue(ERegistryHive hive, const std::string& path, const std::string& name,
                                       const CRegistryValue& value)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    if (m_ReadOnly)
        return kRegAccessDenied;
    return HiveOf(hive).SetValue(path, name, value);
}

int32_t CMemoryRegistryStore::DeleteValue(ERegistryHive hive, const std::string& path, const std::string& name)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    if (m_ReadOnly)
        return kRegAccessDenied;
    return HiveOf(hive).DeleteValue(path, name);
}

int32_t CMemoryRegistryStore::DeleteKeyTree(ERegistryHive hive, const std::string& path)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    if (m_ReadOnly)
        return kRegAccessDenied;
    return HiveOf(hive).DeleteKeyTree(path);
}

int32_t CMemoryRegistryStore::EnumerateKey(ERegistryHive hive, const std::string& path,
                                           std::vector<std::string>& subKeys, std::vector<std::string>& valueNames)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return HiveOf(hive).EnumerateKey(path, subKeys, valueNames);
}
