/*
 * Tests the lookups over the property table: by identifier, by class and name, and by class and
 * default value. Each component class lists a set of identifiers in a fixed order, and the same
 * names may stand for different identifiers in different classes. One test walks every class and
 * every listed property, while others pin single rows, the order of the lists, name matching and
 * what a miss leaves in the output arguments. Default values are handed out as pointers to shared
 * objects, which is why the last tests compare addresses and read from several threads.
 */
#include "properties/ids/PropertyLookup.h"

#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <map>
#include <set>
#include <thread>

#include "properties/ids/PropertyDefaults.h"
#include "properties/ids/PropertyTable.h"

namespace {

// Class sizes as the component classes list them.
const std::map<int32_t, int32_t> kClassSizes = {
    {0x1000001, 7},  {0x1000010, 19}, {0x1000020, 29}, {0x1000100, 16}, {0x1000200, 8},
    {0x1000400, 7},  {0x1001020, 26}, {0x3000002, 23}, {0x3000004, 17}, {0x3000008, 15},
    {0x3000040, 24}, {0x3000080, 26}, {0x3000800, 25}, {0x3004000, 39},
};

// GetClassPropertyIds appends to its argument, so a fresh vector is needed to get the list of one
// class alone.
std::vector<int32_t> IdsOf(int32_t typeCode)
{
    std::vector<int32_t> ids;
    GetClassPropertyIds(typeCode, ids);
    return ids;
}

std::u16string WithCase(const char16_t* name, bool upper, bool alternate)
{
    std::u16string s(name);
    for (size_t i = 0; i < s.size(); ++i) {
        // With alternate set, even positions become upper case and odd ones lower, and upper has
        // no effect: "Position" gives "PoSiTiOn" either way. Only A to Z are changed, by the
        // distance of 32 between the two ASCII cases.
        bool up = alternate ? (i % 2 == 0) : upper;
        if (up && s[i] >= u'a' && s[i] <= u'z')
            s[i] = static_cast<char16_t>(s[i] - 32);
        if (!up && s[i] >= u'A' && s[i] <= u'Z')
            s[i] = static_cast<char16_t>(s[i] + 32);
    }
    return s;
}

TEST(PropertyLookup, EveryClassListsItsPropertiesWithNamesAndDefaultsOfTheirKind)
{
    ASSERT_EQ(GetComponentClasses().size(), kClassSizes.size());
    for (const CComponentClassInfo& cls : GetComponentClasses()) {
        SCOPED_TRACE(CString(cls.name).ToUtf8());
        std::vector<int32_t> ids = IdsOf(cls.typeCode);
        ASSERT_EQ(static_cast<int32_t>(ids.size()), kClassSizes.at(cls.typeCode));
        // A set drops duplicates, so equal sizes mean that the class lists no identifier twice.
        EXPECT_EQ(std::set<int32_t>(ids.begin(), ids.end()).size(), ids.size());
        for (int32_t id : ids) {
            const CPropertyInfo* info = FindPropertyInfo(id);
            ASSERT_NE(info, nullptr) << id;
            CString name;
            ASSERT_TRUE(GetClassPropertyName(cls.typeCode, id, name));
            EXPECT_EQ(name, CString(info->name));
            for (bool alternate : {false, true}) {
                for (bool upper : {false, true}) {
                    // Reset to a value that is no identifier, so a lookup that reports success
                    // without writing can't pass on an older result. Getting the same id back also
                    // proves that no earlier property of the class has this name in another case.
                    int32_t found = -1;
                    CString variant(WithCase(info->name, upper, alternate));
                    EXPECT_TRUE(FindPropertyIdByName(cls.typeCode, variant, found)) << variant.ToUtf8();
                    EXPECT_EQ(found, id) << variant.ToUtf8();
                }
            }
            const CAttribute* value = nullptr;
            ASSERT_TRUE(GetClassPropertyDefault(cls.typeCode, id, value));
            ASSERT_NE(value, nullptr);
            EXPECT_EQ(value->GetType(), info->kind) << id;
        }
    }
}

TEST(PropertyLookup, TheTableHoldsTheIdentifierVocabulary)
{
    std::map<int32_t, int32_t> kinds;
    for (const CPropertyInfo& info : kPropertyTable)
        ++kinds[info.kind];
    EXPECT_EQ(kPropertyCount, 144);
    // The counts by kind add up to the whole table: 41 + 45 + 25 + 10 + 4 + 12 + 6 + 1 = 144. A
    // row that changes its kind shifts two of them even though the total stays.
    EXPECT_EQ(kinds[ELONG], 41);
    EXPECT_EQ(kinds[EFLOAT], 45);
    EXPECT_EQ(kinds[EBOOLEAN], 25);
    EXPECT_EQ(kinds[ESTRING], 10);
    EXPECT_EQ(kinds[EGUID], 4);
    EXPECT_EQ(kinds[ESHAREDCOLOR], 12);
    EXPECT_EQ(kinds[ESHAREDVECTOR3], 6);
    EXPECT_EQ(kinds[ESHAREDROTATION], 1);

    // Unused identifiers between the rows, followed by values outside the table: a negative one,
    // the one after the last row's 201, and the smallest int. All must give null from both
    // lookups.
    for (int32_t gap :
         {0,   1,   3,   4,   7,   8,   10,  11,  21,  22,  31,  32,  34,  35,  40,  41,  42,  43,  45,       46,  48,
          49,  57,  58,  62,  63,  64,  65,  78,  79,  90,  91,  101, 102, 115, 116, 130, 131, 138, 139,      144, 145,
          147, 148, 152, 153, 155, 156, 158, 159, 160, 161, 169, 170, 195, 196, 198, 199, -1,  202, INT32_MIN}) {
        EXPECT_EQ(FindPropertyInfo(gap), nullptr) << gap;
        EXPECT_EQ(FindPropertyDefault(gap), nullptr) << gap;
    }

    // spot checks of rows
    struct Row {
        // The name is what lookups match, while the accessor is the name used in code. They differ
        // where a name occurs more than once: 12 and 36 are both "Name", but 36 has the accessor
        // AssetName.
        int32_t id;
        const char16_t* name;
        const char16_t* accessor;
        int32_t kind;
        const char16_t* defaultText;
    };
    const Row rows[] = {
        {2, u"ParentId", u"ParentId", EGUID, u"{00000000-0000-0000-0000-000000000000}"},
        {12, u"Name", u"Name", ESTRING, u"Presentation"},
        {28, u"EndTime", u"EndTime", ELONG, u"30000"},
        {36, u"Name", u"AssetName", ESTRING, u""},
        {38, u"Active", u"Active", EBOOLEAN, u"1"},
        {52, u"Scale", u"Scale", ESHAREDVECTOR3, u"1.000000 1.000000 1.000000"},
        {75, u"FogType", u"FogType", ELONG, u"2"},
        {89, u"Ambient", u"Ambient", ESHAREDCOLOR, u"000 000 000 255"},
        {105, u"Ambient", u"MaterialAmbient", ESHAREDCOLOR, u"127 127 127 255"},
        {123, u"Rotation", u"MappingRotation", EFLOAT, u"0.000000"},
        {133, u"MipMapLODBias", u"MipMapLODBias", EFLOAT, u"0.000000"},
        {164, u"Rate", u"ContextRate", EFLOAT, u"1.000000"},
        {174, u"BoxWidth", u"BoxWidth", EFLOAT, u"0.250000"},
        {178, u"Font", u"Font", ESTRING, u"Arial"},
        {181, u"VertAlign", u"VertAlign", ELONG, u"1"},
        {201, u"UnresolvedRemoteSource", u"UnresolvedRemoteSource", ESTRING, u""},
    };
    for (const Row& row : rows) {
        const CPropertyInfo* info = FindPropertyInfo(row.id);
        ASSERT_NE(info, nullptr) << row.id;
        EXPECT_EQ(CString(info->name), CString(row.name)) << row.id;
        EXPECT_EQ(CString(info->accessor), CString(row.accessor)) << row.id;
        EXPECT_EQ(info->kind, row.kind) << row.id;
        // Defaults are compared as text, which covers all kinds with one column: booleans print as
        // 1, colours as three-digit channels from 0 to 255, and floats with six decimals.
        EXPECT_EQ(FindPropertyDefault(row.id)->ToString(), CString(row.defaultText)) << row.id;
    }
    // Compared by bit pattern, that of 0.88f, because the text form of a colour is too coarse to
    // show a small difference in a channel.
    EXPECT_EQ(std::bit_cast<uint32_t>(FindPropertyDefault(104)->RefSharedColor()->GetRed()), 0x3F6147AEu);
}

TEST(PropertyLookup, ClassListsFollowTheirGroupOrder)
{
    // Neither sorted nor grouped by value: the order is part of the contract and the vectors are
    // compared element by element.
    std::vector<int32_t> sound = {157, 149, 150, 151, 140, 141, 142, 143, 200, 201, 50,  51, 52,
                                  53,  54,  55,  56,  36,  37,  38,  39,  5,   6,   197, 9};
    EXPECT_EQ(IdsOf(kTypeSound), sound);

    std::vector<int32_t> ids = {-1};
    GetClassPropertyIds(kTypeBehavior, ids);
    // The -1 that was already there stays in front, which shows that the list is appended and not
    // replaced.
    EXPECT_EQ(ids, (std::vector<int32_t>{-1, 36, 37, 38, 39, 5, 6, 9}));
    GetClassPropertyIds(0, ids);
    GetClassPropertyIds(kTypeCamera | 1, ids);  // codes are compared whole
    // One preset element plus the seven of the behavior class. The two unknown codes added
    // nothing, and a valid code with one extra bit counts as unknown.
    EXPECT_EQ(ids.size(), 8u);
}

TEST(PropertyLookup, NamesMatchWholeIgnoringOnlyTheCaseOfAToZ)
{
    struct Case {
        int32_t typeCode;
        const char16_t* name;
        int32_t id;  // 0: no match
    };
    const Case cases[] = {
        {kTypeLayer, u"position", 50},  {kTypeLayer, u"PoSiTiOn", 50},
        {kTypeLayer, u"POSITION ", 0},  {kTypeLayer, u"", 0},
        {kTypeLayer, u"posit", 0},      {kTypeLayer, u"rotation", 51},
        {kTypeImage, u"rotation", 123}, {kTypeLayer, u"width", 96},
        {kTypeScene, u"width", 0},      {kTypeImage, u"mipmaplodbias", 133},
        {kTypeLayer, u"x", 92},         {kTypeLayer, u"POS\u0130TION", 0},
        {kTypeText, u"name", 36},       {kTypeCamera, u"position", 50},
    };
    for (const Case& c : cases) {
        int32_t id = 777;
        bool found = FindPropertyIdByName(c.typeCode, CString(c.name), id);
        EXPECT_EQ(found, c.id != 0) << CString(c.name).ToUtf8();
        EXPECT_EQ(id, c.id != 0 ? c.id : 777) << CString(c.name).ToUtf8();  // a miss leaves id alone
    }
    for (const CComponentClassInfo& cls : GetComponentClasses()) {
        // These belong to no component class. ParentId, for instance, has row 2 in the table, yet
        // a lookup through a class must not find it.
        for (const char16_t* settings : {u"ParentId", u"Flags", u"MaxTime", u"JumpTime", u"Enabled"}) {
            int32_t id = 0;
            EXPECT_FALSE(FindPropertyIdByName(cls.typeCode, CString(settings), id)) << CString(settings).ToUtf8();
        }
    }
    int32_t id = 777;
    EXPECT_FALSE(FindPropertyIdByName(0, CString(u"Position"), id));
    EXPECT_EQ(id, 0);  // an unknown class clears it

    // A miss here clears the name, unlike a missed name lookup in a known class, which leaves the
    // id as it was.
    CString name(u"stale");
    EXPECT_FALSE(GetClassPropertyName(kTypeScene, 50, name));
    EXPECT_TRUE(name.IsEmpty());
    EXPECT_TRUE(GetClassPropertyName(kTypeText, 9, name));
    EXPECT_EQ(name, CString(u"BufferId"));
    EXPECT_FALSE(GetClassPropertyName(0, 9, name));
}

TEST(PropertyLookup, DefaultsAreSharedPerIdentifierExceptTheTwoClassOnes)
{
    const CAttribute* camera = nullptr;
    const CAttribute* layer = nullptr;
    ASSERT_TRUE(GetClassPropertyDefault(kTypeCamera, 50, camera));
    ASSERT_TRUE(GetClassPropertyDefault(kTypeLayer, 50, layer));
    // Identifier 50 has one default for the camera and another for the layer, so a caller that
    // knows the class has to ask through the class and not through the identifier alone.
    EXPECT_EQ(*camera->RefSharedVector3(), CVector3(0, 0, -600));
    EXPECT_EQ(*layer->RefSharedVector3(), CVector3(0, 0, 0));

    const CAttribute* sound = nullptr;
    const CAttribute* music = nullptr;
    const CAttribute* video = nullptr;
    ASSERT_TRUE(GetClassPropertyDefault(kTypeSound, 141, sound));
    ASSERT_TRUE(GetClassPropertyDefault(kTypeMusic, 141, music));
    ASSERT_TRUE(GetClassPropertyDefault(kTypeVideo, 141, video));
    EXPECT_TRUE(sound->GetBool());
    EXPECT_FALSE(music->GetBool());
    // Equal addresses: music and video get the common default of 141, and only the sound class has
    // its own.
    EXPECT_EQ(music, video);

    // The camera's default keeps its kind and value after the sound's was asked for.
    EXPECT_EQ(camera->GetType(), ESHAREDVECTOR3);
    EXPECT_EQ(*camera->RefSharedVector3(), CVector3(0, 0, -600));
    EXPECT_NE(static_cast<const void*>(camera), static_cast<const void*>(sound));

    // Starts as a valid pointer, so the null below shows that a miss clears the output.
    const CAttribute* missing = layer;
    EXPECT_FALSE(GetClassPropertyDefault(kTypeScene, 50, missing));
    EXPECT_EQ(missing, nullptr);
    EXPECT_FALSE(GetClassPropertyDefault(0, 5, missing));

    const CAttribute* a = nullptr;
    const CAttribute* b = nullptr;
    ASSERT_TRUE(GetClassPropertyDefault(kTypeModel, 52, a));
    ASSERT_TRUE(GetClassPropertyDefault(kTypeText, 52, b));
    EXPECT_EQ(a, b);
    EXPECT_EQ(*a->RefSharedVector3(), CVector3(1, 1, 1));
    // The count of 1 shows that handing out the default takes no extra share. The object is common
    // to all classes that use it, so a change through this pointer would reach every reader.
    EXPECT_EQ(a->RefSharedVector3().GetShareCount(), 1);

    EXPECT_EQ(FindPropertyDefault(12)->RefString(), CString(u"Presentation"));
    for (int32_t id : {36, 47, 167, 173, 200})
        EXPECT_TRUE(FindPropertyDefault(id)->RefString().IsEmpty()) << id;
}

// Readers on several threads each see their own class default, unchanged.
TEST(PropertyLookup, ClassDefaultsStayPutUnderConcurrentReaders)
{
    std::atomic<int> wrong{0};
    auto reader = [&wrong](int32_t typeCode, int32_t id, int32_t kind) {
        for (int i = 0; i < 2000; ++i) {
            const CAttribute* value = nullptr;
            // The threads ask for defaults of different classes and kinds at once. If both went
            // through one reused slot, a camera reader could find the sound's boolean in it, and
            // the wrong kind would be counted here.
            if (!GetClassPropertyDefault(typeCode, id, value) || value->GetType() != kind)
                ++wrong;
        }
    };
    std::thread t1(reader, kTypeCamera, 50, ESHAREDVECTOR3);
    std::thread t2(reader, kTypeSound, 141, EBOOLEAN);
    std::thread t3(reader, kTypeCamera, 50, ESHAREDVECTOR3);
    // The readers hold a reference to the local counter, so all of them must finish before it is
    // read and before the test returns.
    t1.join();
    t2.join();
    t3.join();
    EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
