// A parse callback that writes down everything the body walker reports, as
// short texts ("begin 2517 2", "value 5001 vector3 1 2 3", "end 2517"), so
// that tests compare whole walks at once.
#pragma once

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/bytes/DataStream.h"
#include "foundation/text/TextConvert.h"
#include "zmfile/cf/CFValue.h"
#include "zmfile/reader/ParseCallback.h"

// Turns the callbacks of a parse into a list of short texts in the order they arrive. The class
// adds one text per reported container, value, parameter record or payload to events, using
// DescribeValue and DescribeText for the contents. Progress is kept in a list of its own and
// enters events only on request or when its total is unexpected. Payload bytes are not recorded,
// just their length; a replaceable reader consumes them. Tests may set the public fields before a
// parse and read the lists after it.
inline std::string DescribeValue(const CCFValue& value);

// The quotes make an empty text visible as "" and show leading or trailing spaces.
inline std::string DescribeText(const CCFWideString& text)
{
    return "\"" + Utf16ToUtf8(text.ToText()) + "\"";
}

inline std::string DescribeValue(const CCFValue& value)
{
    std::ostringstream out;
    switch (value.GetType()) {
        case CCFValue::FLOAT: {
            float v = 0;
            value.GetFloat(v);
            // A stream prints six significant digits by default, so 0.1234567 becomes 0.123457 and
            // floats that differ only beyond that look the same.
            out << "float " << v;
            break;
        }
        case CCFValue::BOOLEAN: {
            uint8_t v = 0;
            value.GetBool(v);
            // The cast matters: a uint8_t would be streamed as a character, not as 0 or 1.
            out << "bool " << int(v);
            break;
        }
        case CCFValue::LONG: {
            int32_t v = 0;
            value.GetLong(v);
            out << "long " << v;
            break;
        }
        case CCFValue::VECTOR2: {
            CVector2 v;
            value.GetVector2(v);
            out << "vector2 " << v.x << " " << v.y;
            break;
        }
        case CCFValue::VECTOR3: {
            CVector3 v;
            value.GetVector3(v);
            out << "vector3 " << v.x << " " << v.y << " " << v.z;
            break;
        }
        case CCFValue::ROTATION: {
            CRotation v;
            value.GetRotation(v);
            out << "rotation " << v.x << " " << v.y << " " << v.z;
            break;
        }
        case CCFValue::COLOR: {
            CCFColor v;
            value.GetColor(v);
            out << "color " << int(v.R) << " " << int(v.G) << " " << int(v.B) << " " << int(v.A);
            break;
        }
        case CCFValue::GUID: {
            CGUID v;
            value.GetGuid(v);
            out << "guid " << Utf16ToUtf8(v.ToString().GetText());
            break;
        }
        case CCFValue::STRING: {
            CCFWideString v;
            value.GetString(v);
            out << "text " << DescribeText(v);
            break;
        }
        case CCFValue::STRINGLIST: {
            CCFWideStringArray v;
            value.GetStringList(v);
            // The list's index comes before its items, as in: strings 1 ["a", "b"].
            out << "strings " << v.GetIndex() << " [";
            for (int32_t i = 0; i < v.GetCount(); ++i)
                out << (i ? ", " : "") << DescribeText(v.GetItem(i));
            out << "]";
            break;
        }
        case CCFValue::LIST: {
            CCFValueList v;
            value.GetList(v);
            out << "list [";
            for (int32_t i = 0; i < v.GetSize(); ++i) {
                // A list may hold empty holders, which give a null pointer and are written as
                // "empty"; filled items recurse, so nested lists nest their brackets.
                const CCFValue* item = v.At(i).GetPointer();
                out << (i ? "; " : "") << (item ? DescribeValue(*item) : "empty");
            }
            out << "]";
            break;
        }
        default:
            // A kind without a case here still leaves its number in the text, so it shows up in a
            // comparison.
            out << "kind " << value.GetType();
    }
    return out.str();
}

class CRecordingCallback : public IParseCallback {
public:
    // How a payload is read; by default exactly its length.
    using PayloadReader = std::function<void(CDataInputStream&, int32_t)>;

    // Reads exactly length bytes and drops them, which leaves the stream at the end of the
    // payload.
    static void ReadWholePayload(CDataInputStream& stream, int32_t length)
    {
        std::vector<uint8_t> bytes(static_cast<size_t>(length));
        stream.ReadExact(bytes.data(), length);
    }

    void Progress(int32_t current, int32_t total) override
    {
        progress.push_back(current);
        // The total has to be 30000 on every call; another value adds an event that makes a
        // comparison of the whole walk fail, even with recordProgress off.
        if (total != 30000)
            events.push_back("bad progress total " + std::to_string(total));
        if (recordProgress)
            events.push_back("progress " + std::to_string(current));
    }
    void BeginContainer(uint16_t tag, int32_t count) override
    {
        events.push_back("begin " + std::to_string(tag) + " " + std::to_string(count));
    }
    void EndContainer(uint16_t tag) override { events.push_back("end " + std::to_string(tag)); }
    void OnValue(uint16_t tag, CCFValueHolder& value) override
    {
        events.push_back("value " + std::to_string(tag) + " " + DescribeValue(value.Get()));
    }
    void OnParamRecord(CCFParamRecord& record) override
    {
        std::ostringstream out;
        // Fields stand in a fixed order with a label before each from min on, so an expected text
        // must match them all, defaults included.
        out << "param " << DescribeText(record.m_Name) << " " << DescribeText(record.m_FormalName) << " "
            << DescribeText(record.m_Help) << " "
            << (record.m_Value.IsEmpty() ? "empty" : DescribeValue(record.m_Value.Get())) << " min " << record.m_Min
            << " max " << record.m_Max << " anim " << int(record.m_Animatable) << " subtype " << record.m_Subtype
            << " level " << record.m_PublishLevel << " readonly " << record.m_ReadOnly;
        events.push_back(out.str());
    }
    void OnBufferPayload(CDataInputStream& stream, int32_t length) override
    {
        // Recorded before the reader runs, so the payload still appears in events when the reader
        // throws.
        events.push_back("payload " + std::to_string(length));
        payloadReader(stream, length);
    }
    void OnFontPayload(CDataInputStream& stream, int32_t length) override
    {
        events.push_back("font " + std::to_string(length));
        // Fonts go through the same reader as buffers; only the event's first word tells them
        // apart.
        payloadReader(stream, length);
    }
    int32_t OnComplete() override
    {
        events.push_back("complete");
        return completeResult;
    }
    void OnAbort() override { events.push_back("abort"); }

    std::vector<std::string> events;
    std::vector<int32_t> progress;
    // Off by default, so that expected event lists need not contain progress steps; the progress
    // list is filled either way.
    bool recordProgress = false;
    // Handed back by OnComplete, so a test can choose what the parser is told at the end.
    int32_t completeResult = 0;
    // A test can put in a reader that decodes the payload, takes fewer bytes or throws.
    PayloadReader payloadReader = ReadWholePayload;
};
