// A presentation's library: its source assets (definitions, not scene members,
// that live instances are copied from), keyed by id, and the components that
// own shared media buffers, keyed by buffer id, with a map from content digest
// to buffer id so identical media are cached once.
//
// The library owns its source assets and is their mediator: they find each
// other, load their components and leave through it. It keeps one reference
// to each cached component and is the event host of the buffers it caches.
// Source assets are linked in the link graph (parent and child definitions),
// which refuses loops; every walk over it (converting, copying, instantiating)
// runs on a work list, so any depth is safe.
//
// Everything here runs on the presentation's control thread.
#pragma once

#include <cstdint>
#include <map>

#include "components/asset/VAssetMediator.h"
#include "foundation/errors/ClassInfo.h"
#include "foundation/errors/ZVException.h"
#include "foundation/objects/TrackedObjectBase.h"
#include "foundation/text/CString.h"
#include "foundation/values/GUID.h"
#include "foundation/values/ZVSharedPtr.h"
#include "media/buffers/BufferEventHost.h"
#include "playback/library/BufferContentMap.h"
#include "playback/vasset/AssetIdMap.h"
#include "properties/containers/Memento.h"

class CPresentationData;
class CSharedBuffer;

// A required argument is null, or an insertion failed.
constexpr uint32_t kErrorLibraryNullArgument = ModuleErrorCode(13000);  // 0x800432C8
// An id or a child not found, or a factory made nothing.
constexpr uint32_t kErrorLibraryNotFound = ModuleErrorCode(13002);     // 0x800432CA
constexpr uint32_t kErrorLibraryNullDestroy = ModuleErrorCode(13003);  // 0x800432CB
// An asset left without a component by its load.
constexpr uint32_t kErrorLibraryNoComponent = ModuleErrorCode(13012);  // 0x800432D4
// An asset's buffer id names nothing cached.
constexpr uint32_t kErrorLibraryBufferNotCached = ModuleErrorCode(13013);  // 0x800432D5

class CLibrary : public IVAssetMediator, public CTrackedObjectBase, public IBufferEventHost {
public:
    using SourceMap = CAssetIdMap;
    using BufferMap = std::map<CGUID, ZVSharedPtr<CAsset>>;

    CLibrary();
    CLibrary(const CLibrary&) = delete;
    CLibrary& operator=(const CLibrary&) = delete;
    // Deletes every source asset, then lets go of the cached components;
    // buffers that outlive it no longer call it.
    ~CLibrary() override;

    // Given to every component and asset the library makes; its dispatcher
    // hears of the cached buffers.
    void SetActivationHost(CPresentationData* host) { m_Host = host; }
    CPresentationData* GetActivationHost() const { return m_Host; }
    void SetBaseUrl(const CString& url) { m_BaseUrl = url; }

    // ---- Mediator of the source assets

    CVAsset* FindById(const CGUID& id) override;
    // The asset's id becomes its node id too; an id already present keeps
    // its asset.
    void Register(CVAsset* asset) override;
    // Takes the asset's entry out when it is that asset, and lets go of its
    // buffer when nobody else uses it.
    void Unregister(CVAsset* asset) override;
    // Definitions have no live components to link.
    void LinkRealAssets(CVAsset* /*parent*/, CVAsset* /*child*/) override {}
    void UnlinkRealAssets(CVAsset* /*parent*/, CVAsset* /*child*/) override {}
    // Gives the asset its component: a new one of its type, or the cached
    // one of its buffer id (then prepared). The component must own a shared
    // buffer exactly when the asset has a buffer id (sound, music and video
    // aside). A null asset, a buffer id not cached and a load that leaves no
    // component raise.
    CAsset* LoadRealAsset(CVAsset* asset) override;
    // Links the child below the parent in the link graph (loops refused);
    // false when it is linked there already.
    bool AttachChild(CVAsset* parent, CVAsset* child) override;
    bool DetachChild(CVAsset* /*parent*/, CVAsset* /*child*/) override { return true; }
    // Destroys the asset at once: no component, no links, no entry, its
    // unused buffer released, deleted. Null raises.
    void DisposeTree(CVAsset* asset) override;
    void QueueDetach(CVAsset* /*asset*/) override {}
    // Disposes the asset at once (it is deleted), takes its entry out and
    // releases its unused buffer.
    void QueueDispose(CVAsset* asset) override;
    // Copies the source's link-graph subtree below the destination: every
    // copy registered here and linked in child order.
    void CloneChildren(CVAsset* source, CVAsset* destination) override;
    CString GetBaseURL() override { return m_BaseUrl; }
    // The sources whose id or node id is the id, in id order.
    std::vector<CVAsset*> FindAssets(const CGUID& id) override;
    // The values of the asset's component; null while it has none.
    CMemento* GetAssetMemento(CVAsset* asset) override;

    // ---- Event host of the cached buffers

    CEventDispatch* GetEventDispatch() override;
    // FindDuplicateBuffer below, answering with the cached component's buffer.
    bool FindDuplicateBuffer(CSharedBuffer& buffer, CSharedBuffer*& sharedBuffer) override;

    // ---- Source assets

    // A new source asset for a live component, which it takes (the component
    // must not be held by another asset); its child components become source
    // assets linked below it, deepest first taken out of their parents. A
    // scene has the all-ones id and a second scene is not entered: the asset
    // made for it is then the caller's.
    CVAsset* AddSourceAsset(CAsset* component);
    // A source asset of the memento's type under the id, with the buffer id
    // (its component then comes from the cache). False when the id is taken.
    bool AddSourceAssetFromMemento(const CGUID& id, const CGUID& bufferId, const CMementoPtr& memento);
    // Turns the child components of the asset's component (and theirs) into
    // source assets linked below it. 0; nothing without a component.
    int32_t ConvertChildrenToSourceAssets(CVAsset* asset);
    // Links the child definition below the parent; unknown ids raise, a link
    // that would close a loop raises and links nothing.
    void LinkSourceAssets(const CGUID& parentId, const CGUID& childId);
    int32_t GetSourceChildCount(const CGUID& id);
    CGUID GetSourceChildId(const CGUID& id, int32_t index);
    // The first source in id order with the name (case counts) whose type
    // code has every bit of the mask (0: any type).
    CVAsset* FindSourceAssetByName(int32_t typeMask, const CString& name) const;
    // A live copy of the source's subtree for the mediator: each copy holds a
    // copy of its source's component (loaded first) and is registered with
    // the mediator; children join the copies' tree nodes. The root's component
    // is taken without announcement.
    CVAsset* InstantiateSourceAsset(CVAsset* source, IVAssetMediator* mediator, bool isRoot);
    // A new component of the source's type, a copy of its component (loaded
    // first). The caller owns it.
    CAsset* CreateComponentFromSourceAsset(const CGUID& id);
    // Disposes every source without live instances, releasing unused buffers.
    void PurgeUnusedSourceAssets();
    // The change dispatcher hears of every source that holds a component.
    void NotifyAssetsAdded();
    void NotifyAssetsRemoved();
    // Deletes every source asset.
    void ClearSourceAssets();
    const SourceMap& GetSourceAssets() const { return m_Sources; }

    // Whether the source was resolved already (1) or is marked so now (0).
    int32_t TestAndSetResolved(CVAsset* asset);
    // The buffer id of the source with the id; unknown ids raise.
    CGUID GetSourceBufferId(const CGUID& id);
    // Loads the component of each link-graph child of the asset.
    void LoadChildComponents(CVAsset* asset);
    // A new component of the type, made with the library's host, in out.
    bool CreateComponentOfType(int32_t typeCode, CAsset** out);

    // A text given an image of its own (its buffer made unique) files a copy
    // of itself that shares the new image: the copy is cached under the
    // image's id, without deduplication (the image is not drawn yet, so its
    // bytes say nothing). The id; the null id when the copy holds no buffer
    // or that id is cached already.
    CGUID FileUniqueBuffer(const ZVSharedPtr<CAsset>& copy);

    // ---- Shared buffers

    // Caches the component under the buffer id. With deduplicate, a buffer
    // whose content is cached already is replaced by the cached one (behaviour
    // buffers are never merged); without, the buffer loses its content id.
    // An id already cached is logged and answers false.
    bool CacheBuffer(const ZVSharedPtr<CAsset>& component, const CGUID& bufferId, bool deduplicate);
    // Lets go of the component cached under the id unless someone else still
    // holds it.
    void ReleaseCachedBuffer(const CGUID& bufferId);
    // Moves the component cached under the old id to the new one.
    void ReplaceBufferId(const CGUID& oldId, const CGUID& newId);
    // The component cached under the id, or empty.
    ZVSharedPtr<CAsset> FindCachedBuffer(const CGUID& bufferId) const;
    // The cached component holding the content, or empty.
    ZVSharedPtr<CAsset> FindBufferByContentId(const CGUID& contentId) const;
    // True, with the cached component in out, when a buffer of the same
    // content is cached; otherwise the content is entered for this buffer.
    bool FindDuplicateBuffer(CSharedBuffer* buffer, ZVSharedPtr<CAsset>& component);
    const BufferMap& GetCachedBuffers() const { return m_SharedBuffers; }
    const CBufferContentMap& GetContentMap() const { return m_ContentMap; }

private:
    // A source asset for the component, holding it, its buffer cached, and
    // entered unless its id is taken (inserted tells).
    CVAsset* MakeSourceAsset(CAsset* component, bool& inserted);
    void ReportMemory(CTrackedObject& record);
    // Takes the asset's entry out when it is that asset.
    void EraseEntry(CVAsset* asset);
    // Gives up the map's reference, out of the memory report first.
    void DropCached(BufferMap::iterator entry);

    SourceMap m_Sources;
    BufferMap m_SharedBuffers;
    CPresentationData* m_Host = nullptr;
    CString m_BaseUrl;
    CBufferContentMap m_ContentMap;
    CInstanceCounter<g_ClassInfo_CLibrary, CLibrary> m_Instance;
};
