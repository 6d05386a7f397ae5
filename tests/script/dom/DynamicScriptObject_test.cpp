// Outside objects as scripts see them: members learnt at run time, reads,
// writes and calls handed back by id or by name with their values' types.
#include "script/dom/DynamicScriptObject.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "script/asset/AssetScriptFixture.h"

namespace {

struct RecordedCall {
    std::u16string name;
    std::vector<int32_t> types;
    std::vector<std::u16string> values;
};

// "Device": a writable number "level" (id 3), a read-only text "label"
// (id 200, past the engine's 8-bit ids), an object "part" (id 5) holding
// "Inner"; functions "add"/2 and "nothing"/0. "add" answers 7.
class RecordingObject : public INativeObject {
public:
    explicit RecordingObject(const char16_t* name, INativeObject* part = nullptr) : m_Name(name), m_Part(part) {}

    void GetName(int32_t capacity, char16_t* buffer) override { CopyNativeName(CString(m_Name), capacity, buffer); }
    float GetVersion() override { return 1.0f; }
    int32_t GetPropertyCount() override { return m_Part ? 4 : 0; }
    bool GetPropertyInfo(int32_t index, int32_t capacity, char16_t* name, int32_t* type, bool* readOnly,
                         int32_t* id) override
    {
        struct Row {
            const char16_t* name;
            int32_t type;
            bool readOnly;
            int32_t id;
        };
        static constexpr Row kRows[] = {{u"level", kDynamicNumber, false, 3},
                                        {u"skipped", kDynamicNumber, false, 9},
                                        {u"label", kDynamicText, true, 200},
                                        {u"part", kDynamicObject, false, 5}};
        if (index == 1)
            return false;
        const Row& row = kRows[index];
        CopyNativeName(CString(row.name), capacity, name);
        *type = row.type;
        *readOnly = row.readOnly;
        *id = row.id;
        return true;
    }
    int32_t GetFunctionCount() override { return 2; }
    bool GetFunctionInfo(int32_t index, int32_t capacity, char16_t* name, int32_t* resultType, int32_t* argumentCount,
                         const int32_t** argumentTypes) override
    {
        CopyNativeName(CString(index == 0 ? u"add" : u"nothing"), capacity, name);
        *resultType = kDynamicInteger;
        *argumentCount = index == 0 ? 2 : 0;
        *argumentTypes = nullptr;
        return true;
    }
    void SetProperty(int32_t id, IDynamicValue* value) override
    {
        sets.push_back({std::u16string(1, static_cast<char16_t>(u'0' + id)), {value->GetType()}, {Text(*value)}});
        if (id == 3 && value->GetType() == kDynamicNumber)
            level = *static_cast<const float*>(value->GetData());
    }
    void GetProperty(int32_t id, IDynamicValue* value) override
    {
        if (id == 3)
            value->SetNumber(level);
        else if (id == 200)
            value->SetText(u"tag");
        else if (id == 5)
            value->SetObject(m_Part);
    }
    void CallFunction(const char16_t* name, int32_t argumentCount, CDynamicValue* arguments,
                      IDynamicValue* result) override
    {
        RecordedCall call{name, {}, {}};
        for (int32_t i = 0; i < argumentCount; ++i) {
            call.types.push_back(arguments[i].GetType());
            call.values.push_back(Text(arguments[i]));
        }
        calls.push_back(call);
        if (call.name == u"add")
            result->SetInteger(7);
    }

    static std::u16string Text(const IDynamicValue& value)
    {
        const void* data = value.GetData();
        switch (value.GetType()) {
            case kDynamicBoolean:
                return *static_cast<const bool*>(data) ? u"true" : u"false";
            case kDynamicNumber: {
                std::ostringstream text;
                text << *static_cast<const float*>(data);
                const std::string narrow = text.str();
                return std::u16string(narrow.begin(), narrow.end());
            }
            case kDynamicText:
                return static_cast<const char16_t*>(data);
            default:
                return u"";
        }
    }

    std::vector<RecordedCall> calls;
    std::vector<RecordedCall> sets;
    float level = 1.5f;

private:
    const char16_t* m_Name;
    INativeObject* m_Part;
};

class DynamicScriptObjectTest : public AssetScriptTest {
protected:
    void SetUp() override
    {
        AssetScriptTest::SetUp();
        m_Dom.AddNativeObject(&m_Device);
    }
    RecordingObject m_Inner{u"Inner"};
    RecordingObject m_Device{u"Device", &m_Inner};
};

}  // namespace

TEST_F(DynamicScriptObjectTest, FunctionsAreCalledByNameWithTheirArgumentsTypes)
{
    EXPECT_EQ(Run(u"Device.add('a b', 5) + '|' + Device.nothing() + '|' + Device.add(true, null, {})"), u"7|null|7");
    ASSERT_EQ(m_Device.calls.size(), 3u);
    EXPECT_EQ(m_Device.calls[0].name, u"add");
    EXPECT_EQ(m_Device.calls[0].types, (std::vector<int32_t>{kDynamicText, kDynamicNumber}));
    EXPECT_EQ(m_Device.calls[0].values, (std::vector<std::u16string>{u"a b", u"5"}));
    EXPECT_EQ(m_Device.calls[1].name, u"nothing");
    EXPECT_TRUE(m_Device.calls[1].types.empty());
    EXPECT_EQ(m_Device.calls[2].types, (std::vector<int32_t>{kDynamicBoolean, kDynamicNone, kDynamicNone}));
    EXPECT_EQ(Run(u"Device.add.length + ',' + Device.nothing.length"), u"2,0");
    // Called on anything else, the function reaches no outside object.
    EXPECT_EQ(Run(u"String(Device.add.call({}, 1))"), u"undefined");
    EXPECT_EQ(m_Device.calls.size(), 3u);
}

TEST_F(DynamicScriptObjectTest, PropertiesReadAndWriteThroughTheOutsideObject)
{
    EXPECT_EQ(Run(u"Device.level + ',' + Device.label + ',' + ('skipped' in Device)"), u"1.5,tag,false");
    Run(u"Device.level = 2.25; Device.level = null; Device.level = 'x'; Device.label = 'changed';");
    ASSERT_EQ(m_Device.sets.size(), 3u);
    EXPECT_EQ(m_Device.sets[0].types[0], kDynamicNumber);
    EXPECT_EQ(m_Device.sets[0].values[0], u"2.25");
    EXPECT_EQ(m_Device.sets[1].types[0], kDynamicNone);
    EXPECT_EQ(m_Device.sets[2].types[0], kDynamicText);
    EXPECT_EQ(Run(u"Device.level + ',' + Device.label"), u"2.25,tag");
}

// An object-valued member is a "2112" object of its own, under the member's
// name and under its own; assigning to the member leaves it.
TEST_F(DynamicScriptObjectTest, AnObjectMemberBecomesANestedObject)
{
    EXPECT_EQ(Run(u"(Device.part === Device.Inner) + ',' + String(Device.part)"), u"true,Inner");
    Run(u"Device.part = 1;");
    EXPECT_EQ(Run(u"String(Device.part)"), u"Inner");
    EXPECT_TRUE(m_Device.sets.empty());
    // Collections keep the child while its parent lives.
    m_Dom.CollectGarbage(0);
    EXPECT_EQ(Run(u"String(Device.part)"), u"Inner");
}

TEST_F(DynamicScriptObjectTest, ToStringNamesTheOutsideObjectAndTakesNoArguments)
{
    EXPECT_EQ(Run(u"Device.toString()"), u"Device");
    EXPECT_EQ(Run(u"Device.toString(1)"), u"error: Incorrect Number of Arguments");
}

// Pointers keep their whole width; an unknown type code changes only the type.
TEST(DynamicValueTest, ValuesKeepWhatWasSet)
{
    CDynamicValue value;
    EXPECT_EQ(value.GetType(), kDynamicNone);
    EXPECT_EQ(value.GetData(), nullptr);
    auto* far = reinterpret_cast<INativeObject*>(uintptr_t{0x7FFF12345678ABC0});
    value.SetObject(far);
    EXPECT_EQ(value.GetType(), kDynamicObject);
    EXPECT_EQ(value.GetObject(), far);
    EXPECT_EQ(value.GetData(), far);
    value.SetText(u"wide \u00e9");
    EXPECT_EQ(std::u16string(static_cast<const char16_t*>(value.GetData())), u"wide \u00e9");
    value.SetInteger(-3);
    EXPECT_EQ(*static_cast<const int32_t*>(value.GetData()), -3);
    value.Set(9, nullptr);
    EXPECT_EQ(value.GetType(), 9);
    EXPECT_EQ(value.GetData(), nullptr);
}
