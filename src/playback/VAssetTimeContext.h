// The own clock of a virtual asset. Its settings (maximum and minimum time,
// rate and the rest of the time-context settings) are kept here and read by
// name or identifier, absent settings as their defaults.
#pragma once

#include <cstdint>

#include "foundation/text/CString.h"
#include "properties/attributes/Attribute.h"
#include "properties/containers/PropertyContainer.h"

class CVAssetTimeContext {
public:
    CVAssetTimeContext() = default;
    CVAssetTimeContext(const CVAssetTimeContext&) = default;
    CVAssetTimeContext& operator=(const CVAssetTimeContext&) = default;
    ~CVAssetTimeContext() = default;

    CPropertyContainer& GetSettings() { return m_Settings; }
    // Setting names compare exactly.
    bool GetSettingIdByName(const CString& name, int32_t& id) const;
    // The stored value, else the setting's default; false for an identifier
    // that is no time-context setting.
    bool GetSetting(int32_t id, CAttribute& value) const;

private:
    CPropertyContainer m_Settings;
};
