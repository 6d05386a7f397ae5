// A growable in-memory byte store with an output side that appends to it and
// an input side that reads it back, at the same time: every write is readable
// through the input side at once, without seeking.
//
// The sides are members: they live as long as the store, and users never free
// them. Detach hands the block (std::malloc memory) to the caller.
#pragma once

#include "foundation/bytes/BufferStream.h"

class CMemoryIOStream : public CHeapByteBuffer {
public:
    // Every user reserves 1000 bytes, which gives one block of 65535.
    explicit CMemoryIOStream(int32_t reserve = 1000);
    ~CMemoryIOStream() override = default;

    uint8_t* Detach() override;
    void SetSize(int32_t size) override;
    void Reserve(int32_t n) override;
    void Attach(uint8_t* data, int32_t capacity) override;

    virtual void GetDataAndSize(uint8_t*& data, int32_t& size);
    virtual CInputStream* GetInputStream() { return &m_Input; }
    virtual COutputStream* GetOutputStream() { return &m_Output; }
    virtual CBufferInputStream* GetBufferInputStream() { return &m_Input; }
    virtual CBufferOutputStream* GetBufferOutputStream() { return &m_Output; }

private:
    void ResyncSides();

    // Declared in this order so that the output side goes first.
    CByteBufferInputStream m_Input;
    CByteBufferOutputStream m_Output;
};

// The name under which the rest of the system knows the memory stream.
using CMemoryStream = CMemoryIOStream;
