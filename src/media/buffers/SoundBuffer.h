// The complete bytes of a sound file, shared by the sound components that
// play them. Each playing instance reads the bytes in place through its own
// input stream, and that stream keeps the bytes it reads alive: replacing or
// copying the buffer's bytes never frees bytes that a playing instance reads.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/bytes/SharedDataBuffer.h"
#include "foundation/bytes/Stream.h"
#include "media/buffers/SharedBuffer.h"

class CSoundBuffer : public CSharedBuffer {
public:
    CSoundBuffer();
    // A copy of the other's bytes.
    explicit CSoundBuffer(const CSoundBuffer& other);
    ~CSoundBuffer() override;
    CSoundBuffer& operator=(const CSoundBuffer&) = delete;

    // The content id is the digest of the sound bytes.
    const uint8_t* GetData(int32_t& count) override;

    // CopyFrom, unless it is this buffer.
    virtual void Assign(const CSoundBuffer& other);
    // A new stream over the bytes, read in place, or none for an empty
    // buffer; answers the size (non-zero when there is a stream).
    virtual int32_t CreateInputStream(std::unique_ptr<CInputStream>& stream);
    // Copies size bytes in; a null or empty range leaves the buffer empty.
    virtual void SetData(const uint8_t* bytes, int32_t size);
    // The bytes stay valid until the buffer's bytes are next replaced.
    virtual void GetBytes(const uint8_t*& bytes, int32_t& size);
    virtual void CopyFrom(const CSoundBuffer& other);

    int32_t GetSize() const { return m_Size; }

private:
    // Immutable once made: a change makes a new block.
    CSharedDataBuffer m_Block;
    int32_t m_Size = 0;
};
