/*
 * Holds sound bytes in a reference-counted block that buffers and input streams share. SetData
 * puts a fresh copy in a new block, CopyFrom shares the other buffer's block, and each stream
 * keeps its own handle, so replacing the bytes leaves running streams on the old ones.
 */
#include "media/buffers/SoundBuffer.h"

#include <cstring>

#include "foundation/bytes/BufferStream.h"

namespace {

// Reads a block in place and holds it while it reads.
class CSharedBlockInputStream : public CByteBufferInputStream {
public:
    // The base gets only the address of m_Window, which is not constructed yet at that point;
    // SetData has to wait for the body, when both members exist.
    CSharedBlockInputStream(const CSharedDataBuffer& block, int32_t size)
        : CByteBufferInputStream(&m_Window), m_Block(block)
    {
        SetData(m_Block.GetChecked()->GetBytes(), size);
    }

private:
    CSharedDataBuffer m_Block;
    CFixedByteBuffer m_Window;
};

}  // namespace

CSoundBuffer::CSoundBuffer() : CSharedBuffer(kBufferKindSound, "SoundBuffer", sizeof(CSoundBuffer)) {}

// Delegating runs the base constructor, so the copy has a unique id of its own although it shares
// the block.
CSoundBuffer::CSoundBuffer(const CSoundBuffer& other) : CSoundBuffer()
{
    CopyFrom(other);
}

CSoundBuffer::~CSoundBuffer()
{
    AnnounceRelease();
    m_TrackedObject.Release();
}

const uint8_t* CSoundBuffer::GetData(int32_t& count)
{
    count = m_Size;
    return m_Block ? m_Block->GetBytes() : nullptr;
}

void CSoundBuffer::Assign(const CSoundBuffer& other)
{
    if (&other != this)
        CopyFrom(other);
}

int32_t CSoundBuffer::CreateInputStream(std::unique_ptr<CInputStream>& stream)
{
    if (m_Size < 1 || !m_Block) {
        stream.reset();
        return m_Size;
    }
    stream = std::make_unique<CSharedBlockInputStream>(m_Block, m_Size);
    return m_Size;
}

void CSoundBuffer::SetData(const uint8_t* bytes, int32_t size)
{
    if (!bytes || size <= 0) {
        m_Block.Reset();
        m_Size = 0;
        return;
    }
    // Copied before the block is replaced, so bytes may point into this buffer's current block.
    auto copy = std::make_unique<uint8_t[]>(static_cast<size_t>(size));
    std::memcpy(copy.get(), bytes, static_cast<size_t>(size));
    // Streams reading the old block keep it until they close.
    m_Block.Set(std::move(copy), nullptr, static_cast<uint32_t>(size));
    m_Size = size;
}

void CSoundBuffer::GetBytes(const uint8_t*& bytes, int32_t& size)
{
    bytes = m_Block ? m_Block->GetBytes() : nullptr;
    size = m_Size;
}

void CSoundBuffer::CopyFrom(const CSoundBuffer& other)
{
    // Blocks never change once made, so the two buffers may share one.
    m_Block = other.m_Block;
    m_Size = other.m_Size;
}
