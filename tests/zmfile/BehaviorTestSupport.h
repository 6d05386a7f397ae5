// Helpers for behaviour description tests: a readable dump of a behaviour
// node, so that whole nodes compare in one expectation with a useful diff,
// a quick way to build parameter records, and the bytes of a written body.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "foundation/bytes/DataStream.h"
#include "foundation/bytes/MemoryIOStream.h"
#include "foundation/text/TextConvert.h"
#include "zmfile/behavior/ScriptBufferPayload.h"
#include "zmfile/payloads/CFScriptBufferNode.h"

namespace behaviortest {

inline std::string Utf8(const CCFWideString& text)
{
    return Utf16ToUtf8(text.ToText());
}

// Writes one line per record. The value carries its type number before its text, so a LONG 1 and a
// string "1" do not compare as equal.
inline std::string DescribeParam(const CCFParamRecord& p)
{
    std::string value = "<none>";
    if (!p.m_Value.IsEmpty()) {
        CCFWideString text;
        p.GetValueString(text);
        value = std::to_string(p.m_Value.Get().GetType()) + ":" + Utf8(text);
    }
    // Nine significant digits tell any two different single-precision floats apart. The longest
    // line takes about 106 characters: 32 of labels, 15 for each float and 11 for each of the four
    // ints.
    char numbers[160];
    std::snprintf(numbers, sizeof numbers, " min=%.9g max=%.9g anim=%d sub=%d level=%d ro=%d", p.m_Min, p.m_Max,
                  p.m_Animatable, p.m_Subtype, p.m_PublishLevel, p.m_ReadOnly);
    return "param [" + Utf8(p.m_Name) + "] formal=[" + Utf8(p.m_FormalName) + "] help=[" + Utf8(p.m_Help) +
           "] value=[" + value + "]" + numbers + "\n";
}

inline std::string Describe(const CCFScriptBufferNode& node)
{
    std::string out = "behavior [" + Utf8(node.m_BehaviorName) + "] version=" + std::to_string(node.GetVersion()) +
                      " type=[" + Utf8(node.m_ScriptType) + "]\nscript=[" + Utf8(node.m_ScriptText) + "]\n";
    // Parameters, actions and events appear in the node's own order, so two nodes that hold the
    // same records in a different order give different dumps.
    for (int32_t i = 0; i < node.GetParamCount(); ++i)
        out += DescribeParam(*node.GetParam(i));
    for (int32_t i = 0; i < node.GetActionCount(); ++i) {
        const CCFActionRecord& a = *node.GetAction(i);
        out += "action [" + Utf8(a.m_Function) + "] formal=[" + Utf8(a.m_FormalName) + "] help=[" + Utf8(a.m_Help) +
               "] category=[" + Utf8(a.m_Category) + "]\n";
        // The indent tells an action's arguments from the node's own parameters, which use the
        // same line format.
        for (const CCFParamRecord& argument : a.m_Params)
            out += "  " + DescribeParam(argument);
    }
    for (int32_t i = 0; i < node.GetEventCount(); ++i) {
        const CCFEventRecord& e = *node.GetEvent(i);
        out += "event [" + Utf8(e.m_Name) + "] formal=[" + Utf8(e.m_FormalName) + "] help=[" + Utf8(e.m_Help) +
               "] category=[" + Utf8(e.m_Category) + "]\n";
    }
    return out;
}

inline CCFParamRecord MakeParam(const char16_t* name, std::unique_ptr<CCFValue> value)
{
    // The record takes over the value, and the fields not set here keep their defaults.
    CCFParamRecord param;
    param.m_Name = CCFWideString(name);
    param.m_Value.Attach(std::move(value));
    return param;
}

// What WriteScriptBufferBody makes of the node.
inline std::vector<uint8_t> WrittenBody(const CCFScriptBufferNode& node)
{
    CMemoryStream memory;
    CDataOutputStream out(memory.GetOutputStream());
    WriteScriptBufferBody(node, out);
    uint8_t* data = nullptr;
    int32_t size = 0;
    memory.GetDataAndSize(data, size);
    // The bytes are copied out, so the result outlives the local memory stream.
    return std::vector<uint8_t>(data, data + size);
}

}  // namespace behaviortest
