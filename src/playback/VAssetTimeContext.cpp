/*
 * Answers setting reads from the clock's own container first and from the table of defaults
 * second.
 */
#include "playback/VAssetTimeContext.h"

#include "properties/containers/SettingsTables.h"

CVAssetTimeContext::CVAssetTimeContext(CVAsset* owner, const CVAssetTimeContext& other)
    : m_Owner(owner), m_Settings(other.m_Settings)
{
}

bool CVAssetTimeContext::GetSettingIdByName(const CString& name, int32_t& id) const
{
    return GetTimeContextSettingIdByName(name, id);
}

bool CVAssetTimeContext::GetSetting(int32_t id, CAttribute& value) const
{
    const CAttribute* fallback = nullptr;
    // Looked up even when a value is stored, because this is also the test that the id is a
    // time-context setting.
    if (!GetTimeContextSettingDefault(id, fallback))
        return false;
    if (!GetPropertyAttribute(m_Settings, id, value)) {
        value = *fallback;
        value.Unshare();  // the table's default is everybody's
    }
    return true;
}
