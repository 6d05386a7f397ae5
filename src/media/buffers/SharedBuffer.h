// The base of every block of media data that several components share (model
// meshes, behaviours, animation keys, images, text images, sound, music,
// video frames). A buffer has a kind, its library, a 128-bit unique id made
// at construction and a 128-bit content id: the MD5 digest of the bytes that
// define its content, so two buffers with equal content ids hold the same
// bytes (an all-zero content id means none is set).
//
// Buffers are shared through ZVSharedPtr handles; the library's map holds one
// while the buffer is cached. Ids and pointers are set on the thread that
// builds or caches the buffer; the base has no lock.
#pragma once

#include <cstdint>

#include "foundation/objects/TrackedObjectBase.h"
#include "foundation/values/GUID.h"
#include "media/buffers/BufferEventHost.h"

class CLibrary;

// The kind bits, one per buffer class.
enum ESharedBufferKind : int32_t {
    kBufferKindModel = 1,
    kBufferKindBehavior = 2,
    kBufferKindAnimationKeys = 4,
    kBufferKindTextImage = 8,
    kBufferKindImage = 16,
    kBufferKindSound = 32,
    kBufferKindVideo = 64,
    kBufferKindMusic = 128,
};

// The content id of count bytes: their MD5 digest, digest byte i as byte i of
// the id's stored form.
void ComputeMD5ContentID(const uint8_t* bytes, uint32_t count, CGUID& id);

class CSharedBuffer : public CTrackedObjectBase {
public:
    // Announces the release when the subclass did not (see AnnounceRelease).
    virtual ~CSharedBuffer();
    CSharedBuffer(const CSharedBuffer&) = delete;
    CSharedBuffer& operator=(const CSharedBuffer&) = delete;

    // A null library raises the components' failure (0x800455F0).
    virtual void SetLibrary(CLibrary* library);
    virtual int32_t GetKind() { return m_Kind; }
    virtual const CGUID* GetUniqueID() { return &m_UniqueID; }
    virtual void SetUniqueID(const CGUID& id) { m_UniqueID = id; }
    virtual const CGUID* GetContentID() { return &m_ContentID; }
    virtual void SetContentID(const CGUID& id) { m_ContentID = id; }
    // The host must outlive the buffer, or be taken away (null) first.
    virtual void SetEventHost(IBufferEventHost* host) { m_EventHost = host; }
    // A change of content; the base announces nothing.
    virtual void NotifyChanged() {}
    // Records the unique id of a buffer that owns this one; the base keeps none.
    virtual void SetOwnerID(const CGUID& /*id*/) {}
    // The owner's id; the base answers its own unique id.
    virtual const CGUID* GetOwnerID() { return &m_UniqueID; }
    // Computed once: an id already set stays. A buffer without bytes (or with
    // none) keeps the zero id.
    virtual void ComputeContentID();
    // The bytes that define the content and their count; the base has none.
    virtual const uint8_t* GetData(int32_t& count)
    {
        count = 0;
        return nullptr;
    }
    // Frees whatever GetData had to build; the base built nothing.
    virtual void ReleaseData() {}

    CLibrary* GetLibrary() const { return m_Library; }
    IBufferEventHost* GetEventHost() const { return m_EventHost; }

protected:
    // typeName and size are the concrete buffer's, for the memory report.
    CSharedBuffer(int32_t kind, const char* typeName, int32_t size);

    // Tells the host's dispatcher that this buffer is going, with its kind and
    // unique id, once. Concrete buffers call it first in their destructors,
    // before they free their data; without a host nothing is told.
    void AnnounceRelease();

private:
    int32_t m_Kind;
    CLibrary* m_Library = nullptr;
    IBufferEventHost* m_EventHost = nullptr;
    CGUID m_UniqueID;
    CGUID m_ContentID;
    bool m_ReleaseAnnounced = false;
};
