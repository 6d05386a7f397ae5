// The presentation's mediator: the registry of its live virtual assets by
// instance id (ordered by id), owning none of them, and the go-between through
// which an asset reaches its component, the links between parent and child
// components, the tree and clock links, and the deferred detaches and
// disposals. Components are loaded and linked by its host, the presentation.
// Control thread only.
#pragma once

#include <set>
#include <vector>

#include "components/asset/VAssetMediator.h"
#include "foundation/values/GUID.h"
#include "playback/vasset/AssetIdMap.h"

class CPresentation;

class CVAssetMediator : public IVAssetMediator {
public:
    // The type mask that any component matches.
    static constexpr int32_t kAnyComponent = 0x1000000;

    explicit CVAssetMediator(CPresentation* host) : m_Host(host) {}
    CVAssetMediator(const CVAssetMediator&) = delete;
    CVAssetMediator& operator=(const CVAssetMediator&) = delete;
    // The queued assets no longer point here.
    ~CVAssetMediator() override;

    CVAsset* FindById(const CGUID& id) override;
    void Register(CVAsset* asset) override;
    void Unregister(CVAsset* asset) override;
    // Through the host; without one the generic failure.
    void LinkRealAssets(CVAsset* parent, CVAsset* child) override;
    void UnlinkRealAssets(CVAsset* parent, CVAsset* child) override;
    CAsset* LoadRealAsset(CVAsset* asset) override;
    // The child joins the parent's node, then the parent's own clock or,
    // without one, the clock that drives the parent; with neither the
    // generic failure (the tree link stays).
    bool AttachChild(CVAsset* parent, CVAsset* child) override;
    bool DetachChild(CVAsset* parent, CVAsset* child) override;
    // Children before parents, each detached, without its component and
    // unregistered; nothing is deleted.
    void DisposeTree(CVAsset* asset) override;
    void QueueDetach(CVAsset* asset) override;
    // Once per asset.
    void QueueDispose(CVAsset* asset) override;
    void CloneChildren(CVAsset* source, CVAsset* destination) override;
    CString GetBaseURL() override;
    std::vector<CVAsset*> FindAssets(const CGUID& id) override;
    CMemento* GetAssetMemento(CVAsset* asset) override;

    // The first asset, in id order, of that exact name (case counts) whose
    // type code holds every bit of the mask.
    CVAsset* FindByNameAndType(const CString& name, int32_t typeMask) const;
    CVAsset* FindByName(const CString& name) const { return FindByNameAndType(name, kAnyComponent); }
    // The asset and every asset below it, each given this mediator.
    void RegisterTree(CVAsset* asset);
    // Every registered asset's unclocked flag, in id order.
    void BroadcastToAll(bool unclocked);
    bool HasPendingDetaches() const { return !m_PendingDetaches.empty(); }
    // Detaches the queued assets in arrival order.
    void ProcessPendingDetaches();
    bool HasPendingDisposals() const { return !m_PendingDisposals.empty(); }
    // Disposes the queued assets, including any queued meanwhile.
    void ProcessPendingDisposals();

    // A queued asset going: out of both queues.
    void ForgetPending(CVAsset* asset);

    CPresentation* GetHost() const { return m_Host; }
    // Forgets every asset at once, touching none, and empties the queues.
    void Clear();
    int32_t GetAssetCount() const { return static_cast<int32_t>(m_Assets.size()); }

private:
    // The asset remembers this mediator while a queue here holds it.
    void NotePending(CVAsset* asset);
    void ReleaseQueues();

    CPresentation* m_Host;
    CAssetIdMap m_Assets;
    std::vector<CVAsset*> m_PendingDetaches;
    std::set<CVAsset*> m_PendingDisposals;
};
