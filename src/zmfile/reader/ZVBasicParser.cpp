#include "zmfile/reader/ZVBasicParser.h"

#include <algorithm>
#include <string>

#include "foundation/errors/Log.h"
#include "foundation/math/FloatToInt.h"
#include "zmfile/cf/CFListValue.h"
#include "zmfile/cf/CFScalarValues.h"
#include "zmfile/cf/CFStringValues.h"
#include "zmfile/reader/MediaFileTags.h"

namespace {

// A colour channel: 0..1 scaled to a byte, truncated, low 8 bits kept.
uint8_t ChannelByte(float channel)
{
    return FloatToByte(channel * 255.0f);
}

CCFWideString ReadWideText(CRecordInput& in, uint64_t units)
{
    CCFWideString out;
    constexpr uint64_t kShortUnits = 256;
    if (units <= kShortUnits) {
        char16_t text[kShortUnits];
        in.GetUnits(text, units);
        out.Assign(text, static_cast<int32_t>(units));
    } else {
        std::u16string text;
        in.GetUnits(text, units);
        out.Assign(text.data(), static_cast<int32_t>(text.size()));
    }
    return out;
}

// Moves the text into the holder's STRING value, or into a new one.
void SetText(CCFValueHolder& out, CCFWideString&& text)
{
    if (out.IsEmpty()) {
        out.Emplace<CCFStringValue>(std::move(text));
    } else if (CCFWideString* held = out.Get().GetStringRef()) {
        *held = std::move(text);
    } else {
        out.SetString(text);
    }
}

// Runs read with the budget cut to length (at most what is left), skips what
// read left of it, and charges length to the enclosing budget.
template <class Read>
void WithinBudget(CRecordInput& in, uint64_t length, Read&& read)
{
    uint64_t outer = in.GetBudget();
    uint64_t own = std::min(length, outer);
    in.SetBudget(own);
    read();
    if (in.GetBudget() > 0)
        in.Skip(in.GetBudget());
    in.SetBudget(outer - own);
}

}  // namespace

ZVBasicParser::ZVBasicParser(CDataInputStream& stream, IParseCallback& callback, uint32_t revision,
                             int32_t headerRecords, uint32_t headerExtra)
    : m_Callback(callback),
      m_Revision(revision),
      m_HeaderRecords(headerRecords),
      m_HeaderExtra(headerExtra),
      m_Input(&stream)
{
}

void ZVBasicParser::Parse()
{
    CRecordInput& in = m_Input;
    m_Stack.clear();
    m_LastProgress = -1;
    m_NextProgressCheck = 0;

    // The root's own header lies outside every budget.
    in.SetBudget(6);
    auto rootTag = in.Get<uint16_t>();
    auto rootLength = in.Get<uint32_t>();
    if (GetTagKind(rootTag) != kKindCountedContainer)
        ZV_THROW(kErrorGeneric, "a body that does not open with a counted container");
    // A root too short for its count cannot be walked (and would make the
    // progress fraction 0 / 0).
    ThrowIOExceptionIf(rootLength < 4);

    in.SetBudget(rootLength);
    m_RootLength = rootLength;
    m_RootStart = in.GetConsumed();
    ReportProgress();

    auto count = in.Get<uint32_t>();
    m_Stack.reserve(32);
    m_Stack.push_back({rootTag, rootLength, count});
    m_Callback.BeginContainer(rootTag, static_cast<int32_t>(count));

    for (;;) {
        uint16_t tag = 0;
        uint32_t length = 0;
        if (const uint8_t* header = in.Peek(6)) [[likely]] {
            tag = CRecordInput::LoadAt<uint16_t>(header);
            length = CRecordInput::LoadAt<uint32_t>(header + 2);
            in.Advance(6);
        } else {
            tag = in.Get<uint16_t>();
            length = in.Get<uint32_t>();
        }
        // A record of length 0 is nothing, whatever its tag.
        if (length != 0) {
            ReadRecord(tag, GetTagKind(tag), length);
            ReportProgress();
        }
        while (in.GetBudget() == 0) {
            m_Callback.EndContainer(m_Stack.back().tag);
            m_Stack.pop_back();
            if (m_Stack.empty()) {
                ReportProgress();
                return;
            }
            in.SetBudget(m_Stack.back().left);
        }
    }
}

void ZVBasicParser::ReadRecord(uint16_t tag, int32_t kind, uint32_t length)
{
    switch (kind) {
        case kKindCountedContainer:
            // The count is part of the record; a record too short to hold it is broken.
            ThrowIOExceptionIf(length < 4);
            m_Input.Get<int32_t>();
            OpenContainer(tag, length - 4);
            break;
        case kKindContainer:
            OpenContainer(tag, length);
            break;
        case kKindUnknown:
            LogTrace(LOG_ALWAYS, u"Unknown tag %hu with length %lu \n", tag, length);
            WithinBudget(m_Input, length, [] {});
            break;
        case kKindParamRecord: {
            CCFParamRecord record;
            WithinBudget(m_Input, length, [&] { ReadParamRecord(record, length); });
            m_Callback.OnParamRecord(record);
            break;
        }
        default: {
            CCFValueHolder value;
            if (!ReadWholeScalar(tag, kind, length, value))
                WithinBudget(m_Input, length, [&] { ReadValueByTag(tag, kind, length, value); });
            if (!value.IsEmpty())
                m_Callback.OnValue(tag, value);
            break;
        }
    }
}

void ZVBasicParser::OpenContainer(uint16_t tag, uint64_t length)
{
    // Files below revision 4 give some buffer containers 6 bytes too few.
    if (tag == kTagBufferContainer && m_Revision < 4 && length == 24)
        length = 30;
    // A child that claims more than its parent has left ends the parent.
    uint64_t inner = m_Input.GetBudget();
    m_Stack.back().left = std::max(inner, length) - length;
    m_Input.SetBudget(length);
    m_Stack.push_back({tag, length, 0});
    m_Callback.BeginContainer(tag, 0);
}

int32_t ZVBasicParser::ProgressAt(uint64_t consumed) const
{
    // The fraction of the root read, in float, as the outer budget gives it.
    uint64_t outerLeft = consumed >= m_RootLength ? 0 : m_RootLength - consumed;
    auto total = static_cast<float>(m_RootLength);
    float fraction = (total - static_cast<float>(outerLeft)) / total;
    return FloatToInt(fraction * static_cast<float>(kProgressTotal));
}

void ZVBasicParser::ReportProgressChange()
{
    uint64_t consumed = m_Input.GetConsumed() - m_RootStart;
    int32_t value = ProgressAt(consumed);
    if (value != m_LastProgress) {
        m_LastProgress = value;
        m_Callback.Progress(value, kProgressTotal);
    }
    // The next value cannot come before its share of the root, less a margin
    // well above the float rounding of the fraction (about length / 2^22).
    uint64_t next = m_RootLength * static_cast<uint64_t>(value + 1) / kProgressTotal;
    uint64_t margin = (m_RootLength >> 20) + 2;
    m_NextProgressCheck = next > consumed + margin ? next - margin : consumed + 1;
}

bool ZVBasicParser::ReadWholeScalar(uint16_t tag, int32_t kind, uint32_t length, CCFValueHolder& out)
{
    // Tags whose meaning depends on the revision keep their own rules.
    if (tag == kTagDigitLong || tag == kTagIntOrFloat1 || tag == kTagIntOrFloat2 || tag == kTagFloatOrLong)
        return false;
    const uint8_t* at = m_Input.Peek(length);
    if (at == nullptr)
        return false;
    auto real = [at](int i) { return CRecordInput::LoadAt<float>(at + 4 * i); };
    // A record shorter than its kind takes the general path, which fails it.
    switch (kind) {
        case kKindColor: {
            if (length < 16)
                return false;
            CCFColor color;
            color.R = ChannelByte(real(0));
            color.G = ChannelByte(real(1));
            color.B = ChannelByte(real(2));
            color.A = ChannelByte(real(3));
            out.Emplace<CCFColorValue>(color);
            break;
        }
        case kKindRotation: {
            if (length < 12)
                return false;
            CRotation rotation;
            rotation.SetRadians(real(0), real(1), real(2));
            out.Emplace<CCFRotationValue>(rotation);
            break;
        }
        case kKindVector3: {
            if (length < 12)
                return false;
            CVector3 vector(real(0), real(1), real(2));
            out.Emplace<CCFVector3Value>(vector);
            break;
        }
        case kKindVector2: {
            if (length < 8)
                return false;
            CVector2 vector(real(0), real(1));
            out.Emplace<CCFVector2Value>(vector);
            break;
        }
        case kKindFloat: {
            if (length < 4)
                return false;
            const float value = real(0);
            out.Emplace<CCFFloatValue>(value);
            break;
        }
        case kKindLong: {
            if (length < 4)
                return false;
            const auto value = CRecordInput::LoadAt<int32_t>(at);
            out.Emplace<CCFLongValue>(value);
            break;
        }
        case kKindBoolean: {
            if (length < 2)
                return false;
            const uint8_t value = CRecordInput::LoadAt<int16_t>(at) != 0 ? 1 : 0;
            out.Emplace<CCFBoolValue>(value);
            break;
        }
        default:
            return false;
    }
    // What the value did not take of its record is passed over, as the
    // general path does.
    m_Input.Advance(length);
    return true;
}

void ZVBasicParser::ReadValueByTag(uint16_t tag, int32_t kind, uint32_t length, CCFValueHolder& out)
{
    switch (tag) {
        case kTagDigitLong: {
            // One UTF-16 decimal digit.
            auto digit = m_Input.Get<int16_t>();
            out.SetLong(static_cast<int16_t>(digit - 48));
            return;
        }
        case kTagIntOrFloat1:
        case kTagIntOrFloat2:
            if (m_Revision < 2)
                out.SetFloat(static_cast<float>(m_Input.Get<int32_t>()));
            else
                out.SetFloat(m_Input.Get<float>());
            return;
        case kTagFloatOrLong:
            if (m_Revision < 2)
                out.SetLong(FloatToInt(m_Input.Get<float>()));
            else
                out.SetLong(m_Input.Get<int32_t>());
            return;
        default:
            ReadValueAt(kind, length, out, 0);
            return;
    }
}

void ZVBasicParser::ReadValueAt(int32_t kind, uint32_t length, CCFValueHolder& out, int32_t depth)
{
    CRecordInput& in = m_Input;
    switch (kind) {
        case kKindColor: {
            CCFColor color;
            color.R = ChannelByte(in.Get<float>());
            color.G = ChannelByte(in.Get<float>());
            color.B = ChannelByte(in.Get<float>());
            color.A = ChannelByte(in.Get<float>());
            out.Emplace<CCFColorValue>(color);
            return;
        }
        case kKindRotation: {
            auto x = in.Get<float>();
            auto y = in.Get<float>();
            auto z = in.Get<float>();
            CRotation rotation;
            rotation.SetRadians(x, y, z);  // the angles as stored, no conversion
            out.Emplace<CCFRotationValue>(rotation);
            return;
        }
        case kKindVector3: {
            auto x = in.Get<float>();
            auto y = in.Get<float>();
            auto z = in.Get<float>();
            out.Emplace<CCFVector3Value>(CVector3(x, y, z));
            return;
        }
        case kKindVector2: {
            auto x = in.Get<float>();
            auto y = in.Get<float>();
            out.Emplace<CCFVector2Value>(CVector2(x, y));
            return;
        }
        case kKindFloat: {
            auto value = in.Get<float>();
            out.Emplace<CCFFloatValue>(value);
            return;
        }
        case kKindLong: {
            auto value = in.Get<int32_t>();
            out.Emplace<CCFLongValue>(value);
            return;
        }
        case kKindBoolean: {
            uint8_t value = in.Get<int16_t>() != 0 ? 1 : 0;
            out.Emplace<CCFBoolValue>(value);
            return;
        }
        case kKindText:
            SetText(out, ReadWideText(in, length / 2));
            return;
        case kKindObjectId: {
            if (m_Revision < 4)
                in.SetBudget(in.GetBudget() + GetIdSizeCorrection());
            CGUID id;
            ReadObjectId(in, id);
            out.Emplace<CCFGuidValue>(id);
            return;
        }
        case kKindTypedValue: {
            ZV_CHECK(depth < kMaxValueDepth, kErrorGeneric, "values nested too deep");
            auto inner = in.Get<int8_t>();
            ReadValueAt(inner, length > 0 ? length - 1 : 0, out, depth + 1);
            CGUID id;
            if (!out.IsEmpty() && out.Get().GetType() == CCFValue::GUID) {
                out.GetGuid(id);
                out.Release();
                SetText(out, CCFWideString::FromString(id.ToString()));
            }
            return;
        }
        case kKindStringList: {
            CCFWideStringArray list;
            ReadStringList(in, list);
            out.SetStringList(list);
            return;
        }
        case kKindValueList:
            ReadValueList(out, depth);
            return;
        case kKindBufferPayload:
        case kKindFontPayload:
            ReadPayload(kind, length);
            return;
        default:
            // Containers and parameter records are not values; other kinds do not exist.
            ZV_THROW(kErrorGeneric, "a value of a kind that holds no value");
    }
}

void ZVBasicParser::ReadValueList(CCFValueHolder& out, int32_t depth)
{
    ZV_CHECK(depth < kMaxValueDepth, kErrorGeneric, "values nested too deep");
    CRecordInput& in = m_Input;
    auto count = in.Get<int32_t>();
    // Each item takes at least its 6-byte kind and length.
    if (count > 0)
        in.CheckFits(6 * static_cast<uint64_t>(count));
    auto value = std::make_unique<CCFListValue>();
    CCFValueList& list = *value->GetListRef();
    for (int32_t i = 0; i < count; ++i) {
        auto itemKind = in.Get<uint16_t>();
        auto itemLength = in.Get<uint32_t>();
        CCFValueHolder item;
        WithinBudget(in, itemLength, [&] { ReadValueAt(itemKind, itemLength, item, depth + 1); });
        list.Append(item);
    }
    out.Attach(std::move(value));
}

void ZVBasicParser::ReadPayload(int32_t kind, uint32_t length)
{
    // A payload that runs past its container could never be read whole; its
    // reader is not even asked (nor told a length it cannot have).
    ZV_CHECK(length <= m_Input.GetBudget() && length <= static_cast<uint32_t>(INT32_MAX), kErrorGeneric,
             "a payload that runs past its container");
    uint64_t before = m_Input.GetConsumed();
    if (kind == kKindBufferPayload)
        m_Callback.OnBufferPayload(m_Input, static_cast<int32_t>(length));
    else
        m_Callback.OnFontPayload(m_Input, static_cast<int32_t>(length));
    // The payload reader must have taken exactly the payload.
    ZV_CHECK(m_Input.GetConsumed() - before == length, kErrorGeneric, "a payload not read to its exact length");
}

void ZVBasicParser::ReadParamRecord(CCFParamRecord& record, uint32_t length)
{
    CRecordInput& in = m_Input;
    int64_t remaining = length;
    remaining -= ReadSizedString(in, record.m_Name);
    remaining -= ReadSizedString(in, record.m_FormalName);
    remaining -= ReadSizedString(in, record.m_Help);

    // The value's length counts its kind byte.
    auto valueLength = in.Get<int32_t>();
    ThrowIOExceptionIf(valueLength < 1);
    WithinBudget(in, static_cast<uint64_t>(valueLength), [&] {
        auto kind = in.Get<int8_t>();
        ReadValueAt(kind, static_cast<uint32_t>(valueLength - 1), record.m_Value, 1);
    });
    remaining -= 4 + static_cast<int64_t>(valueLength);

    record.m_Min = in.Get<float>();
    record.m_Max = in.Get<float>();
    record.m_Animatable = in.Get<uint8_t>();
    remaining -= 9;

    // Later fields were added over time; each is there when the record has room.
    if (remaining >= 4) {
        record.m_Subtype = in.Get<int32_t>();
        remaining -= 4;
    }
    if (remaining >= 1) {
        // High nibble: publish level (0 means the default). The low nibble's
        // read-only flag is not taken.
        auto flags = in.Get<uint8_t>();
        remaining -= 1;
        int32_t level = flags >> 4;
        record.m_PublishLevel = level != 0 ? level : kPublishBasic;
    }
    if (remaining >= 4)
        record.m_PublishLevel = in.Get<int32_t>();
}

void ZVBasicParser::ReadStringList(CRecordInput& in, CCFWideStringArray& out)
{
    auto cursor = in.Get<int16_t>();
    auto count = in.Get<int32_t>();
    // Each string takes at least its 4-byte unit count.
    if (count > 0)
        in.CheckFits(4 * static_cast<uint64_t>(count));
    out.Clear();
    out.SetIndex(cursor);
    for (int32_t i = 0; i < count; ++i) {
        // The count includes a terminator that the file does not hold.
        auto units = in.Get<int32_t>();
        out.Append(ReadWideText(in, units > 1 ? static_cast<uint64_t>(units - 1) : 0));
    }
}

int64_t ZVBasicParser::ReadSizedString(CRecordInput& in, CCFWideString& out)
{
    auto bytes = in.Get<int32_t>();
    ThrowIOExceptionIf(bytes < 0);
    WithinBudget(in, static_cast<uint64_t>(bytes), [&] { out = ReadWideText(in, static_cast<uint64_t>(bytes) / 2); });
    return static_cast<int64_t>(bytes) + 4;
}
