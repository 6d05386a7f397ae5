// Small streams for tests: caller bytes read in place, a source that delivers
// one byte per call (as network streams may), and a target that writes short.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "foundation/bytes/BufferStream.h"

// Reads a vector of bytes in place through a fixed buffer.
struct CBytesSource {
    explicit CBytesSource(std::vector<uint8_t> data) : bytes(std::move(data))
    {
        stream.SetData(bytes.data(), static_cast<int32_t>(bytes.size()));
    }
    std::vector<uint8_t> bytes;
    CFixedByteBuffer buffer;
    CByteBufferInputStream stream{&buffer};
};

class CTrickleInputStream : public CInputStream {
public:
    explicit CTrickleInputStream(CInputStream* source) : m_Source(source) {}
    int32_t Read(void* buffer, int32_t count) override { return m_Source->Read(buffer, std::min(count, 1)); }
    void Close() override {}
    bool IsOpen() override { return true; }
    CString GetContentType() override { return CString(); }
    CString GetPath() override { return CString(); }

private:
    CInputStream* m_Source;
};

class CShortWriteOutputStream : public COutputStream {
public:
    int32_t Write(const void*, int32_t count) override { return count > 0 ? count - 1 : 0; }
    void Flush() override {}
    void Close() override {}
    bool IsOpen() override { return true; }
};
