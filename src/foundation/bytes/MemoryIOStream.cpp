/*
 * Wraps the block operations of CHeapByteBuffer so that the two stream sides follow each change. A
 * new override that replaces the block must end in ResyncSides too.
 */
#include "foundation/bytes/MemoryIOStream.h"

CMemoryIOStream::CMemoryIOStream(int32_t reserve) : m_Input(this), m_Output(this)
{
    CHeapByteBuffer::Reserve(reserve);
    ResyncSides();
}

void CMemoryIOStream::ResyncSides()
{
    m_Output.Resync();
    m_Input.Resync(GetSize());
}

uint8_t* CMemoryIOStream::Detach()
{
    // Taken before the resync, which then sees the store without this block.
    uint8_t* data = CHeapByteBuffer::Detach();
    ResyncSides();
    return data;
}

void CMemoryIOStream::SetSize(int32_t size)
{
    // When this raises, the input side is left as it was.
    CHeapByteBuffer::SetSize(size);  // raises beyond the capacity
    m_Input.Resync(size);
}

void CMemoryIOStream::Reserve(int32_t n)
{
    CHeapByteBuffer::Reserve(n);
    ResyncSides();
}

void CMemoryIOStream::Attach(uint8_t* data, int32_t capacity)
{
    CHeapByteBuffer::Attach(data, capacity);
    ResyncSides();
}

void CMemoryIOStream::GetDataAndSize(uint8_t*& data, int32_t& size)
{
    data = GetData();
    size = GetSize();
}
