/*
 * Gives shared buffers their identity and tells the event host when one goes. The unique id is
 * made at construction, while the content id is computed on demand from whatever bytes the
 * subclass answers through GetData.
 */
#include "media/buffers/SharedBuffer.h"

#include "foundation/errors/ZVException.h"
#include "foundation/values/MD5.h"
#include "properties/events/EventDispatch.h"

void ComputeMD5ContentID(const uint8_t* bytes, uint32_t count, CGUID& id)
{
    MD5 digest;
    digest.update(bytes, count);
    digest.finalize();
    const MD5::Digest raw = digest.raw_digest();
    id = CGUID::FromBytes(raw.data());
}

CSharedBuffer::CSharedBuffer(int32_t kind, const char* typeName, int32_t size)
    : CTrackedObjectBase(typeName, size), m_Kind(kind)
{
    m_UniqueID.Create();
}

CSharedBuffer::~CSharedBuffer()
{
    AnnounceRelease();
}

void CSharedBuffer::SetLibrary(CLibrary* library)
{
    // 0x800455F0: the components' failure.
    ZV_CHECK(library != nullptr, ModuleErrorCode(22000), "a shared buffer without a library");
    m_Library = library;
}

void CSharedBuffer::ComputeContentID()
{
    if (!m_ContentID.IsNull())
        return;
    int32_t count = 0;
    const uint8_t* bytes = GetData(count);
    if (!bytes)
        return;
    // Bytes with a count of 0 leave the id null, so a later call tries again.
    if (count > 0)
        ComputeMD5ContentID(bytes, static_cast<uint32_t>(count), m_ContentID);
    // Also after an empty answer, so that nothing GetData built is left behind.
    ReleaseData();
}

void CSharedBuffer::AnnounceRelease()
{
    if (m_ReleaseAnnounced)
        return;
    // Set before the host is looked at: a first call without a host also uses up the announcement,
    // and a host set afterwards hears nothing.
    m_ReleaseAnnounced = true;
    if (!m_EventHost)
        return;
    if (CEventDispatch* dispatch = m_EventHost->GetEventDispatch())
        dispatch->NotifyBufferReleased(m_Kind, m_UniqueID);
}
