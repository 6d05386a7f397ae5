// One block of a projector file: the player image or the presentation, with
// the path of the file it comes from or goes to. The block owns its bytes.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/bytes/Stream.h"
#include "foundation/text/CString.h"
#include "shell/projector/BackwardReader.h"

class CProjectorBlock {
public:
    CProjectorBlock() = default;
    virtual ~CProjectorBlock() = default;

    const CString& GetPath() const { return m_Path; }
    void SetPath(const CString& path) { m_Path = path; }
    uint32_t GetSize() const { return static_cast<uint32_t>(m_Data.size()); }
    std::vector<uint8_t>& GetData() { return m_Data; }
    const std::vector<uint8_t>& GetData() const { return m_Data; }

    // The whole file at the path; a missing or unreadable file (or one past
    // what a dword can count) leaves the block empty.
    void LoadFile();
    // The size dword before the reader's position, then that many bytes
    // before it; the reader is left at the start of the block. A first
    // block must take every byte left before it: anything else means the
    // sizes after it overlap it (CIOException, before allocating).
    void ReadBackward(CBackwardReader& reader, bool firstBlock = false);
    // The bytes, then their count as a dword.
    void Write(COutputStream& output) const;

private:
    std::vector<uint8_t> m_Data;
    CString m_Path;
};

// A dword, little-endian.
void WriteDword(COutputStream& output, uint32_t value);
// Every byte, in pieces a stream count can hold.
void WriteAll(COutputStream& output, const uint8_t* data, size_t size);
