/*
 * Checks how a native object takes on properties at run time and how script reads and writes
 * travel back to it. A small native class records what reaches it, and the fixture places two
 * instances of it in the global object, so the tests can link one to the other. Properties made
 * with a number go through the by-id accessors, those made with a name only through the by-name
 * ones, and names a script invents arrive at the hook. The class must be initialised before an
 * instance is defined, and its statics are released before the base fixture is torn down.
 */
#include <gtest/gtest.h>

#include "foundation/ThrownCode.h"
#include "script/ScriptTestSupport.h"
#include "script/engine/BaseScriptObjectImpl.h"

namespace {

// A named global instance whose properties are made at run time.
class Holder : public BaseScriptObjectImpl<Holder> {
public:
    static constexpr const char* ClassName = "Holder";
    static constexpr int32_t ClassId = 31;
    static constexpr bool Constructible = false;
    static void BuildProperties(CScriptPropertyBuilder<Holder>&) {}
    static void BuildMethods(ScriptMethodList&) {}
    // The mode is passed on unchanged so a test can see which way of construction the engine
    // chose.
    static Holder* CreateInstance(int32_t mode, CScriptCallArgs*) { return new Holder(mode); }
    explicit Holder(int32_t mode) : mode(mode) {}

    void GetPropertyById(int32_t id, CScriptValueRef value) override
    {
        // The result carries both the id and the last value set: id -56 after setting 3 gives -56
        // * 10 + 3 = -557.
        CScriptTypeConverter::IntToJsval(id * 10 + byIdValue, value);
    }
    void SetPropertyById(int32_t, CScriptValueRef value) override { byIdValue = CScriptTypeConverter::ToInt32(value); }
    void GetPropertyByName(const CString& name, CScriptValueRef value) override
    {
        CScriptTypeConverter::StringToJsval(CString(u"value of ") + name, value);
    }
    void SetPropertyByName(const CString& name, CScriptValueRef value) override
    {
        // The throw comes before the name is recorded, so a failed assignment leaves no trace in
        // namesSet.
        if (CScriptTypeConverter::ToCString(value).EqualsWide(u"fail"))
            throw CScriptErrorException(kScriptErrorInvalidArgument);
        namesSet.push_back(name.ToU16String());
    }
    // Runs when a script adds a name the object does not have yet. Assigning to it again does not
    // come here, so two writes to "mine" leave one entry.
    void SetNamedPropertyHook(const CString& name, CScriptValueRef) override { added.push_back(name.ToU16String()); }

    int32_t mode;
    int32_t byIdValue = 0;
    std::vector<std::u16string> namesSet;
    std::vector<std::u16string> added;
};

class BaseScriptObjectProperties : public ScriptEngineTest {
protected:
    void SetUp() override
    {
        ScriptEngineTest::SetUp();
        ASSERT_NE(Holder::Init(engine.GetGlobalContext(), engine.GetGlobalObject(), nullptr), nullptr);
        // Without a name the instance is called after its class; the second one below gets its
        // own.
        holder = Holder::DefineGlobalInstance(engine.GetGlobalContext(), engine.GetGlobalObject());
        ASSERT_NE(holder, nullptr);
        other = Holder::DefineGlobalInstance(engine.GetGlobalContext(), engine.GetGlobalObject(), u"Other");
        ASSERT_NE(other, nullptr);
    }
    void TearDown() override
    {
        Holder::ReleaseStatics();
        ScriptEngineTest::TearDown();
    }

    Holder* holder = nullptr;
    Holder* other = nullptr;
};

TEST_F(BaseScriptObjectProperties, NamedInstancesAndRunTimeProperties)
{
    EXPECT_EQ(holder->mode, kConstructGlobalInstance);
    EXPECT_EQ(holder->GetGlobalObject(), engine.GetGlobalObject());
    EXPECT_STREQ(holder->GetClassName(), "Holder");
    // The name holds the instance, not a constructor, and it is enumerable: a hidden property
    // would give -1 for the index.
    EXPECT_EQ(Global(u"typeof Holder + ' ' + Object.keys(this).indexOf('Holder') + ' ' + (Holder !== Other)"),
              u"object 0 true");
    // The flag makes a property read-only. The write to "fixed" is dropped without an error and
    // never reaches the setter, so only "byName" is recorded below.
    holder->DefineDynamicProperty(CString(u"byName"), false);
    holder->DefineDynamicPropertyWithTinyId(CString(u"byId"), false, -56);
    holder->DefineDynamicProperty(CString(u"fixed"), true);
    EXPECT_EQ(Global(u"Holder.byId = 3; Holder.byName = 'x'; Holder.fixed = 'y'; Holder.byId + ' ' + Holder.byName"),
              u"-557 value of byName");
    EXPECT_EQ(holder->namesSet, std::vector<std::u16string>{u"byName"});
    EXPECT_TRUE(sink.errors.empty());
    // A failing setter raises its error: uncaught, the script stops.
    ASSERT_FALSE(
        engine.ExecuteScript(CString(u"f"), CString(u"Holder.byName = 'fail'; report('went on')"), nullptr, 1));
    EXPECT_TRUE(ReportedTexts().empty());
    ASSERT_EQ(sink.errors.size(), 1u);
    EXPECT_EQ(sink.errors[0].message, u"Invalid Argument");
    // Caught in the script, the native exception is an ordinary one whose message is the error's
    // text.
    EXPECT_EQ(Global(u"try { Holder.byName = 'fail'; } catch (e) { e.message }"), u"Invalid Argument");

    // Names a script adds reach the native.
    Global(u"Holder.mine = 1; Holder.mine = 2; Holder['ü'] = 3");
    EXPECT_EQ(holder->added, (std::vector<std::u16string>{u"mine", u"ü"}));
}

TEST_F(BaseScriptObjectProperties, ObjectStringAndArrayProperties)
{
    // With no name given, the property takes the class name of the object it holds, hence
    // Holder.Holder.
    holder->DefineObjectProperty(other);
    holder->DefineObjectProperty(other, u"friend");
    holder->DefineStringProperty(CString(u"title"), CString(u"日本"));
    EXPECT_EQ(Global(u"(Holder.Holder === Other) + ' ' + (Holder.friend === Other) + ' ' + Holder.title"),
              u"true true 日本");
    EXPECT_EQ(Global(u"Holder.friend = null; Holder.friend === Other"), u"true");  // read-only
    holder->DeleteObjectProperty(other, u"friend");
    holder->DeleteProperty(CString(u"title"));
    holder->SetNamedProperty(CString(u"assigned"), holder);
    EXPECT_EQ(Global(u"typeof Holder.friend + ' ' + typeof Holder.title + ' ' + (Holder.assigned === Holder)"),
              u"undefined undefined true");

    holder->DefineArrayProperty(CString(u"items"));
    EXPECT_TRUE(holder->AppendToArrayProperty(CString(u"items"), other));
    EXPECT_TRUE(holder->AppendToArrayProperty(CString(u"items"), holder));
    EXPECT_TRUE(holder->AppendToArrayProperty(CString(u"items"), other));
    // Only the first match is removed: [other, holder, other] becomes [holder, other], so Other is
    // still found at index 1.
    EXPECT_TRUE(holder->RemoveFromArrayProperty(CString(u"items"), other));
    EXPECT_EQ(Global(u"Holder.items.length + ' ' + (Holder.items[0] === Holder) + ' ' + (Holder.items[1] === Other)"),
              u"2 true true");
    // Removing an object the array does not hold still counts as success and leaves the length at
    // 2.
    EXPECT_TRUE(holder->RemoveFromArrayProperty(CString(u"items"), engine.GetGlobalObject()));  // not held
    EXPECT_EQ(Global(u"Holder.items.length"), u"2");
    EXPECT_FALSE(holder->AppendToArrayProperty(CString(u"title2"), other));  // no such array
    // A null object is refused with a thrown code on the native side; no script is involved here.
    EXPECT_EQ(ThrownCode([&] { holder->DefineObjectProperty(nullptr); }), kErrorScriptObject);
}

}  // namespace
