// The two groups of settings that travel as property containers without
// belonging to a component class: the presentation settings (identifiers 12
// to 20) and the time-context settings (162 to 168). Each table lists its
// identifiers, names and defaults in a fixed order, and every lookup scans it
// in that order. The tables are built once, on first use (safely from any
// thread), and never change.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "foundation/text/CString.h"
#include "properties/attributes/Attribute.h"

class CSettingsTable {
public:
    // Takes each identifier's name and default from the property table.
    explicit CSettingsTable(std::span<const int32_t> ids);

    // The identifiers in table order.
    std::span<const int32_t> GetIds() const { return m_Ids; }
    bool FindIndex(int32_t id, int32_t& index) const;
    // Names compare exactly: case counts, over the whole name.
    bool FindIndexByName(const CString& name, int32_t& index) const;
    // The table name; name untouched when the identifier is not in the table.
    bool GetName(int32_t id, CString& name) const;
    // The table's default (read-only, shared by every user), or null when the
    // identifier is not in the table.
    bool GetDefault(int32_t id, const CAttribute*& value) const;
    bool GetIdByName(const CString& name, int32_t& id) const;

private:
    std::span<const int32_t> m_Ids;
    std::vector<CString> m_Names;
    std::vector<const CAttribute*> m_Defaults;
};

const CSettingsTable& GetPresentationSettingsTable();
const CSettingsTable& GetTimeContextSettingsTable();

// The time-context table under its own names.
std::span<const int32_t> GetTimeContextSettingIds();
bool GetTimeContextSettingName(int32_t id, CString& name);
bool GetTimeContextSettingDefault(int32_t id, const CAttribute*& value);
bool GetTimeContextSettingIdByName(const CString& name, int32_t& id);
