// A component's hold on its shared media buffer: a handle on the shared block,
// so that components sharing one block see the same buffer, and a swap of the
// buffers of two blocks reaches every component that holds either.
#pragma once

#include "components/asset/ComponentErrors.h"
#include "foundation/values/ZVSharedPtr.h"

template <class Buffer>
class CSharedBufferRef {
public:
    // A fresh buffer in a block of its own.
    CSharedBufferRef() : m_Block(new Buffer()) {}
    explicit CSharedBufferRef(Buffer* buffer) : m_Block(buffer) {}

    Buffer* Get() const { return m_Block.Get(); }
    // The buffer, or the components' failure when the block is empty.
    Buffer& GetChecked() const
    {
        Buffer* buffer = m_Block.Get();
        ZV_CHECK(buffer, kErrorComponent, "component without its buffer");
        return *buffer;
    }
    const ZVSharedPtr<Buffer>& GetHandle() const { return m_Block; }

    // Shares the other's block; the old block is let go.
    void ShareFrom(const CSharedBufferRef& other) { m_Block = other.m_Block; }
    bool SharesWith(const CSharedBufferRef& other) const { return m_Block.SharesWith(other.m_Block); }
    // Exchanges the buffers held by the two blocks; nothing for one block.
    // Both blocks must hold a buffer (else the generic failure).
    void SwapWith(CSharedBufferRef& other)
    {
        ZV_CHECK(m_Block.Get(), kErrorGeneric, "no buffer to swap");
        ZV_CHECK(other.m_Block.Get(), kErrorGeneric, "no other buffer to swap");
        if (!SharesWith(other))
            m_Block.SwapContents(other.m_Block);
    }

private:
    ZVSharedPtr<Buffer> m_Block;
};
