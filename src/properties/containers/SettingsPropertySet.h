// The presentation settings as a property container: every setting of the
// presentation-settings table answers, stored or not, and only values that
// differ from the table default are stored. Setting a value back to its
// default removes the record and reports no change.
#pragma once

#include "properties/containers/PropertyContainer.h"

class CSettingsTable;

class CSettingsPropertySet : public CPropertyContainer {
public:
    // Over the presentation-settings table.
    CSettingsPropertySet();
    // Over another settings table (it outlives every set).
    explicit CSettingsPropertySet(const CSettingsTable& table) : m_Table(&table) {}
    CSettingsPropertySet(const CSettingsPropertySet&) = default;
    CSettingsPropertySet& operator=(const CSettingsPropertySet&) = default;
    ~CSettingsPropertySet() override = default;

    // Replaces the vector's contents with the table's identifiers, in order.
    void GetPropertyIds(std::vector<int32_t>& ids) const override;
    // The stored value, else the table default; false (value null) for an
    // identifier outside the table that is not stored.
    bool GetProperty(int32_t id, const CAttribute*& value) const override;
    // False, with nothing stored, for a table setting equal to its default.
    bool SetProperty(int32_t id, const CAttribute& value) override;
    // True exactly for the table's identifiers.
    bool HasProperty(int32_t id) const override;

protected:
    bool TakeProperty(int32_t id, CAttribute&& value) override { return SetProperty(id, value); }
    bool KeepsItsWrites() const override { return false; }

private:
    const CSettingsTable* m_Table;
};
