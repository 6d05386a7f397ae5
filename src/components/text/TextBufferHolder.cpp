/*
 * Forwards the id calls to the image buffer behind the handle, where holders sharing that buffer
 * see the same ids; with an empty handle the getters return a null id and the setters do nothing.
 */
#include "components/text/TextBufferHolder.h"

CTextBufferHolder::CTextBufferHolder() : m_ImageBuffer(new CTextImageBuffer()) {}

CGUID CTextBufferHolder::GetBufferUniqueId() const
{
    CImageBuffer* buffer = m_ImageBuffer.Get();
    return buffer ? *buffer->GetUniqueID() : CGUID();
}

void CTextBufferHolder::SetBufferUniqueId(const CGUID& id)
{
    if (CImageBuffer* buffer = m_ImageBuffer.Get())
        buffer->SetUniqueID(id);
}

CGUID CTextBufferHolder::GetBufferContentId() const
{
    CImageBuffer* buffer = m_ImageBuffer.Get();
    return buffer ? *buffer->GetContentID() : CGUID();
}

void CTextBufferHolder::SetBufferContentId(const CGUID& id)
{
    if (CImageBuffer* buffer = m_ImageBuffer.Get())
        buffer->SetContentID(id);
}

void CTextBufferHolder::MakeUnique()
{
    CImageBuffer* current = m_ImageBuffer.Get();
    // The copy is complete before the handle is assigned, so the old buffer is still held while it
    // is read.
    m_ImageBuffer = ZVSharedPtr<CImageBuffer>(current ? new CTextImageBuffer(*current) : new CTextImageBuffer());
}
