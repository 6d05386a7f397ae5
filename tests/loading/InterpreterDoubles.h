// An interpreter that records what the cache does with it, and a creator that
// counts what it made and destroyed.
#pragma once

#include <cstdint>
#include <vector>

#include "loading/Interpreter.h"

// Stands in for a real interpreter: it keeps the option calls and a count of releases, and answers
// the other calls with fixed results and a return of 0. The creator below numbers what it makes
// from 1, passing the number on as m_Id, and lists made and destroyed objects in two vectors, so a
// test can tell which creator served a request and whether the object came back to it.
class CRecordingInterpreter : public IInterpreter {
public:
    explicit CRecordingInterpreter(int32_t id = 0) : m_Id(id) {}
    int32_t SetOption(int32_t id, void* value) override
    {
        m_Options.push_back({id, value});
        return 0;
    }
    int32_t ReleaseResources() override
    {
        ++m_Releases;
        return 0;
    }
    // The comma expression stores the answer first and then yields 0 as the return value, so the
    // pointer must not be null.
    int32_t CanRead(uint8_t* flag) override { return *flag = 1, 0; }
    int32_t CanWrite(uint8_t* flag) override { return *flag = 0, 0; }
    int32_t Interpret(CDataInputStream*, const char16_t*, const char16_t*, CPropertyAccessorBase*, void*) override
    {
        return 0;
    }
    int32_t Write(CDataOutputStream*, const char16_t*, CPropertyAccessorBase*, void*) override { return 0; }
    int32_t GetAssetType(int32_t* type) override { return *type = 0, 0; }
    int32_t GetExtensionCount(int32_t* count) override { return *count = 0, 0; }
    int32_t GetExtension(int32_t, char16_t*, int32_t) override { return 0; }

    struct Option {
        int32_t id;
        void* value;
    };
    int32_t m_Id;
    std::vector<Option> m_Options;
    int32_t m_Releases = 0;
};

class CCountingCreator : public IInterpreterCreator {
public:
    IInterpreter* Create() override
    {
        auto* made = new CRecordingInterpreter(++m_Created);
        m_Made.push_back(made);
        return made;
    }
    void Destroy(IInterpreter* interpreter) override
    {
        // Null returns before anything is recorded, so m_Destroyed counts real objects only.
        if (!interpreter)
            return;
        // After the delete, the pointers kept here and in m_Made dangle: count or compare them,
        // but do not dereference them.
        m_Destroyed.push_back(interpreter);
        delete interpreter;
    }

    int32_t m_Created = 0;
    std::vector<IInterpreter*> m_Made;
    std::vector<IInterpreter*> m_Destroyed;
};
