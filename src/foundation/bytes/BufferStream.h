// Streams over a byte block in memory.
//
// CBufferInputStream reads a block as a CInputStream and CBufferOutputStream
// appends to one, growing it by half again when it is full; both leave the
// block to a completing class. CByteBufferInputStream and
// CByteBufferOutputStream complete them over any CByteBuffer: pair them with a
// CHeapByteBuffer to own a growing block, or with a CFixedByteBuffer to read
// or fill caller memory in place.
#pragma once

#include "foundation/bytes/ByteBuffer.h"
#include "foundation/bytes/Stream.h"

class CBufferInputStream : public CInputStream {
public:
    // Origin 1 starts at 0, 2 at the position, 3 at the size; the offset then
    // moves the position, stopping at 0 and at the size. Returns 0.
    int32_t Seek(int32_t origin, int32_t offset) override;
    int32_t Tell() override { return m_Position; }
    int32_t Read(void* buffer, int32_t count) override;
    void Close() override {}
    bool IsOpen() override { return true; }
    CString GetContentType() override { return CString(); }
    CString GetPath() override { return CString(); }

    // Copies up to count bytes from the position; read is 0 at the end. Raises
    // CIOException when the position lies beyond the size.
    virtual void ReadCore(void* buffer, int32_t count, int32_t& read);
    virtual int32_t GetSize() { return m_Size; }
    virtual void SetData(uint8_t* data, int32_t size) = 0;
    virtual void Detach(uint8_t*& data, int32_t& size) = 0;

protected:
    uint8_t* m_Data = nullptr;
    int32_t m_Size = 0;
    int32_t m_Position = 0;
};

class CBufferOutputStream : public CSeekableOutputStream {
public:
    // Writes every byte (growing the block first when needed) and returns count.
    int32_t Write(const void* buffer, int32_t count) override;
    void Flush() override {}
    void Close() override {}
    // True when the block is exactly full.
    bool IsOpen() override { return m_Size == m_Capacity; }

    // The write position is the written size. Origin 1 starts at 0, 2 at the
    // position, 3 at the capacity; the offset then moves it, stopping at 0 and
    // at the capacity. Returns 0.
    int32_t Seek(int32_t origin, int32_t offset) override;
    int32_t Tell() override { return m_Size; }

    virtual void WriteCore(const void* buffer, int32_t count, int32_t& written);
    virtual void SetData(uint8_t* data, int32_t capacity) = 0;
    virtual void GetBuffer(uint8_t*& data, int32_t& size);
    virtual void Detach(uint8_t*& data, int32_t& size) = 0;
    virtual void Reserve(int32_t n) = 0;

protected:
    uint8_t* m_Data = nullptr;
    int32_t m_Capacity = 0;
    int32_t m_Size = 0;
};

class CByteBufferInputStream : public CBufferInputStream {
public:
    explicit CByteBufferInputStream(CByteBuffer* buffer) : m_Buffer(buffer) {}

    // Gives the block to the buffer and reads it from 0 as size bytes.
    void SetData(uint8_t* data, int32_t size) override;
    // Hands out the buffer's block and this stream's size; nothing is left to read.
    void Detach(uint8_t*& data, int32_t& size) override;
    // Takes the buffer's block again, with size readable bytes; the position stays.
    virtual void Resync(int32_t size);

protected:
    CByteBufferRef m_Buffer;
};

class CByteBufferOutputStream : public CBufferOutputStream {
public:
    explicit CByteBufferOutputStream(CByteBuffer* buffer) : m_Buffer(buffer) {}

    // Every write also sets the buffer's used size, so written bytes are at
    // once visible to whatever reads the buffer.
    void WriteCore(const void* buffer, int32_t count, int32_t& written) override;
    void SetData(uint8_t* data, int32_t capacity) override;
    void Detach(uint8_t*& data, int32_t& size) override;
    // Grows the buffer, keeping the bytes written so far.
    void Reserve(int32_t n) override;
    // Takes the buffer's block and capacity again; the written size stays.
    virtual void Resync();

protected:
    CByteBufferRef m_Buffer;
};
