/*
 * Turns fixed-width values into little-endian bytes and back over another stream. The typed
 * overloads go through ReadValue and WriteValue, which convert the bytes and move them with
 * ReadExact or WriteExact; a short transfer raises CIOException there, as does a stream that was
 * not set. Text takes the same route: it is read unit by unit and written in blocks.
 */
#include "foundation/bytes/DataStream.h"

#include <algorithm>
#include <bit>
#include <string>

namespace {

// Shifts make the result independent of the machine's byte order: the bytes 34 12 give 0x1234.
template <class Unsigned>
Unsigned FromLittleEndian(const uint8_t* bytes)
{
    Unsigned value = 0;
    // Each byte is widened before its shift, because the upper bytes of a 64-bit value would be
    // shifted out of an int.
    for (size_t i = 0; i < sizeof(Unsigned); ++i)
        value |= static_cast<Unsigned>(static_cast<Unsigned>(bytes[i]) << (8 * i));
    return value;
}

template <class Unsigned>
void ToLittleEndian(Unsigned value, uint8_t* bytes)
{
    // The cast keeps the low 8 bits of each shifted value, so 0x1234 is stored as 34 12.
    for (size_t i = 0; i < sizeof(Unsigned); ++i)
        bytes[i] = static_cast<uint8_t>(value >> (8 * i));
}

// Reads one value of type T through its unsigned twin of the same width.
template <class Unsigned, class T>
void ReadValue(CDataInputStream& stream, T& value)
{
    static_assert(sizeof(Unsigned) == sizeof(T));
    uint8_t bytes[sizeof(T)];
    stream.ReadExact(bytes, sizeof(T));
    // The bits are reinterpreted, not converted: FF FF read as int16_t is -1, and 00 00 80 3F read
    // as float is 1.0. A failed read raises before this line, so value keeps its old content.
    value = std::bit_cast<T>(FromLittleEndian<Unsigned>(bytes));
}

template <class Unsigned, class T>
void WriteValue(CDataOutputStream& stream, T value)
{
    static_assert(sizeof(Unsigned) == sizeof(T));
    uint8_t bytes[sizeof(T)];
    ToLittleEndian(std::bit_cast<Unsigned>(value), bytes);
    stream.WriteExact(bytes, sizeof(T));
}

// Copies the name's characters into a caller's buffer; raises CIOException
// when capacity is too small. Returns the number of characters copied.
int32_t CopyName(const CString& name, char16_t* buffer, int32_t capacity)
{
    int32_t length = name.GetLength();
    // A null buffer passes only with capacity 0 and an empty name, when nothing is copied.
    ThrowIOExceptionIf(capacity < length || (buffer == nullptr && capacity > 0));
    std::copy_n(name.GetText(), length, buffer);
    return length;
}

}  // namespace

// ---------------------------------------------------------------------------

CInputStream& CDataInputStream::Source()
{
    ThrowIOExceptionIf(m_Source == nullptr);
    return *m_Source;
}

void CDataInputStream::GetName(char16_t* buffer, int32_t capacity)
{
    // No terminating zero is added here, unlike in the output stream's GetName.
    CopyName(m_Name, buffer, capacity);
}

void CDataInputStream::ReadExact(void* buffer, int32_t count)
{
    CheckStreamCount(count);
    // Sources such as network streams may deliver less than asked before their
    // end, so keep asking until the count or until nothing more comes.
    auto* out = static_cast<uint8_t*>(buffer);
    int32_t done = 0;
    // If 8 bytes are wanted and the source delivers 5, the next call asks for 3 at offset 5.
    while (done < count) {
        int32_t n = Source().Read(out + done, count - done);
        if (n <= 0)
            break;
        // A source that reports more than it was asked for would push done past the count and
        // spoil the next offset.
        ThrowIOExceptionIf(n > count - done);
        done += n;
    }
    // Bytes that did arrive stay in the buffer and are consumed from the source, even though the
    // call fails.
    ThrowIOExceptionIf(done != count, kEndsEarly);
}

CDataInputStream& CDataInputStream::Read(uint16_t& value)
{
    ReadValue<uint16_t>(*this, value);
    return *this;
}
CDataInputStream& CDataInputStream::Read(int8_t& value)
{
    ReadValue<uint8_t>(*this, value);
    return *this;
}
CDataInputStream& CDataInputStream::Read(uint8_t& value)
{
    ReadValue<uint8_t>(*this, value);
    return *this;
}
CDataInputStream& CDataInputStream::Read(int16_t& value)
{
    ReadValue<uint16_t>(*this, value);
    return *this;
}
CDataInputStream& CDataInputStream::Read(int32_t& value)
{
    ReadValue<uint32_t>(*this, value);
    return *this;
}
CDataInputStream& CDataInputStream::Read(uint32_t& value)
{
    ReadValue<uint32_t>(*this, value);
    return *this;
}
CDataInputStream& CDataInputStream::Read(float& value)
{
    ReadValue<uint32_t>(*this, value);
    return *this;
}
CDataInputStream& CDataInputStream::Read(int64_t& value)
{
    ReadValue<uint64_t>(*this, value);
    return *this;
}
CDataInputStream& CDataInputStream::Read(char16_t& value)
{
    // Goes through the uint16_t overload, so both types share one two-byte form in the stream.
    uint16_t unit = 0;
    Read(unit);
    value = static_cast<char16_t>(unit);
    return *this;
}

CDataInputStream& CHeapDataInputStream::Read(int64_t&)
{
    // Raises before any byte is taken, so the source's position does not change.
    ThrowIOException();
}

// ---------------------------------------------------------------------------

COutputStream& CDataOutputStream::Target()
{
    ThrowIOExceptionIf(m_Target == nullptr);
    return *m_Target;
}

void CDataOutputStream::GetName(char16_t* buffer, int32_t capacity)
{
    int32_t length = CopyName(m_Name, buffer, capacity);
    // The terminator is written only if there is room: a name of 8 characters in a buffer of 8 is
    // complete but not zero-terminated.
    if (length < capacity)
        buffer[length] = 0;
}

void CDataOutputStream::WriteExact(const void* buffer, int32_t count)
{
    CheckStreamCount(count);
    // There is one attempt and no loop as in ReadExact, so a target must accept the whole count in
    // a single call.
    ThrowIOExceptionIf(Target().Write(buffer, count) < count);
}

CDataOutputStream& CDataOutputStream::Write(uint16_t value)
{
    WriteValue<uint16_t>(*this, value);
    return *this;
}
CDataOutputStream& CDataOutputStream::Write(int8_t value)
{
    WriteValue<uint8_t>(*this, value);
    return *this;
}
CDataOutputStream& CDataOutputStream::Write(uint8_t value)
{
    WriteValue<uint8_t>(*this, value);
    return *this;
}
CDataOutputStream& CDataOutputStream::Write(int16_t value)
{
    WriteValue<uint16_t>(*this, value);
    return *this;
}
CDataOutputStream& CDataOutputStream::Write(int32_t value)
{
    WriteValue<uint32_t>(*this, value);
    return *this;
}
CDataOutputStream& CDataOutputStream::Write(uint32_t value)
{
    WriteValue<uint32_t>(*this, value);
    return *this;
}
CDataOutputStream& CDataOutputStream::Write(float value)
{
    WriteValue<uint32_t>(*this, value);
    return *this;
}
CDataOutputStream& CDataOutputStream::Write(int64_t value)
{
    WriteValue<uint64_t>(*this, value);
    return *this;
}

CDataOutputStream& CHeapDataOutputStream::Write(int64_t)
{
    // Raises before anything is written, so the target is left as it was.
    ThrowIOException();
}

// ---------------------------------------------------------------------------

CDataInputStream& ReadStringChars(CDataInputStream& stream, CString& text)
{
    // The text's present length is the number of units to read, so the caller sizes the text
    // beforehand; an empty text reads nothing.
    return ReadStringChars(stream, text, text.GetLength());
}

CDataInputStream& ReadStringChars(CDataInputStream& stream, CString& text, int32_t length)
{
    ThrowIOExceptionIf(length < 0);
    std::u16string units;
    // The length may promise more than the stream holds, so at most 4096 units are reserved up
    // front and the rest grows as units arrive.
    units.reserve(static_cast<size_t>(std::min(length, 4096)));
    for (int32_t i = 0; i < length; ++i) {
        uint16_t unit = 0;
        stream.Read(unit);
        units.push_back(static_cast<char16_t>(unit));
    }
    // A zero unit inside the data ends the text there.
    size_t end = units.find(u'\0');
    // All length units have been read by now, so the stream stands behind the field even when the
    // text is cut: A B 0 C D with length 5 gives AB. If a read fails, text is not changed.
    text.Assign(units.data(), static_cast<int32_t>(end == std::u16string::npos ? units.size() : end));
    return stream;
}

CDataOutputStream& AppendCharsToWriter(CDataOutputStream& stream, const CString& text)
{
    // Neither a length nor a terminator is written; a reader must learn the count some other way.
    WriteUnits(stream, text.GetText(), text.GetLength());
    return stream;
}

void WriteUnits(CDataOutputStream& stream, const char16_t* units, int32_t count)
{
    CheckStreamCount(count);
    uint8_t block[1024];
    // The block holds 512 units of two bytes, so 1200 units go out as 512, 512 and 176.
    constexpr int32_t kBlockUnits = sizeof(block) / 2;
    for (int32_t done = 0; done < count;) {
        int32_t n = std::min(count - done, kBlockUnits);
        for (int32_t i = 0; i < n; ++i)
            ToLittleEndian(static_cast<uint16_t>(units[done + i]), block + 2 * i);
        stream.WriteExact(block, 2 * n);
        done += n;
    }
}
