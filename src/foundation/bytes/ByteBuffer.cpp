/*
 * Keeps block, capacity and used size in step while a block is grown, replaced or handed out. A
 * heap buffer frees the block it gives up, except in Detach, where the caller takes it over; a
 * fixed buffer frees nothing. Replacing the block resets the used size to 0, so whoever keeps the
 * contents sets it again.
 */
#include "foundation/bytes/ByteBuffer.h"

#include <cstdlib>
#include <cstring>
#include <limits>

#include "foundation/errors/IOException.h"

uint8_t* CByteBuffer::Detach()
{
    uint8_t* data = m_Data;
    m_Data = nullptr;
    m_Capacity = 0;
    m_Size = 0;
    return data;
}

void CByteBuffer::SetSize(int32_t size)
{
    ThrowIOExceptionIf(size < 0 || size > m_Capacity);
    m_Size = size;
}

// ---------------------------------------------------------------------------

CHeapByteBuffer::~CHeapByteBuffer()
{
    std::free(m_Data);
}

void CHeapByteBuffer::Reserve(int32_t n)
{
    if (n <= m_Capacity)
        return;
    // Whole blocks; a request that already is a whole number of blocks (above
    // one) still gets one more, which callers that grow by half again expect.
    int64_t capacity;
    // Without exact sizing, 100 and 65535 both give 65535, 65536 gives 131070, and 131070 gives
    // 196605.
    if (n < kBlockSize)
        capacity = m_Exact ? n : kBlockSize;
    else if (n == kBlockSize)
        capacity = kBlockSize;
    else
        capacity = int64_t{n} + kBlockSize - n % kBlockSize;
    ThrowIOExceptionIf(capacity > std::numeric_limits<int32_t>::max());

    // The old block is released only once the new one holds its bytes, so a failed allocation
    // loses nothing.
    auto* block = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(capacity)));
    ThrowIOExceptionIf(block == nullptr);
    if (m_Data && m_Size > 0)
        std::memcpy(block, m_Data, static_cast<size_t>(m_Size));
    std::free(m_Data);
    m_Data = block;
    m_Capacity = static_cast<int32_t>(capacity);
    m_Size = 0;
}

void CHeapByteBuffer::Attach(uint8_t* data, int32_t capacity)
{
    ThrowIOExceptionIf(capacity < 0 || (data == nullptr && capacity > 0));
    // Attaching the block already held must not free it, as it stays in use.
    if (data != m_Data)
        std::free(m_Data);
    m_Data = data;
    m_Capacity = capacity;
    m_Size = 0;
}

// ---------------------------------------------------------------------------

void CFixedByteBuffer::Reserve(int32_t)
{
    ThrowIOException();
}

void CFixedByteBuffer::Attach(uint8_t* data, int32_t capacity)
{
    ThrowIOExceptionIf(capacity < 0 || (data == nullptr && capacity > 0));
    m_Data = data;
    m_Capacity = capacity;
    m_Size = 0;
}

// ---------------------------------------------------------------------------

CByteBuffer& CByteBufferRef::Target()
{
    ThrowIOExceptionIf(m_Target == nullptr);
    return *m_Target;
}
