#include "script/engine/GlobalScriptObject.h"

#include <gtest/gtest.h>

#include "script/ScriptTestSupport.h"

namespace {

using GlobalScriptObject = ScriptEngineTest;

// A native without an engine object, standing for a class's prototype.
class TestPrototype : public CBaseScriptObject {
public:
    int32_t GetClassId() const override { return 5; }
};

TEST_F(GlobalScriptObject, ErrorTextsAndPrototypesByClassId)
{
    CGlobalScriptObject* global = engine.GetGlobalObject();
    EXPECT_EQ(global->GetErrorText(8).ToU16String(), u"The specified protocol is not supported.");
    EXPECT_EQ(global->GetErrorText(9).ToU16String(), u"Unknown Error");
    EXPECT_EQ(global->GetErrorText(-1).ToU16String(), u"Unknown Error");
    EXPECT_EQ(global->GetClassId(), -1);

    TestPrototype first, second;
    EXPECT_TRUE(global->RegisterPrototype(5, &first));
    EXPECT_TRUE(global->RegisterPrototype(5, &second));
    CBaseScriptObject* found = nullptr;
    EXPECT_TRUE(global->LookupPrototype(5, &found));
    EXPECT_EQ(found, &first);
    CBaseScriptObject* untouched = &second;
    EXPECT_FALSE(global->LookupPrototype(6, &untouched));
    EXPECT_EQ(untouched, &second);
    EXPECT_EQ(global->GetGlobalContext(), engine.GetGlobalContext());
}

TEST_F(GlobalScriptObject, ErrorsBeforeTheSinkIsSetAreDropped)
{
    engine.GetGlobalObject()->SetErrorSink(nullptr);
    EXPECT_FALSE(engine.ExecuteScript(CString(u"a"), CString(u"null.x"), nullptr, 1));
    EXPECT_TRUE(sink.errors.empty());
}

TEST_F(GlobalScriptObject, ClearingTheScopeEndsOnCyclesAndLeavesNothingDeletable)
{
    ASSERT_EQ(Global(u"this.global = this; this.Global = this; this.o = {a: {}}; o.a.back = o; o.g = this;"
                     u" this.deep = {}; var d = deep; for (var i = 0; i < 100000; ++i) d = d.next = {}; 1"),
              u"1");
    engine.GetGlobalObject()->ClearGlobalScope();
    EXPECT_EQ(Global(u"typeof global + typeof Global + typeof o + typeof deep + typeof Math + typeof report"),
              u"undefinedundefinedundefinedundefinedundefinedundefined");
}

}  // namespace
