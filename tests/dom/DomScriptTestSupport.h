// A presentation's global script context with the DOM's classes registered,
// and a table-driven runner: each row is one line of script evaluated in the
// global context, its result compared as text, and the script errors it
// raised compared by their texts.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dom/values/ValueClasses.h"
#include "properties/attributes/Attribute.h"
#include "script/ScriptTestSupport.h"
#include "script/engine/ScriptClassTable.h"

// A row's expected text is "error: " and the error's text when the line
// raises a script error.
struct ScriptRow {
    const char16_t* script;
    const char16_t* expected;
};

// Attributes of components that a test hands to its scripts: the global
// "attribute(i)" gives the script value of the i-th, bound to its shared
// value as the converter binds a component's property.
inline std::vector<const CAttribute*>& ScriptVisibleAttributes()
{
    thread_local std::vector<const CAttribute*> attributes;
    return attributes;
}

inline bool AttributeNative(CScriptCallArgs& args)
{
    const auto index = static_cast<size_t>(CScriptTypeConverter::ToInt32(args.Arg(0)));
    if (index < ScriptVisibleAttributes().size())
        CScriptTypeConverter::AttributeToJsval(*ScriptVisibleAttributes()[index], args.Result());
    return true;
}

class DomScriptTest : public ScriptEngineTest {
protected:
    void SetUp() override
    {
        ScriptEngineTest::SetUp();
        ScriptVisibleAttributes().clear();
        ASSERT_TRUE(engine.DefineGlobalFunction(CString(u"attribute"), &AttributeNative, 1));
        InstallValueScriptClasses();
        ASSERT_GT(RegisterScriptClasses(engine.GetGlobalContext(), engine.GetGlobalObject()), 0u);
    }
    void TearDown() override
    {
        ReleaseScriptClasses();
        ScriptEngineTest::TearDown();
    }

    void RunRows(const std::vector<ScriptRow>& rows)
    {
        for (const ScriptRow& row : rows) {
            SCOPED_TRACE(CString(row.script).ToUtf8());
            EXPECT_EQ(Global(row.script), row.expected);
        }
    }
};
