// A presentation's script engine for tests, with an error sink that records
// what reaches it and a global "report" function that records its argument
// as text.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/engine/ScriptEngine.h"
#include "script/engine/ScriptTypeConverter.h"

struct RecordedScriptError {
    int32_t number;
    std::u16string message;
    std::u16string file;
    int32_t line;
};

class RecordingErrorSink : public IScriptErrorSink {
public:
    void OnScriptError(int32_t errorNumber, int32_t, const CString& message, const CString& file, int32_t,
                       int32_t line) override
    {
        errors.push_back({errorNumber, message.ToU16String(), file.ToU16String(), line});
    }
    std::vector<RecordedScriptError> errors;
};

// Texts that the global "report" function received, on this thread.
inline std::vector<std::u16string>& ReportedTexts()
{
    thread_local std::vector<std::u16string> texts;
    return texts;
}

inline bool ReportNative(CScriptCallArgs& args)
{
    ReportedTexts().push_back(CScriptTypeConverter::ToCString(args.Arg(0)).ToU16String());
    return true;
}

// An engine initialised as scripting starts, with the error texts and sink
// the DOM manager hands it, and no time limit.
class ScriptEngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ReportedTexts().clear();
        // A script slow only because the machine is busy is not stopped; a
        // test of the limit sets the one it means.
        engine.SetTimeLimit(CScriptEngine::kNoTimeLimit);
        ASSERT_TRUE(engine.Initialize(0x3FFFFFFF, 8192));
        engine.GetGlobalObject()->SetErrorTexts(kScriptErrorTexts, kScriptErrorTextCount);
        engine.GetGlobalObject()->SetErrorSink(&sink);
        ASSERT_TRUE(engine.DefineGlobalFunction(CString(u"report"), &ReportNative, 1));
    }
    void TearDown() override { engine.Shutdown(); }

    // Runs text in the global context and gives its value as text.
    std::u16string Global(const char16_t* script)
    {
        bool error = false;
        CString result;
        engine.EvaluateInGlobal(CString(u"test"), CString(script), &error, &result);
        return error ? u"error: " + result.ToU16String() : result.ToU16String();
    }

    CScriptEngine engine;
    RecordingErrorSink sink;
};
