// Holds a text's image buffer handle; the ids are the buffer's. Texts made by
// copying share one buffer until MakeUnique gives a text a copy of its own.
#pragma once

#include "foundation/values/GUID.h"
#include "foundation/values/ZVSharedPtr.h"
#include "media/buffers/ImageBuffer.h"

class CTextBufferHolder {
public:
    // A new, empty text image buffer.
    CTextBufferHolder();
    CTextBufferHolder(const CTextBufferHolder&) = delete;
    CTextBufferHolder& operator=(const CTextBufferHolder&) = delete;
    virtual ~CTextBufferHolder() = default;

    // The null id while the handle is empty.
    virtual CGUID GetBufferUniqueId() const;
    virtual void SetBufferUniqueId(const CGUID& id);
    virtual CGUID GetBufferContentId() const;
    virtual void SetBufferContentId(const CGUID& id);

    // The handle now owns a copy of the current buffer (an empty text image
    // buffer when there is none); other holders keep the old one.
    void MakeUnique();
    // Null without one.
    CImageBuffer* GetImageBuffer() const { return m_ImageBuffer.Get(); }

protected:
    ZVSharedPtr<CImageBuffer> m_ImageBuffer;
};
