// Byte blocks with a capacity and a used size.
//
// CHeapByteBuffer owns a block and grows it in whole blocks of 65535 bytes
// (or to the exact size asked, below 65535, when told to). CFixedByteBuffer
// wraps memory that its user owns and never grows it. Blocks that a heap
// buffer takes with Attach or hands out with Detach come from std::malloc and
// go back with std::free.
#pragma once

#include <cstdint>

class CByteBuffer {
public:
    CByteBuffer() = default;
    CByteBuffer(const CByteBuffer&) = delete;
    CByteBuffer& operator=(const CByteBuffer&) = delete;
    virtual ~CByteBuffer() = default;

    virtual int32_t GetCapacity() { return m_Capacity; }
    virtual uint8_t* GetData() { return m_Data; }
    // Hands the block to the caller and leaves the buffer empty.
    virtual uint8_t* Detach();
    // Raises CIOException for a size below 0 or beyond the capacity.
    virtual void SetSize(int32_t size);
    virtual int32_t GetSize() { return m_Size; }
    // Makes room for at least n bytes; keeps the first size bytes of the old
    // block but leaves the used size at 0 (the caller sets it again).
    virtual void Reserve(int32_t n) = 0;
    // Takes a block of the given capacity with size 0: a heap buffer takes it
    // over (it must come from std::malloc), a fixed buffer uses it in place.
    virtual void Attach(uint8_t* data, int32_t capacity) = 0;

protected:
    uint8_t* m_Data = nullptr;
    int32_t m_Capacity = 0;
    int32_t m_Size = 0;
};

class CHeapByteBuffer : public CByteBuffer {
public:
    static constexpr int32_t kBlockSize = 65535;

    CHeapByteBuffer() = default;
    ~CHeapByteBuffer() override;

    // Raises CIOException when the memory cannot be had; the buffer is then unchanged.
    void Reserve(int32_t n) override;
    void Attach(uint8_t* data, int32_t capacity) override;
    // When true, Reserve below one block allocates exactly what is asked.
    virtual void SetExactSize(bool exact) { m_Exact = exact; }

private:
    bool m_Exact = false;
};

class CFixedByteBuffer : public CByteBuffer {
public:
    // Always raises CIOException: the memory is not ours to grow.
    void Reserve(int32_t n) override;
    void Attach(uint8_t* data, int32_t capacity) override;
    void SetBuffer(uint8_t* data, int32_t capacity) { Attach(data, capacity); }
};

// A replaceable reference to a buffer that forwards every operation to it, so
// that a buffer's own overrides apply. It raises CIOException while it has no target.
class CByteBufferRef {
public:
    CByteBufferRef() = default;
    explicit CByteBufferRef(CByteBuffer* target) : m_Target(target) {}
    virtual ~CByteBufferRef() = default;

    virtual void SetTarget(CByteBuffer* target) { m_Target = target; }
    virtual int32_t GetCapacity() { return Target().GetCapacity(); }
    virtual uint8_t* GetData() { return Target().GetData(); }
    virtual uint8_t* Detach() { return Target().Detach(); }
    virtual void SetSize(int32_t size) { Target().SetSize(size); }
    virtual int32_t GetSize() { return Target().GetSize(); }
    virtual void Reserve(int32_t n) { Target().Reserve(n); }
    virtual void Attach(uint8_t* data, int32_t capacity) { Target().Attach(data, capacity); }

private:
    CByteBuffer& Target();

    CByteBuffer* m_Target = nullptr;
};
