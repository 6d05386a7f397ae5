// Reads a stream from its end towards its start, as the projector's trailer
// and blocks are laid out. Every step is checked against the bytes that remain
// before it is taken, so a count that reaches before the start raises
// CIOException before anything is allocated or read for it.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/bytes/Stream.h"

class CBackwardReader {
public:
    // Measures the stream: its Tell after a seek to the end, else the size of
    // the file its path names. Raises CIOException when the stream does not
    // seek, its length is unknown, or it is longer than a seek can reach.
    explicit CBackwardReader(CInputStream& stream);

    int64_t GetLength() const { return m_Length; }
    // Bytes not yet read, from the start of the stream.
    int64_t GetRemaining() const { return m_Length - m_Consumed; }

    // The dword (little-endian) before the bytes read so far.
    uint32_t ReadDword();
    // The count bytes before those read so far, in file order.
    std::vector<uint8_t> ReadBytes(uint64_t count);

private:
    // Positions the stream at the start of the count bytes before those read.
    void StepBack(uint64_t count);

    CInputStream& m_Stream;
    int64_t m_Length = 0;
    int64_t m_Consumed = 0;
};
