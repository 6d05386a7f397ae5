// The helper of an asset made, copied or moved at run time: it fits the asset
// into the slides of each parent it is moved under and announces its subtree
// when it is adopted. Slides are not kept yet, so there is nothing to fit:
// the fitting and announcing steps do nothing.
#pragma once

class CVAsset;
class CVAssetNode;
class CVAssetTimeContext;

class DynamicObjectHelper {
public:
    // A null asset raises the generic failure.
    explicit DynamicObjectHelper(CVAsset* asset);
    DynamicObjectHelper(const DynamicObjectHelper&) = delete;
    DynamicObjectHelper& operator=(const DynamicObjectHelper&) = delete;
    virtual ~DynamicObjectHelper() = default;

    // Null when the clock given is the one that drives the asset already.
    static DynamicObjectHelper* Create(CVAsset* asset, CVAssetTimeContext* timeContext);

    CVAsset* GetOwner() const { return m_Owner; }
    bool IsAdopted() const { return m_Adopted; }

    virtual void SyncWithParent(CVAssetNode* /*parentNode*/) {}
    virtual void OnAdopted(CVAsset* /*parent*/) {}
    virtual void OnParentChanged(CVAsset* /*newParent*/) {}

private:
    CVAsset* m_Owner;
    bool m_Adopted = false;
};
