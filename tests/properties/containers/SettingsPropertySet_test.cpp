/*
 * Checks a property set that falls back on a table of defaults and keeps records only for values
 * that differ from it. Reads try the stored records and then the table, while writes compare with
 * the table's default and drop the record when the two agree. The last test covers the tables by
 * themselves, looking up identifiers, names and defaults both through the table object and through
 * free functions.
 */
#include "properties/containers/SettingsPropertySet.h"

#include <gtest/gtest.h>

#include "properties/containers/SettingsTables.h"

namespace {

// GetStoredPropertyIds lists the records alone. GetPropertyIds would not do here, since this set
// answers it with the table's identifiers even when nothing is stored.
std::vector<int32_t> StoredIds(const CPropertyContainer& container)
{
    std::vector<int32_t> ids;
    container.GetStoredPropertyIds(ids);
    return ids;
}

TEST(SettingsPropertySet, AbsentSettingsReadAsTheirDefaults)
{
    CSettingsPropertySet settings;
    EXPECT_EQ(settings.GetLong(14), 640);
    EXPECT_EQ(settings.GetLong(15), 480);
    EXPECT_EQ(settings.GetLong(18), 1);
    EXPECT_EQ(settings.GetString(12), CString(u"Presentation"));
    EXPECT_EQ(*settings.GetSharedColor(16), CColor(0, 0, 0, 0));
    EXPECT_TRUE(StoredIds(settings).empty());

    EXPECT_TRUE(settings.HasProperty(16));
    EXPECT_FALSE(settings.HasProperty(21));
    const CAttribute unrelated;
    // The pointer starts out non-null so that the check shows a failed lookup resets it to null.
    const CAttribute* value = &unrelated;
    EXPECT_FALSE(settings.GetProperty(21, value));
    EXPECT_EQ(value, nullptr);

    // The list is replaced and not appended to, unlike in a plain container: 99 and 98 are gone
    // afterwards.
    std::vector<int32_t> ids = {99, 98};
    settings.GetPropertyIds(ids);
    EXPECT_EQ(ids, (std::vector<int32_t>{12, 13, 14, 15, 16, 17, 18, 19, 20}));
}

TEST(SettingsPropertySet, StoresOnlyValuesThatDifferFromTheDefault)
{
    CSettingsPropertySet settings;
    std::vector<int> told;
    settings.GetChangeSignal().connect([&](int id) { told.push_back(id); });

    EXPECT_FALSE(settings.SetLong(14, 640));
    EXPECT_TRUE(StoredIds(settings).empty());
    EXPECT_TRUE(settings.SetLong(14, 800));
    EXPECT_EQ(StoredIds(settings), std::vector<int32_t>{14});
    EXPECT_EQ(settings.GetLong(14), 800);
    EXPECT_FALSE(settings.SetLong(14, 640));  // back to the default: the record goes
    EXPECT_TRUE(StoredIds(settings).empty());
    // Three writes leave one signal. The first equals the default of 640, 800 is signalled, and
    // the return to 640 removes the record silently and reports false.
    EXPECT_EQ(told, std::vector<int>{14});

    // shared values compare by identity: only the table's own colour is the default
    EXPECT_TRUE(settings.SetColorProperty(16, CSharedColor::Make(0.0f, 0.0f, 0.0f, 0.0f)));
    const CAttribute* tableDefault = nullptr;
    ASSERT_TRUE(GetPresentationSettingsTable().GetDefault(16, tableDefault));
    EXPECT_FALSE(settings.SetProperty(16, *tableDefault));
    EXPECT_TRUE(StoredIds(settings).empty());

    // writing a stored value over itself keeps it
    settings.SetLong(13, 3);
    const CAttribute* stored = nullptr;
    ASSERT_TRUE(settings.GetProperty(13, stored));
    // The argument points into the record that is being written, so the set must not drop or
    // overwrite that record before it has read the value.
    settings.SetProperty(13, *stored);
    EXPECT_EQ(settings.GetLong(13), 3);

    // identifiers outside the table are plain records
    EXPECT_TRUE(settings.SetLong(300, 0));
    EXPECT_EQ(settings.GetLong(300), 0);

    CSettingsPropertySet copy(settings);
    EXPECT_EQ(StoredIds(copy), StoredIds(settings));
}

TEST(SettingsTables, LookupsByIdentifierAndExactName)
{
    const CSettingsTable& presentation = GetPresentationSettingsTable();
    int32_t id = 0;
    EXPECT_TRUE(presentation.GetIdByName(CString(u"BorderColor"), id));
    EXPECT_EQ(id, 16);
    EXPECT_FALSE(presentation.GetIdByName(CString(u"bordercolor"), id));
    // A name must match in full: the beginning of "BorderColor" is not enough, just as a different
    // case is not.
    EXPECT_FALSE(presentation.GetIdByName(CString(u"Border"), id));
    int32_t index = -1;
    EXPECT_TRUE(presentation.FindIndex(20, index));
    // The table's identifiers run from 12 to 20 without a gap, so 20 is the ninth and has index 8.
    EXPECT_EQ(index, 8);
    CString name;
    EXPECT_TRUE(presentation.GetName(19, name));
    EXPECT_EQ(name, CString(u"PreferredRenderer"));
    const CAttribute* value = nullptr;
    EXPECT_TRUE(presentation.GetDefault(16, value));
    EXPECT_EQ(value->GetType(), ESHAREDCOLOR);

    EXPECT_TRUE(GetTimeContextSettingIdByName(CString(u"Enabled"), id));
    EXPECT_EQ(id, 168);
    EXPECT_TRUE(GetTimeContextSettingName(164, name));
    EXPECT_EQ(name, CString(u"Rate"));
    EXPECT_TRUE(GetTimeContextSettingDefault(164, value));
    EXPECT_EQ(value->GetFloat(), 1.0f);
    EXPECT_TRUE(GetTimeContextSettingDefault(168, value));
    EXPECT_TRUE(value->GetBool());
    // Identifier 16 belongs to the presentation table, so this table does not know it and sets the
    // output to null.
    EXPECT_FALSE(GetTimeContextSettingDefault(16, value));
    EXPECT_EQ(value, nullptr);
    EXPECT_EQ(std::vector<int32_t>(GetTimeContextSettingIds().begin(), GetTimeContextSettingIds().end()),
              (std::vector<int32_t>{162, 163, 164, 165, 166, 167, 168}));
}

}  // namespace
