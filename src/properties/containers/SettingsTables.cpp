/*
 * Builds two fixed settings tables and answers lookups in them. The constructor resolves names and
 * defaults once from the property table, after which a lookup turns an identifier or name into a
 * position by linear scan and reads the wanted value at that same position. The free functions at
 * the end forward to the time-context table.
 */
#include "properties/containers/SettingsTables.h"

#include "properties/ids/PropertyDefaults.h"
#include "properties/ids/PropertyTable.h"

namespace {

constexpr int32_t kPresentationSettingIds[] = {12, 13, 14, 15, 16, 17, 18, 19, 20};
constexpr int32_t kTimeContextSettingIds[] = {162, 163, 164, 165, 166, 167, 168};

}  // namespace

// Ids, names and defaults are parallel: position i in each describes the same setting, so both
// pushes must stay together. Only a view of the ids is kept, so the array behind the span must
// outlive the table.
CSettingsTable::CSettingsTable(std::span<const int32_t> ids) : m_Ids(ids)
{
    for (int32_t id : ids) {
        const CPropertyInfo* info = FindPropertyInfo(id);
        const CAttribute* value = FindPropertyDefault(id);
        if (!info || !value)
            ZV_THROW(kErrorGeneric);  // a setting the property table lacks
        m_Names.emplace_back(info->name);
        m_Defaults.push_back(value);
    }
}

bool CSettingsTable::FindIndex(int32_t id, int32_t& index) const
{
    for (size_t i = 0; i < m_Ids.size(); ++i) {
        if (m_Ids[i] == id) {
            index = static_cast<int32_t>(i);
            return true;
        }
    }
    return false;
}

bool CSettingsTable::FindIndexByName(const CString& name, int32_t& index) const
{
    for (size_t i = 0; i < m_Names.size(); ++i) {
        if (m_Names[i] == name) {
            index = static_cast<int32_t>(i);
            return true;
        }
    }
    return false;
}

bool CSettingsTable::GetName(int32_t id, CString& name) const
{
    int32_t index = 0;
    if (!FindIndex(id, index))
        return false;
    name = m_Names[static_cast<size_t>(index)];
    return true;
}

bool CSettingsTable::GetDefault(int32_t id, const CAttribute*& value) const
{
    int32_t index = 0;
    if (!FindIndex(id, index)) {
        // CSettingsPropertySet::GetProperty passes this null on to its caller when neither a
        // record nor the table answers.
        value = nullptr;
        return false;
    }
    // For example, identifier 14 in the presentation table is at index 2, so the third default is
    // returned.
    value = m_Defaults[static_cast<size_t>(index)];
    return true;
}

bool CSettingsTable::GetIdByName(const CString& name, int32_t& id) const
{
    int32_t index = 0;
    if (!FindIndexByName(name, index))
        return false;
    id = m_Ids[static_cast<size_t>(index)];
    return true;
}

const CSettingsTable& GetPresentationSettingsTable()
{
    static const CSettingsTable table(kPresentationSettingIds);
    return table;
}

const CSettingsTable& GetTimeContextSettingsTable()
{
    static const CSettingsTable table(kTimeContextSettingIds);
    return table;
}

std::span<const int32_t> GetTimeContextSettingIds()
{
    return GetTimeContextSettingsTable().GetIds();
}

bool GetTimeContextSettingName(int32_t id, CString& name)
{
    return GetTimeContextSettingsTable().GetName(id, name);
}

bool GetTimeContextSettingDefault(int32_t id, const CAttribute*& value)
{
    return GetTimeContextSettingsTable().GetDefault(id, value);
}

bool GetTimeContextSettingIdByName(const CString& name, int32_t& id)
{
    return GetTimeContextSettingsTable().GetIdByName(name, id);
}
