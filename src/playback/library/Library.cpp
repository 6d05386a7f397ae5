// CLibrary: construction, the memory report, and the mediator operations its
// source assets call. Making and instantiating sources is in
// LibrarySources.cpp, the buffer cache in LibraryBuffers.cpp.
#include "playback/library/Library.h"

#include <memory>
#include <vector>

#include "components/asset/Asset.h"
#include "components/asset/ComponentFactory.h"
#include "foundation/objects/TrackedCallbacks.h"
#include "foundation/values/ComponentTypes.h"
#include "playback/presentation/PresentationData.h"
#include "playback/vasset/GraphCopyWalk.h"
#include "playback/vasset/VAsset.h"
#include "playback/vasset/VAssetNode.h"

CLibrary::CLibrary() : CTrackedObjectBase("Library", static_cast<int32_t>(sizeof(CLibrary)))
{
    m_TrackedObject.SetInfoProvider(new CMemberCallback<CLibrary>(this, &CLibrary::ReportMemory));
}

CLibrary::~CLibrary()
{
    // Destructors are noexcept by default, so an exception leaving this one would end the program.
    try {
        ClearSourceAssets();
    } catch (...) {
        // A listener failing on an announcement cannot keep the library alive.
    }
    // DropCached erases the entry it is given, so begin() is fetched afresh on each pass.
    while (!m_SharedBuffers.empty())
        DropCached(m_SharedBuffers.begin());
    m_ContentMap.Clear();
    // The providers reach into this object.
    m_TrackedObject.Release();
}

void CLibrary::ReportMemory(CTrackedObject& record)
{
    // A flat 32 is counted per entry, so ten sources report 320. The cached components themselves
    // join the report as children of the tracked object, in CacheBuffer.
    record.AddMemberSize("m_VirtualSourceAssets", static_cast<int32_t>(m_Sources.size() * 32));
    record.AddMemberSize("m_SharedBufferMap", static_cast<int32_t>(m_SharedBuffers.size() * 32));
    record.AddMemberSize("m_BaseUrl", m_BaseUrl.GetLength() * 4);
}

CEventDispatch* CLibrary::GetEventDispatch()
{
    // Callers get null until SetActivationHost has been given a host.
    return m_Host ? m_Host->GetEventDispatch() : nullptr;
}

// ---------------------------------------------------------------------------
// Registry

CVAsset* CLibrary::FindById(const CGUID& id)
{
    return m_Sources.Find(id);
}

void CLibrary::Register(CVAsset* asset)
{
    if (!asset)
        return;
    const CGUID id = asset->GetId();
    // Set before the insertion, so an asset turned away because its id is taken has its node id
    // changed all the same.
    asset->SetNodeId(id);
    m_Sources.Insert(id, asset);
}

void CLibrary::Unregister(CVAsset* asset)
{
    if (!asset)
        return;
    EraseEntry(asset);
    // A null or unknown id needs no test here, as ReleaseCachedBuffer ignores ids it does not
    // find.
    ReleaseCachedBuffer(asset->GetLibrarySourceId());
}

std::vector<CVAsset*> CLibrary::FindAssets(const CGUID& id)
{
    std::vector<CVAsset*> found;
    // The map is keyed by id alone, so matching node ids means visiting every entry, and several
    // assets may answer to one id.
    for (const auto& [key, asset] : m_Sources)
        if (key == id || asset->GetNodeId() == id)
            found.push_back(asset);
    return found;
}

CMemento* CLibrary::GetAssetMemento(CVAsset* asset)
{
    CAsset* component = asset ? asset->GetRealAssetHandle().Get() : nullptr;
    return component ? component->GetMementoHolder().Get() : nullptr;
}

// ---------------------------------------------------------------------------
// Components

CAsset* CLibrary::LoadRealAsset(CVAsset* asset)
{
    ZV_CHECK(asset != nullptr, kErrorLibraryNotFound, "a component loaded for no asset");
    const CGUID bufferId = asset->GetLibrarySourceId();
    // There are two ways to a component. Without a buffer id the asset gets one of its own from
    // the factory, unless it holds one already. With a buffer id it shares the cached component,
    // and the library-source mark tells that this was done.
    if (bufferId.IsNull()) {
        if (!asset->HasRealAsset()) {
            CAsset* made = nullptr;
            CComponentFactory::Instance().CreateComponent(m_Host, asset->GetTypeCode(), &made);
            // A factory that makes nothing is caught by the component check further down.
            if (made) {
                asset->SetRealAssetComponent(made, true);
                asset->SetLibrarySource(true);
                asset->ApplyMemento();
            }
        }
    } else if (!asset->IsLibrarySource()) {
        auto cached = m_SharedBuffers.find(bufferId);
        // The buffer has to be cached before its asset is loaded. Raising here comes before the
        // asset is marked, so a later call can try again once the buffer is there.
        ZV_CHECK(cached != m_SharedBuffers.end(), kErrorLibraryBufferNotCached, "an asset's buffer is not cached");
        asset->SetRealAssetHandle(cached->second, true);
        asset->SetLibrarySource(true);
        asset->ApplyMemento();
        if (CAsset* held = asset->GetRealAssetHandle().Get())
            held->Prepare();
    }
    CAsset* component = asset->GetRealAssetHandle().Get();
    ZV_CHECK(component != nullptr, kErrorLibraryNoComponent, "an asset left without a component");
    // Streamed media hold their data elsewhere.
    const int32_t type = asset->GetTypeCode();
    if (type != kTypeVideo && type != kTypeMusic)
        ZV_CHECK(component->HasSharedBuffer() == !bufferId.IsNull(), kErrorGeneric,
                 "a component's shared buffer does not match its asset's buffer id");
    return component;
}

// ---------------------------------------------------------------------------
// Links, disposal and copies

bool CLibrary::AttachChild(CVAsset* parent, CVAsset* child)
{
    ZV_CHECK(parent && child, kErrorLibraryNullArgument, "a definition linked to none");
    return parent->LinkChild(child, false);
}

void CLibrary::DisposeTree(CVAsset* asset)
{
    ZV_CHECK(asset != nullptr, kErrorLibraryNullDestroy, "no asset to destroy");
    // The order matters. The asset gives up its component first, because ReleaseCachedBuffer
    // leaves a component alone while anyone besides the cache holds it. The entry goes while the
    // asset still exists, because EraseEntry reads its id.
    asset->SetRealAssetComponent(nullptr, true);
    asset->DetachFromParents();
    asset->DetachFromChildren();
    EraseEntry(asset);
    const CGUID bufferId = asset->GetLibrarySourceId();
    if (!bufferId.IsNull())
        ReleaseCachedBuffer(bufferId);
    delete asset;
}

void CLibrary::QueueDispose(CVAsset* asset)
{
    ZV_CHECK(asset != nullptr, kErrorLibraryNullArgument, "no asset to dispose");
    // Whatever is needed after Dispose is read now, while the asset exists. That includes whether
    // the entry under its id is this asset, so that another asset with the same id keeps its
    // place.
    const CGUID id = asset->GetId();
    const CGUID bufferId = asset->GetLibrarySourceId();
    const bool entered = m_Sources.Find(id) == asset;
    asset->Dispose(true);  // deletes it
    if (entered)
        m_Sources.Erase(id);
    // Done after the deletion, so that the asset's own hold on the component no longer counts as a
    // use.
    ReleaseCachedBuffer(bufferId);
}

void CLibrary::CloneChildren(CVAsset* source, CVAsset* destination)
{
    // A null argument is quietly ignored here, unlike in DisposeTree and QueueDispose, which
    // raise.
    if (!source || !destination)
        return;
    // Every copy made, so that a failure leaves none behind.
    std::vector<CVAsset*> made;
    try {
        // The first function copies a child, the second links the copy below its parent's copy.
        // For source > a > b, the copy of a goes below the destination and the copy of b below the
        // copy of a.
        CopyGraphChildren(
            source, destination, made,
            [this](CVAsset* child) {
                child->SetMediator(this);
                return child->CreateCopy(false, true);
            },
            [](CVAsset* parent, CVAsset* copy) { parent->LinkChild(copy, true); });
    } catch (...) {
        // Undone newest first. Each entry is erased before its copy is deleted, so the map is not
        // left with a dangling pointer, and the caller still gets the exception.
        for (auto copy = made.rbegin(); copy != made.rend(); ++copy) {
            EraseEntry(*copy);
            delete *copy;
        }
        throw;
    }
}

void CLibrary::EraseEntry(CVAsset* asset)
{
    // The asset is compared as well as the id. If A is entered under an id and B, with the same
    // id, was turned away, erasing B leaves A in place.
    m_Sources.EraseIf(asset->GetId(), asset);
}
