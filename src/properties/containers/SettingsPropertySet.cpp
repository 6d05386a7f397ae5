/*
 * Layers stored records over a settings table: reads try the base container's records and then
 * fall back to the table, while writes drop the old record before deciding whether a new one is
 * needed.
 */
#include "properties/containers/SettingsPropertySet.h"

#include "properties/containers/SettingsTables.h"

CSettingsPropertySet::CSettingsPropertySet() : m_Table(&GetPresentationSettingsTable()) {}

void CSettingsPropertySet::GetPropertyIds(std::vector<int32_t>& ids) const
{
    const std::span<const int32_t> table = m_Table->GetIds();
    ids.assign(table.begin(), table.end());
}

bool CSettingsPropertySet::GetProperty(int32_t id, const CAttribute*& value) const
{
    if (CPropertyContainer::GetProperty(id, value))
        return true;
    return m_Table->GetDefault(id, value);
}

bool CSettingsPropertySet::SetProperty(int32_t id, const CAttribute& value)
{
    // A copy first: the value may be the record that is about to go.
    const CAttribute copy(value);
    RemoveProperty(id);
    const CAttribute* tableDefault = nullptr;
    // The old record is already gone here, so returning false leaves reads to fall through to the
    // table default.
    if (m_Table->GetDefault(id, tableDefault) && *tableDefault == copy)
        return false;
    return CPropertyContainer::SetProperty(id, copy);
}

bool CSettingsPropertySet::HasProperty(int32_t id) const
{
    int32_t index = 0;
    return m_Table->FindIndex(id, index);
}
