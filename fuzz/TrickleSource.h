// A source that hands out at most a few bytes per read, so that fuzz targets
// can check that a reader gives the same result however its input arrives.
#pragma once

#include <cstdint>

#include "foundation/bytes/Stream.h"
#include "foundation/text/CString.h"

class CTrickleSource : public CInputStream {
public:
    CTrickleSource(CInputStream* source, int32_t chunk) : m_Source(source), m_Chunk(chunk) {}
    int32_t Read(void* buffer, int32_t count) override
    {
        return m_Source->Read(buffer, count < m_Chunk ? count : m_Chunk);
    }
    void Close() override {}
    bool IsOpen() override { return true; }
    CString GetContentType() override { return CString(); }
    CString GetPath() override { return CString(); }

private:
    CInputStream* m_Source;
    int32_t m_Chunk;
};
