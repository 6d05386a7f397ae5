/*
 * Copies bytes between callers and a memory block through a cached pointer and size, so the base
 * classes work without knowing the buffer object. The byte-buffer classes keep that cache right:
 * after each step that replaces or moves the block, Resync fetches the pointer again. A write that
 * finds no room calls Reserve, then copies, then passes the new used size to the buffer.
 */
#include "foundation/bytes/BufferStream.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// Moves a position by a signed offset, stopping at 0 and at the limit.
int32_t MoveClamped(int32_t position, int32_t offset, int32_t limit)
{
    // The sum is taken in 64 bits so that it cannot overflow. Position 10 with offset -20 gives 0;
    // with offset 20 and limit 15 it gives 15.
    int64_t moved = int64_t{position} + offset;
    if (offset < 0)
        return static_cast<int32_t>(std::max<int64_t>(moved, 0));
    return static_cast<int32_t>(std::min<int64_t>(moved, limit));
}

}  // namespace

int32_t CBufferInputStream::Seek(int32_t origin, int32_t offset)
{
    ThrowIOExceptionIf(!IsSeekOrigin(origin));
    int32_t base = origin == kSeekBegin ? 0 : origin == kSeekCurrent ? m_Position : m_Size;
    m_Position = MoveClamped(base, offset, m_Size);
    return 0;
}

int32_t CBufferInputStream::Read(void* buffer, int32_t count)
{
    int32_t read = 0;
    ReadCore(buffer, count, read);
    return read;
}

void CBufferInputStream::ReadCore(void* buffer, int32_t count, int32_t& read)
{
    CheckStreamCount(count);
    // Resync keeps the position while the size may shrink. Without this check n would be negative
    // and the position would move backwards.
    ThrowIOExceptionIf(m_Position > m_Size);
    int32_t n = std::min(count, m_Size - m_Position);
    if (n > 0)
        std::memcpy(buffer, m_Data + m_Position, static_cast<size_t>(n));
    m_Position += n;
    read = n;
}

// ---------------------------------------------------------------------------

int32_t CBufferOutputStream::Write(const void* buffer, int32_t count)
{
    int32_t written = 0;
    WriteCore(buffer, count, written);
    return count;
}

void CBufferOutputStream::WriteCore(const void* buffer, int32_t count, int32_t& written)
{
    CheckStreamCount(count);
    int64_t needed = int64_t{m_Size} + count;
    if (needed > m_Capacity) {
        constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
        ThrowIOExceptionIf(needed > kMax);
        int64_t grown = needed * 3 / 2;  // half again, so appending stays linear
        // With 60 bytes written in a full block, 50 more need 110 and ask for 165. Where half
        // again would pass the int32_t range, exactly the needed size is asked for.
        Reserve(static_cast<int32_t>(grown > kMax ? needed : grown));
        // Reserve belongs to the completing class, so the capacity is checked again before the
        // copy relies on it.
        ThrowIOExceptionIf(needed > m_Capacity);
    }
    if (count > 0)
        std::memcpy(m_Data + m_Size, buffer, static_cast<size_t>(count));
    m_Size += count;
    written = count;
}

void CBufferOutputStream::GetBuffer(uint8_t*& data, int32_t& size)
{
    data = m_Data;
    size = m_Size;
}

int32_t CBufferOutputStream::Seek(int32_t origin, int32_t offset)
{
    ThrowIOExceptionIf(!IsSeekOrigin(origin));
    // The written size doubles as the position: moving back from 10 to 4 makes Tell return 4 and
    // the next write start at byte 4.
    int32_t base = origin == kSeekBegin ? 0 : origin == kSeekCurrent ? m_Size : m_Capacity;
    m_Size = MoveClamped(base, offset, m_Capacity);
    return 0;
}

// ---------------------------------------------------------------------------

void CByteBufferInputStream::SetData(uint8_t* data, int32_t size)
{
    m_Buffer.Attach(data, size);
    m_Position = 0;
    Resync(size);
}

void CByteBufferInputStream::Detach(uint8_t*& data, int32_t& size)
{
    size = m_Size;
    data = m_Buffer.Detach();
    // The buffer's capacity is 0 after its Detach, so 0 is the one size that Resync accepts here.
    Resync(0);
}

void CByteBufferInputStream::Resync(int32_t size)
{
    // Never more readable bytes than the block holds.
    ThrowIOExceptionIf(size < 0 || size > m_Buffer.GetCapacity());
    m_Data = m_Buffer.GetData();
    m_Size = size;
}

// ---------------------------------------------------------------------------

void CByteBufferOutputStream::WriteCore(const void* buffer, int32_t count, int32_t& written)
{
    CBufferOutputStream::WriteCore(buffer, count, written);
    // When the base write had to grow a heap buffer, that buffer's used size was reset to 0, so it
    // must be set after the write, not before.
    m_Buffer.SetSize(m_Size);
}

void CByteBufferOutputStream::SetData(uint8_t* data, int32_t capacity)
{
    m_Buffer.Attach(data, capacity);
    m_Size = 0;
    Resync();
}

void CByteBufferOutputStream::Detach(uint8_t*& data, int32_t& size)
{
    // Taken before the reset below, since the detached buffer no longer knows its used size.
    size = m_Size;
    data = m_Buffer.Detach();
    m_Size = 0;
    Resync();
}

void CByteBufferOutputStream::Reserve(int32_t n)
{
    m_Buffer.SetSize(m_Size);  // the buffer keeps only its used bytes when it moves
    m_Buffer.Reserve(n);
    // Growing may have moved the block; the old m_Data would point to freed memory.
    Resync();
}

void CByteBufferOutputStream::Resync()
{
    m_Data = m_Buffer.GetData();
    m_Capacity = m_Buffer.GetCapacity();
}
