// The byte stream interfaces that every reader and writer of the system uses.
//
// Positions and counts are 32-bit signed. Seek takes an origin (kSeekBegin,
// kSeekCurrent, kSeekEnd) and a signed offset and returns 0 on success, or -1
// from a stream that does not seek; Tell returns -1 from a stream that does not
// track its position. Read returns the number of bytes read and 0 at the end of
// the data. Failures raise CIOException; a negative count is one of them.
#pragma once

#include <cstdint>

#include "foundation/errors/IOException.h"
#include "foundation/text/CString.h"

constexpr int32_t kSeekBegin = 1;
constexpr int32_t kSeekCurrent = 2;
constexpr int32_t kSeekEnd = 3;

inline bool IsSeekOrigin(int32_t origin)
{
    return origin >= kSeekBegin && origin <= kSeekEnd;
}

// Raises CIOException for a negative byte count.
inline void CheckStreamCount(int32_t count)
{
    ThrowIOExceptionIf(count < 0);
}

class CSeekable {
public:
    virtual ~CSeekable() = 0;
    virtual int32_t Seek(int32_t /*origin*/, int32_t /*offset*/) { return -1; }
    virtual int32_t Tell() { return -1; }
};

inline CSeekable::~CSeekable() = default;

class CInputStream : public CSeekable {
public:
    virtual int32_t Read(void* buffer, int32_t count) = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() = 0;
    // The MIME type of the data; empty when the stream does not know it.
    virtual CString GetContentType() = 0;
    // Where the data comes from (a path or an address); empty when nowhere.
    virtual CString GetPath() = 0;
};

class COutputStream {
public:
    virtual ~COutputStream() = default;
    virtual int32_t Write(const void* buffer, int32_t count) = 0;
    virtual void Flush() = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() = 0;
};

// An output stream that also seeks; a caller holding only the COutputStream
// converts to the CSeekable part (dynamic_cast) to seek and tell.
class CSeekableOutputStream : public COutputStream, public CSeekable {};
