// The presentation's mediator: the registry of its live virtual assets by
// instance id (ordered by id), owning none of them. Components are not loaded
// and linked through it yet: it answers the component an asset already holds,
// links nothing, keeps no queue and copies no children.
#pragma once

#include <map>
#include <vector>

#include "components/VAssetMediator.h"
#include "foundation/values/GUID.h"

class CPresentation;

class CVAssetMediator : public IVAssetMediator {
public:
    explicit CVAssetMediator(CPresentation* host) : m_Host(host) {}
    CVAssetMediator(const CVAssetMediator&) = delete;
    CVAssetMediator& operator=(const CVAssetMediator&) = delete;
    ~CVAssetMediator() override = default;

    CVAsset* FindById(const CGUID& id) override;
    void Register(CVAsset* asset) override;
    void Unregister(CVAsset* asset) override;
    void LinkRealAssets(CVAsset* /*parent*/, CVAsset* /*child*/) override {}
    void UnlinkRealAssets(CVAsset* /*parent*/, CVAsset* /*child*/) override {}
    CAsset* LoadRealAsset(CVAsset* asset) override;
    bool AttachChild(CVAsset* /*parent*/, CVAsset* /*child*/) override { return false; }
    bool DetachChild(CVAsset* /*parent*/, CVAsset* /*child*/) override { return false; }
    void DisposeTree(CVAsset* /*asset*/) override {}
    void QueueDetach(CVAsset* /*asset*/) override {}
    void QueueDispose(CVAsset* /*asset*/) override {}
    void CloneChildren(CVAsset* /*source*/, CVAsset* /*destination*/) override {}
    CString GetBaseURL() override { return CString(); }
    std::vector<CVAsset*> FindAssets(const CGUID& id) override;
    CMemento* GetAssetMemento(CVAsset* asset) override;

    CPresentation* GetHost() const { return m_Host; }
    // Forgets every asset at once, touching none.
    void Clear() { m_Assets.clear(); }
    int32_t GetAssetCount() const { return static_cast<int32_t>(m_Assets.size()); }

private:
    CPresentation* m_Host;
    std::map<CGUID, CVAsset*> m_Assets;
};
