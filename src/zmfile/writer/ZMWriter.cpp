/*
 * Lays out nested records in a seekable stream. Payloads go out through the typed stream, while
 * the output stream itself is asked for positions and moved back to fill in lengths. The stack of
 * open length fields ties the two together: pushes and pops must pair up, innermost first, or a
 * length lands in the wrong record. Ids and parameters go through virtual methods, so the derived
 * writer changes their form while sharing the value and record code.
 */
#include "zmfile/writer/ZMWriter.h"

#include "foundation/errors/ZVException.h"
#include "zmfile/reader/MediaFileTags.h"

namespace {

constexpr int32_t kWrittenRevision = static_cast<int32_t>(kNewestRevision);
// The constructor gives 1 and 2 to fixed GUIDs, so numbering of the others starts here.
constexpr int32_t kFirstFreeId = 3;

// The kind byte of typed values and list items; a value of no known type
// cannot be written.
int32_t WrittenKindOf(const CCFValueHolder& value)
{
    int32_t kind = ValueKindOfType(value.Get().GetType());
    if (kind == kKindUnknown)
        ZV_THROW(kErrorGeneric, "a value of no kind a file holds");
    return kind;
}

uint8_t PublishFlags(const CCFParamRecord& record)
{
    // The level takes the high four bits and the read-only value the low four: level 3 with
    // read-only 1 gives 0x31. Higher bits of either are dropped.
    return static_cast<uint8_t>(((record.m_PublishLevel & 0x0F) << 4) | (record.m_ReadOnly & 0x0F));
}

}  // namespace

ZMFileWriter::ZMFileWriter(CSeekableOutputStream* output, CDataOutputStream* data, const CString& magic)
    : m_ParserKind(static_cast<int32_t>(kParserKindNumericIds)),
      m_Output(output),
      m_Data(data),
      m_Magic(magic),
      m_Revision(kWrittenRevision),
      m_NextId(kFirstFreeId)
{
    ZV_CHECK(output != nullptr && data != nullptr, kErrorGeneric, "a writer without its streams");
    // Typed writes and the Tell and Seek calls have to act on the same stream, or the measured
    // lengths would not match the bytes written.
    m_Data->SetTarget(m_Output);
    m_Ids.emplace(CGUID(), 1);
    m_Ids.emplace(CGUID(0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu), 2);
}

ZMFileWriter::~ZMFileWriter() = default;

void ZMFileWriter::WriteHeader()
{
    CDataOutputStream& out = Data();
    // The length is in bytes, two for each UTF-16 unit; ReadMagic halves it again.
    out.Write(kTagMagic).Write(2 * m_Magic.GetLength());
    AppendCharsToWriter(out, m_Magic);
    // Flags of 0 promise no extra header record, so the body can follow directly after the
    // revision. The order of these records is the one ReadHeader insists on.
    out.Write(kTagFlags).Write(int32_t{4}).Write(int32_t{0});
    out.Write(kTagParserKind).Write(int32_t{4}).Write(m_ParserKind);
    out.Write(kTagRevision).Write(int32_t{4}).Write(m_Revision);
}

CDataOutputStream& ZMFileWriter::OpenRecord(uint16_t tag)
{
    Data().Write(tag);
    PushLength();
    return Data();
}

void ZMFileWriter::PushLength()
{
    Data().Write(int32_t{0});
    // The position is taken after the placeholder, so it marks the first payload byte and the
    // length field lies in the 4 bytes before it. A smaller position cannot follow a 4-byte write.
    int32_t position = m_Output->Tell();
    ThrowIOExceptionIf(position < 4);
    m_Lengths.push_back(position);
}

void ZMFileWriter::PopLength()
{
    ZV_CHECK(!m_Lengths.empty(), kErrorGeneric, "a record closed that was never opened");
    // For a payload starting at 104 and ending at 120, the code seeks to 100, writes 16 and
    // returns to 120.
    int32_t start = m_Lengths.back();
    m_Lengths.pop_back();
    int32_t end = m_Output->Tell();
    ThrowIOExceptionIf(end < start);
    ThrowIOExceptionIf(m_Output->Seek(kSeekBegin, start - 4) != 0);
    Data().Write(static_cast<uint32_t>(end - start));
    // Without going back to the end, the next write would overwrite the start of this payload.
    ThrowIOExceptionIf(m_Output->Seek(kSeekBegin, end) != 0);
}

void ZMFileWriter::CloseRecord()
{
    PopLength();
}

void ZMFileWriter::BeginRecord(uint16_t tag)
{
    OpenRecord(tag);
}

void ZMFileWriter::BeginCountedContainer(uint16_t tag, int32_t count)
{
    BeginRecord(tag);
    // The count is written after the length field, so its 4 bytes are included in the container's
    // length.
    Data().Write(static_cast<uint32_t>(count));
}

void ZMFileWriter::EndRecord()
{
    PopLength();
}

void ZMFileWriter::WriteUnits(const CCFWideString& text)
{
    // The stored length counts the terminator.
    int32_t characters = text.GetLength() > 0 ? text.GetLength() - 1 : 0;
    ::WriteUnits(Data(), text.GetUnits(), characters);
}

void ZMFileWriter::WriteStringList(const CCFWideStringArray& list)
{
    CDataOutputStream& out = Data();
    out.Write(static_cast<uint16_t>(list.GetIndex())).Write(list.GetCount());
    for (int32_t i = 0; i < list.GetCount(); ++i) {
        const CCFWideString& item = list.GetItem(i);
        // The count includes a terminator that is not written.
        int32_t characters = item.GetLength() > 0 ? item.GetLength() - 1 : 0;
        // A stored length of 4 writes the count 4 and then three units; an empty item writes the
        // count 1 and no units.
        out.Write(characters + 1);
        WriteUnits(item);
    }
}

void ZMFileWriter::WriteObjectId(const CGUID& id)
{
    // An id seen before keeps its number. The counter moves only when an entry is added, so new
    // ids are numbered without gaps.
    auto [entry, added] = m_Ids.try_emplace(id, m_NextId);
    if (added)
        ++m_NextId;
    Data().Write(entry->second);
}

void ZMFileWriter::WriteValue(const CCFValueHolder& value)
{
    CDataOutputStream& out = Data();
    switch (value.Get().GetType()) {
        case CCFValue::FLOAT: {
            float f = 0;
            value.GetFloat(f);
            out.Write(f);
            return;
        }
        case CCFValue::LONG:
            out.Write(value.GetLong());
            return;
        case CCFValue::BOOLEAN: {
            uint8_t b = 0;
            value.GetBool(b);
            // A boolean takes 16 bits, with true stored as -1, that is, all bits set.
            out.Write(static_cast<int16_t>(b != 0 ? -1 : 0));
            return;
        }
        case CCFValue::VECTOR2: {
            CVector2 v;
            value.GetVector2(v);
            out.Write(v.x).Write(v.y);
            return;
        }
        case CCFValue::VECTOR3: {
            CVector3 v;
            value.GetVector3(v);
            out.Write(v.x).Write(v.y).Write(v.z);
            return;
        }
        case CCFValue::ROTATION: {
            CRotation r;
            value.GetRotation(r);
            out.Write(r.GetX()).Write(r.GetY()).Write(r.GetZ());
            return;
        }
        case CCFValue::COLOR: {
            CCFColor c;
            value.GetColor(c);
            constexpr float kByteToChannel = 1.0f / 255.0f;
            // Channels go out as floats in the order R, G, B, A, scaled so that 0 gives 0.0, 51
            // about 0.2 and 255 about 1.0.
            for (uint8_t channel : {c.R, c.G, c.B, c.A})
                out.Write(static_cast<float>(channel) * kByteToChannel);
            return;
        }
        case CCFValue::GUID: {
            CGUID id;
            value.GetGuid(id);
            // A virtual call, so GUID values follow the file's id form, including those inside
            // lists.
            WriteObjectId(id);
            return;
        }
        case CCFValue::STRING: {
            // A string the value can lend is written in place; otherwise the getter fills copy,
            // which is declared in this block so that held stays valid until the write is done.
            const CCFWideString* held = value.Get().GetStringRef();
            CCFWideString copy;
            if (held == nullptr) {
                value.GetString(copy);
                held = &copy;
            }
            // A string without any buffer is one 0 unit.
            if (held->GetUnits() == nullptr)
                out.Write(uint16_t{0});
            else
                WriteUnits(*held);
            return;
        }
        case CCFValue::STRINGLIST: {
            CCFWideStringArray list;
            value.GetStringList(list);
            WriteStringList(list);
            return;
        }
        case CCFValue::LIST: {
            const CCFValueList* held = value.Get().GetListRef();
            CCFValueList copy;
            if (held == nullptr) {
                value.GetList(copy);
                held = &copy;
            }
            out.Write(held->GetSize());
            for (int32_t i = 0; i < held->GetSize(); ++i) {
                const CCFValueHolder& item = held->At(i);
                // Each item is a record of its own whose tag is the item's kind. WriteValue calls
                // itself for the item, so a list within a list nests its records, and its lengths
                // are closed before the outer item's.
                OpenRecord(static_cast<uint16_t>(WrittenKindOf(item)));
                WriteValue(item);
                CloseRecord();
            }
            return;
        }
        default:
            ZV_THROW(kErrorGeneric, "a value of no kind a file holds");
    }
}

void ZMFileWriter::WriteTaggedValue(uint16_t tag, const CCFValueHolder& value)
{
    OpenRecord(tag);
    WriteValue(value);
    CloseRecord();
}

void ZMFileWriter::WriteTypedTaggedValue(uint16_t tag, const CCFValueHolder& value)
{
    OpenRecord(tag);
    // The kind byte follows the length field and is counted in it: a LONG value gives a length of
    // 5, one byte for the kind and four for the number.
    Data().Write(static_cast<int8_t>(WrittenKindOf(value)));
    WriteValue(value);
    CloseRecord();
}

void ZMFileWriter::WriteParamRecord(const CCFParamRecord& record)
{
    BeginRecord(kTagParamGroup);
    WriteTaggedValue(kTagParamName, CCFValueHolder(record.m_Name));
    // An object parameter's value goes as the object's id (so as its number),
    // when its text names one.
    CCFWideString text;
    CGUID object;
    // The GUID stays null for other subtypes, empty values and values that give no text. The test
    // below then writes the value in its own type, as it also does when the text yields the null
    // GUID.
    if (record.m_Subtype == kParamSubtypeObject && !record.m_Value.IsEmpty() && record.m_Value.Get().GetString(text))
        object = CGUID::FromString(text.ToString());
    if (!object.IsNull())
        WriteTypedTaggedValue(kTagParamTypedValue, CCFValueHolder(object));
    else
        WriteTypedTaggedValue(kTagParamTypedValue, record.m_Value);
    WriteTaggedValue(kTagParamSubtype, CCFValueHolder(record.m_Subtype));
    EndRecord();
}

// ---------------------------------------------------------------------------

ZMWriter::ZMWriter(CSeekableOutputStream* output, CDataOutputStream* data, const CString& magic)
    : ZMFileWriter(output, data, magic)
{
    // The base constructor has already set the numeric kind; replacing it here is early enough,
    // since WriteHeader reads the field later.
    m_ParserKind = static_cast<int32_t>(kParserKindGuidIds);
}

ZMWriter::~ZMWriter() = default;

void ZMWriter::WriteObjectId(const CGUID& id)
{
    // The four words go out in the order in which ZVGuidIdParser::ReadObjectId takes them back.
    for (int i = 0; i < 4; ++i)
        Data().Write(id.GetWord(i));
}

void ZMWriter::WriteParamRecord(const CCFParamRecord& record)
{
    CDataOutputStream& out = Data();
    BeginRecord(kTagParamRecord);
    // These texts have a length field but no tag, so their order alone tells name, formal name and
    // help apart. An empty text still writes its length, 0.
    for (const CCFWideString* text : {&record.m_Name, &record.m_FormalName, &record.m_Help}) {
        PushLength();
        WriteUnits(*text);
        PopLength();
    }
    // This length spans the kind byte and the value together.
    PushLength();
    out.Write(static_cast<int8_t>(WrittenKindOf(record.m_Value)));
    WriteValue(record.m_Value);
    PopLength();
    // The closing fields have neither tags nor lengths of their own, so a change to their order or
    // widths changes the record's layout.
    out.Write(record.m_Min).Write(record.m_Max).Write(record.m_Animatable);
    out.Write(record.m_Subtype).Write(PublishFlags(record));
    EndRecord();
}
