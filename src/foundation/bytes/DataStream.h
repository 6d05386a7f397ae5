// Typed readers and writers over any byte stream.
//
// Values travel as their bytes in little-endian order, with no padding. A typed
// read or write that cannot move the whole value raises CIOException; the bytes
// already moved stay moved. Typed operations return the stream so that they
// chain. The wrapped stream is not owned: its owner keeps it alive at least as
// long as the data stream. Using a data stream before its source or target is
// set raises CIOException.
//
// Overloads pick the width from the value's type. Plain char, bool and double
// have no overload on purpose: say int8_t/uint8_t, and convert doubles to
// float or int64_t, so that the width on the wire is always deliberate.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/bytes/Stream.h"

class CDataInputStream : public CInputStream {
public:
    CDataInputStream() = default;
    explicit CDataInputStream(CInputStream* source) : m_Source(source) {}
    CDataInputStream(const CDataInputStream& other) = default;
    CDataInputStream& operator=(const CDataInputStream& other) = default;
    ~CDataInputStream() override = default;

    // Seeking is done on the source directly; Seek and Tell here answer -1.
    int32_t Read(void* buffer, int32_t count) override { return Source().Read(buffer, count); }
    void Close() override { Source().Close(); }
    bool IsOpen() override { return Source().IsOpen(); }
    CString GetContentType() override { return CString(); }
    CString GetPath() override { return CString(); }

    virtual void SetSource(CInputStream* source) { m_Source = source; }
    virtual CInputStream* GetSource() { return m_Source; }
    // A name carried with the stream; it never touches the data.
    virtual void SetName(const char16_t* name) { m_Name = name; }
    // Copies the name without a terminator; raises CIOException when capacity
    // (in characters) is smaller than the name.
    virtual void GetName(char16_t* buffer, int32_t capacity);
    // A new reader of the same kind, owned by the caller.
    virtual std::unique_ptr<CDataInputStream> Create() { return std::make_unique<CDataInputStream>(); }
    virtual std::unique_ptr<CDataInputStream> Create(CInputStream* source)
    {
        return std::make_unique<CDataInputStream>(source);
    }

    // The 16-bit unsigned read is the one through which UTF-16 text travels.
    virtual CDataInputStream& Read(uint16_t& value);
    virtual CDataInputStream& Read(int8_t& value);
    virtual CDataInputStream& Read(uint8_t& value);
    virtual CDataInputStream& Read(int16_t& value);
    virtual CDataInputStream& Read(int32_t& value);
    virtual CDataInputStream& Read(uint32_t& value);
    virtual CDataInputStream& Read(float& value);
    virtual CDataInputStream& Read(int64_t& value);
    CDataInputStream& Read(char16_t& value);

    // Reads exactly count bytes or raises CIOException.
    virtual void ReadExact(void* buffer, int32_t count);

private:
    CInputStream& Source();

    CInputStream* m_Source = nullptr;
    CString m_Name;
};

class CDataOutputStream : public COutputStream {
public:
    CDataOutputStream() = default;
    explicit CDataOutputStream(COutputStream* target) : m_Target(target) {}
    CDataOutputStream(const CDataOutputStream& other) = default;
    CDataOutputStream& operator=(const CDataOutputStream& other) = default;
    ~CDataOutputStream() override = default;

    int32_t Write(const void* buffer, int32_t count) override { return Target().Write(buffer, count); }
    void Flush() override { Target().Flush(); }
    void Close() override { Target().Close(); }
    bool IsOpen() override { return Target().IsOpen(); }

    virtual void SetTarget(COutputStream* target) { m_Target = target; }
    virtual COutputStream* GetTarget() { return m_Target; }
    virtual void SetName(const char16_t* name) { m_Name = name; }
    // Copies at most capacity characters of the name, with a terminator when it
    // fits; raises CIOException when capacity is smaller than the name.
    virtual void GetName(char16_t* buffer, int32_t capacity);
    virtual std::unique_ptr<CDataOutputStream> Create() { return std::make_unique<CDataOutputStream>(); }
    virtual std::unique_ptr<CDataOutputStream> Create(COutputStream* target)
    {
        return std::make_unique<CDataOutputStream>(target);
    }

    virtual CDataOutputStream& Write(uint16_t value);
    virtual CDataOutputStream& Write(int8_t value);
    virtual CDataOutputStream& Write(uint8_t value);
    virtual CDataOutputStream& Write(int16_t value);
    virtual CDataOutputStream& Write(int32_t value);
    virtual CDataOutputStream& Write(uint32_t value);
    virtual CDataOutputStream& Write(float value);
    virtual CDataOutputStream& Write(int64_t value);
    CDataOutputStream& Write(char16_t value) { return Write(static_cast<uint16_t>(value)); }
    CDataOutputStream& Write(char value) = delete;
    CDataOutputStream& Write(bool value) = delete;
    CDataOutputStream& Write(double value) = delete;

    // Writes all count bytes or raises CIOException.
    virtual void WriteExact(const void* buffer, int32_t count);

private:
    COutputStream& Target();

    COutputStream* m_Target = nullptr;
    CString m_Name;
};

// The same reader and writer for the media-file parser and writer; they refuse
// 64-bit values (CIOException, nothing read or written).
class CHeapDataInputStream : public CDataInputStream {
public:
    using CDataInputStream::CDataInputStream;
    using CDataInputStream::Read;
    std::unique_ptr<CDataInputStream> Create() override { return std::make_unique<CHeapDataInputStream>(); }
    std::unique_ptr<CDataInputStream> Create(CInputStream* source) override
    {
        return std::make_unique<CHeapDataInputStream>(source);
    }
    CDataInputStream& Read(int64_t& value) override;
};

class CHeapDataOutputStream : public CDataOutputStream {
public:
    using CDataOutputStream::CDataOutputStream;
    using CDataOutputStream::Write;
    std::unique_ptr<CDataOutputStream> Create() override { return std::make_unique<CHeapDataOutputStream>(); }
    std::unique_ptr<CDataOutputStream> Create(COutputStream* target) override
    {
        return std::make_unique<CHeapDataOutputStream>(target);
    }
    CDataOutputStream& Write(int64_t value) override;
};

// Reads as many UTF-16 units as the text is long (one 16-bit read each) and
// assigns them to the text, cut at the first zero unit. A short read raises
// CIOException and leaves the text unchanged.
CDataInputStream& ReadStringChars(CDataInputStream& stream, CString& text);
// The same for a length the caller has not applied to the text yet: memory
// grows only with units actually read, so a hostile length cannot make a huge
// block. A negative length raises CIOException.
CDataInputStream& ReadStringChars(CDataInputStream& stream, CString& text, int32_t length);
// Writes every UTF-16 unit of the text as a 16-bit value, without a terminator.
CDataOutputStream& AppendCharsToWriter(CDataOutputStream& stream, const CString& text);
// Writes count UTF-16 units as 16-bit little-endian values, a block at a time.
void WriteUnits(CDataOutputStream& stream, const char16_t* units, int32_t count);
