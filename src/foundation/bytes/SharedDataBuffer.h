// The data-buffer value: a shared handle to a block of owned bytes with an
// owning object beside them. Copies of the handle share the block; setting a
// handle gives it a new block and leaves the other sharers on the old one.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/values/ZVSharedPtr.h"

// Base of the object a data block keeps alive with its bytes.
class CDataBufferObject {
public:
    virtual ~CDataBufferObject() = default;
};

class CSharedDataBlock {
public:
    CSharedDataBlock(std::unique_ptr<uint8_t[]> bytes, std::unique_ptr<CDataBufferObject> object, uint32_t size)
        : m_Bytes(std::move(bytes)), m_Object(std::move(object)), m_Size(size)
    {
    }
    // The bytes go first, then the object.
    ~CSharedDataBlock()
    {
        m_Bytes.reset();
        m_Object.reset();
    }
    CSharedDataBlock(const CSharedDataBlock&) = delete;
    CSharedDataBlock& operator=(const CSharedDataBlock&) = delete;

    uint8_t* GetBytes() const { return m_Bytes.get(); }
    CDataBufferObject* GetObject() const { return m_Object.get(); }
    uint32_t GetSize() const { return m_Size; }

private:
    std::unique_ptr<uint8_t[]> m_Bytes;
    std::unique_ptr<CDataBufferObject> m_Object;
    uint32_t m_Size;
};

class CSharedDataBuffer : public ZVSharedPtr<CSharedDataBlock> {
public:
    CSharedDataBuffer() = default;

    // Takes the bytes, the object and the size into a new block of its own.
    void Set(std::unique_ptr<uint8_t[]> bytes, std::unique_ptr<CDataBufferObject> object, uint32_t size)
    {
        Reset(new CSharedDataBlock(std::move(bytes), std::move(object), size));
    }
    // Raises the generic failure when the handle holds no block.
    void Get(uint8_t*& bytes, CDataBufferObject*& object, uint32_t& size) const
    {
        const CSharedDataBlock& block = *GetChecked();
        bytes = block.GetBytes();
        object = block.GetObject();
        size = block.GetSize();
    }
};
