// The record writers of a ".zm" media file: the header, counted containers,
// tagged values and behaviour parameters, in the layout the reader walks.
//
// ZMFileWriter writes parser kind 2: object ids as int32 numbers local to the
// file (1 is the null GUID, 2 the all-ones GUID, then 3, 4, ... in order of
// first appearance) and behaviour parameters as 4000 groups of name, typed
// value and subtype. ZMWriter writes parser kind 1: ids as their 16 bytes and
// parameters as whole 4004 records.
//
// Lengths are written back: a record opens with a 0 placeholder, and closing
// it seeks back to write the count of bytes that followed the length field.
// So the output stream must tell and seek.
//
// Errors: a value of no known type raises CZVExceptionClass (generic
// failure); an empty holder, or a getter that refuses its value, raises
// CCanonicalException; stream failures pass through. The output is left as far
// as it was written.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "foundation/bytes/DataStream.h"
#include "foundation/text/CString.h"
#include "foundation/values/GUID.h"
#include "zmfile/cf/CFBehaviorRecords.h"
#include "zmfile/cf/CFValueHolder.h"

class ZMFileWriter {
public:
    // Neither stream is owned; the typed stream is pointed at the output.
    ZMFileWriter(CSeekableOutputStream* output, CDataOutputStream* data, const CString& magic);
    ZMFileWriter(const ZMFileWriter&) = delete;
    ZMFileWriter& operator=(const ZMFileWriter&) = delete;
    virtual ~ZMFileWriter();

    // Magic text, flags 0, parser kind, revision 6.
    virtual void WriteHeader();
    virtual void BeginRecord(uint16_t tag);
    // A record holding the uint32 child count before its children.
    virtual void BeginCountedContainer(uint16_t tag, int32_t count);
    virtual void EndRecord();
    virtual void WriteStringList(const CCFWideStringArray& list);
    virtual void WriteObjectId(const CGUID& id);
    // The payload of the held value in the layout of its own type.
    virtual void WriteValue(const CCFValueHolder& value);
    virtual void WriteTaggedValue(uint16_t tag, const CCFValueHolder& value);
    // A record holding one byte with the value's kind before the value.
    virtual void WriteTypedTaggedValue(uint16_t tag, const CCFValueHolder& value);
    virtual void WriteParamRecord(const CCFParamRecord& record);
    // Writes the tag and a length placeholder; the payload goes into the
    // returned stream, and CloseRecord ends it.
    virtual CDataOutputStream& OpenRecord(uint16_t tag);
    virtual void PushLength();
    virtual void PopLength();
    virtual void CloseRecord();

    int32_t GetParserKind() const { return m_ParserKind; }
    // Open length fields; 0 between top-level records.
    size_t GetOpenLengthCount() const { return m_Lengths.size(); }

protected:
    CDataOutputStream& Data() { return *m_Data; }
    // The units of a text, without its terminator.
    void WriteUnits(const CCFWideString& text);

    int32_t m_ParserKind;

private:
    CSeekableOutputStream* m_Output;
    CDataOutputStream* m_Data;
    CString m_Magic;
    int32_t m_Revision;
    std::vector<int32_t> m_Lengths;
    std::unordered_map<CGUID, int32_t, CGUIDHash> m_Ids;
    int32_t m_NextId;
};

class ZMWriter : public ZMFileWriter {
public:
    ZMWriter(CSeekableOutputStream* output, CDataOutputStream* data, const CString& magic);
    ~ZMWriter() override;

    void WriteObjectId(const CGUID& id) override;
    void WriteParamRecord(const CCFParamRecord& record) override;
};
