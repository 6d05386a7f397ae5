// CLibrary: the cache of components that own shared buffers, by buffer id,
// and the content map that finds a buffer of the same bytes.
#include "components/asset/Asset.h"
#include "foundation/errors/Log.h"
#include "media/buffers/SharedBuffer.h"
#include "playback/library/Library.h"

namespace {

// The digest by which equal content is found; null when there is none. A
// behaviour's text is never merged with another's, so it has none here.
CGUID ContentIdOf(CSharedBuffer& buffer)
{
    if (buffer.GetKind() == kBufferKindBehavior)
        return CGUID();
    buffer.ComputeContentID();
    return *buffer.GetContentID();
}

}  // namespace

bool CLibrary::CacheBuffer(const ZVSharedPtr<CAsset>& component, const CGUID& bufferId, bool deduplicate)
{
    ZV_CHECK(component, kErrorLibraryNullArgument, "no component to cache");
    CSharedBuffer* buffer = component->GetSharedBuffer();
    // InsertIfAbsent overwrites this with the first holder's id when the content is known already;
    // otherwise it stays the caller's id.
    CGUID cachedId = bufferId;
    CGUID enteredContent;
    bool duplicate = false;
    if (buffer && deduplicate) {
        const CGUID contentId = ContentIdOf(*buffer);
        if (!contentId.IsNull()) {
            // Say content C was entered for buffer id 1 and now arrives under id 2. Nothing is
            // entered, cachedId becomes 1, and the component takes over the buffer cached under 1.
            // It is still cached under 2, so both ids resolve while the bytes are kept once.
            if (m_ContentMap.InsertIfAbsent(contentId, bufferId, cachedId))
                enteredContent = contentId;
            else
                duplicate = true;
        }
    } else if (buffer) {
        // Clears the digest and adds nothing to the content map, so this call does not make the
        // buffer findable by its content.
        buffer->SetContentID(CGUID());
    }
    if (duplicate) {
        auto cached = m_SharedBuffers.find(cachedId);
        // Sharing needs another component to share from: the content may name an id that is not
        // cached, or this very component.
        if (cached != m_SharedBuffers.end() && cached->second.Get() != component.Get()) {
            CAsset* holder = cached->second.Get();
            if (CSharedBuffer* shared = holder->GetSharedBuffer())
                component->ShareBufferFrom(holder, *shared->GetContentID());
        }
    }
    if (!m_SharedBuffers.count(bufferId)) {
        m_SharedBuffers.emplace(bufferId, component);
        m_TrackedObject.AddChild(&component->GetTrackedObject());
        // Fetched again, because sharing may have replaced the buffer read at the top.
        if (CSharedBuffer* held = component->GetSharedBuffer())
            held->SetEventHost(this);
        return true;
    }
    // The content entered above would name the other component's buffer.
    if (!enteredContent.IsNull())
        m_ContentMap.Erase(enteredContent);
    ZV_LOG(LOG_LIBRARY, u"LIBRARY: CacheBuffer: A buffer with the specified ID already exists.");
    return false;
}

void CLibrary::DropCached(BufferMap::iterator entry)
{
    // Moved to a local first, so the component survives the erase and can still be taken out of
    // the memory report.
    ZVSharedPtr<CAsset> component = std::move(entry->second);
    m_SharedBuffers.erase(entry);
    m_TrackedObject.RemoveChild(&component->GetTrackedObject());
    // A buffer that others keep must not call a library that is going.
    if (component.GetShareCount() > 1) {
        // The local handle accounts for one reference, so a higher count means someone else keeps
        // the component.
        if (CSharedBuffer* buffer = component->GetSharedBuffer()) {
            // A buffer that has since been given another host keeps it.
            if (buffer->GetEventHost() == this)
                buffer->SetEventHost(nullptr);
        }
    }
}

void CLibrary::ReleaseCachedBuffer(const CGUID& bufferId)
{
    auto cached = m_SharedBuffers.find(bufferId);
    // The cache's own reference counts as one. With one source asset holding the component the
    // count is 2 and it stays; once that asset lets go the count is 1 and it leaves.
    if (cached == m_SharedBuffers.end() || cached->second.GetShareCount() > 1)
        return;
    ZVSharedPtr<CAsset> last = std::move(cached->second);
    m_SharedBuffers.erase(cached);
    m_TrackedObject.RemoveChild(&last->GetTrackedObject());
    // A component cached as a duplicate may have no entry under its own id, as the content names
    // the first holder; then nothing is erased.
    m_ContentMap.EraseFirstWithBuffer(bufferId);
    // The component goes last, when the maps no longer name it.
}

void CLibrary::ReplaceBufferId(const CGUID& oldId, const CGUID& newId)
{
    if (oldId == newId)
        return;
    auto moving = m_SharedBuffers.find(oldId);
    if (moving == m_SharedBuffers.end())
        return;
    ZVSharedPtr<CAsset> kept = std::move(moving->second);
    m_SharedBuffers.erase(moving);
    auto replaced = m_SharedBuffers.find(newId);
    // The component already under the new id is displaced: its buffer takes the old id and the
    // cache gives up its reference, so it lives on only if held elsewhere.
    if (replaced != m_SharedBuffers.end()) {
        if (CSharedBuffer* buffer = replaced->second->GetSharedBuffer())
            buffer->SetUniqueID(oldId);
        ZVSharedPtr<CAsset> dropped = std::move(replaced->second);
        m_SharedBuffers.erase(replaced);
        m_TrackedObject.RemoveChild(&dropped->GetTrackedObject());
    }
    // The new id is free by now, so the insertion succeeds. The moved component stayed a child of
    // the tracked object throughout and needs no adding.
    m_SharedBuffers.emplace(newId, std::move(kept));
}

ZVSharedPtr<CAsset> CLibrary::FindCachedBuffer(const CGUID& bufferId) const
{
    auto cached = m_SharedBuffers.find(bufferId);
    // The returned handle is a further reference, so ReleaseCachedBuffer keeps the component for
    // as long as the caller holds it.
    return cached != m_SharedBuffers.end() ? cached->second : ZVSharedPtr<CAsset>();
}

ZVSharedPtr<CAsset> CLibrary::FindBufferByContentId(const CGUID& contentId) const
{
    if (contentId.IsNull())
        return ZVSharedPtr<CAsset>();
    // Goes from content to buffer id, then from id to component; a miss at either step gives an
    // empty handle.
    const CGUID bufferId = m_ContentMap.Lookup(contentId);
    return bufferId.IsNull() ? ZVSharedPtr<CAsset>() : FindCachedBuffer(bufferId);
}

bool CLibrary::FindDuplicateBuffer(CSharedBuffer* buffer, ZVSharedPtr<CAsset>& component)
{
    if (!buffer)
        return false;
    const CGUID ownId = *buffer->GetUniqueID();
    const CGUID contentId = ContentIdOf(*buffer);
    if (contentId.IsNull())
        return false;
    CGUID cachedId;
    // The question also writes: when the content is new, it is entered under this buffer's own id,
    // and later buffers with the same bytes are referred to that id.
    if (m_ContentMap.InsertIfAbsent(contentId, ownId, cachedId))
        return false;
    auto cached = m_SharedBuffers.find(cachedId);
    if (cached != m_SharedBuffers.end()) {
        component = cached->second;
        return true;
    }
    // The content names a buffer no longer cached: it is this one's now.
    m_ContentMap.Erase(contentId);
    m_ContentMap.InsertIfAbsent(contentId, ownId, cachedId);
    return false;
}

bool CLibrary::FindDuplicateBuffer(CSharedBuffer& buffer, CSharedBuffer*& sharedBuffer)
{
    // Cleared first, so that a false answer leaves no stale pointer with the caller.
    sharedBuffer = nullptr;
    ZVSharedPtr<CAsset> component;
    if (!FindDuplicateBuffer(&buffer, component))
        return false;
    // The local handle ends with this call, but the cache holds its own reference, so the plain
    // pointer stays good while the component is cached and keeps this buffer.
    sharedBuffer = component->GetSharedBuffer();
    return true;
}

CGUID CLibrary::FileUniqueBuffer(const ZVSharedPtr<CAsset>& copy)
{
    // An empty handle and a component without a buffer are treated alike.
    CSharedBuffer* buffer = copy ? copy->GetSharedBuffer() : nullptr;
    if (!buffer)
        return CGUID();
    const CGUID bufferId = *buffer->GetUniqueID();
    return CacheBuffer(copy, bufferId, false) ? bufferId : CGUID();
}
