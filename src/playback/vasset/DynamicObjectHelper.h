// The helper of an asset made, copied or moved at run time: it fits the asset
// into the slides of each parent it is moved under, announces its subtree
// when it is adopted, and gives scripts one view of the asset's values.
#pragma once

#include <cstdint>

#include "properties/containers/Memento.h"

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
    // The slide whose state a parent covering every slide copies; -1: the
    // parent's current slide. A script's copy sets the slide its source
    // stood on.
    int32_t GetTemplateSlide() const { return m_TemplateSlide; }
    void SetTemplateSlide(int32_t slide) { m_TemplateSlide = slide; }

    // A parent present on every slide of its clock (other than the root):
    // the asset gets a state per slide, copies of the template state. Any
    // other parent: a state at the parent's current slide when the parent is
    // present there and the asset is not. A null node raises the generic
    // failure.
    void SyncWithParent(CVAssetNode* parentNode);
    // Under a dynamic parent that is not active the subtree is announced
    // here (activation announces it otherwise); the asset becomes dynamic. A
    // null parent raises the generic failure.
    void OnAdopted(CVAsset* parent);
    // The animation tracks of the subtree that run on the clock driving the
    // asset have their keys moved to start with the new parent's current
    // slide (its start, 0 without one). Nothing for a null parent.
    void OnParentChanged(CVAsset* newParent);
    // Every child of the asset is announced as attached to its parent, depth
    // first, each once.
    void NotifyAttachedRecursive(CVAsset* asset);

    // The asset's own values while inactive, its component's while active.
    CMementoPtr GetScriptMemento() const;
    // The asset's values take those of its component.
    void PullComponentMemento();

private:
    CVAsset* m_Owner;
    bool m_Adopted = false;
    int32_t m_TemplateSlide = -1;
};
