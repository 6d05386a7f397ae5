/*
 * Fits an asset made or moved at run time to its parent. SyncWithParent gives its node slide
 * states, OnAdopted announces the subtree and marks the asset dynamic, and OnParentChanged shifts
 * the keys of its animation tracks. The two subtree walks use a work list instead of recursion, so
 * a deep tree does not use up the call stack. The last two methods choose or copy between the
 * asset's own memento and its component's.
 */
#include "playback/vasset/DynamicObjectHelper.h"

#include <vector>

#include "components/animation/AnimationTrack.h"
#include "components/asset/Asset.h"
#include "foundation/errors/ZVException.h"
#include "foundation/values/ComponentTypes.h"
#include "playback/presentation/Presentation.h"
#include "playback/presentation/PresentationData.h"
#include "playback/vasset/VAsset.h"
#include "playback/vasset/VAssetNode.h"
#include "properties/events/EventDispatch.h"

namespace {

CEventDispatch* DispatchOf(CVAsset* asset)
{
    CPresentationData* presentation = asset->GetPresentation();
    return presentation ? presentation->GetEventDispatch() : nullptr;
}

}  // namespace

DynamicObjectHelper::DynamicObjectHelper(CVAsset* asset) : m_Owner(asset)
{
    ZV_CHECK(asset != nullptr, kErrorGeneric, "a run-time helper for no asset");
}

DynamicObjectHelper* DynamicObjectHelper::Create(CVAsset* asset, CVAssetTimeContext* timeContext)
{
    // A null asset gets past this test, so the constructor is what refuses it. With a null
    // timeContext a helper is made.
    if (timeContext && asset && timeContext == asset->GetTimeParentContext())
        return nullptr;
    return new DynamicObjectHelper(asset);
}

void DynamicObjectHelper::SyncWithParent(CVAssetNode* parentNode)
{
    ZV_CHECK(parentNode != nullptr, kErrorGeneric, "a run-time asset fitted to no parent");
    CVAssetNode* node = m_Owner->GetTreeNode();
    CVAsset* parent = parentNode->GetOwner();
    // The root is kept out of the branch that fills every slide, even when it is present on all of
    // them.
    const bool isRoot = parent && parent->GetId() == CPresentation::GetRootAssetId();
    if (!isRoot && parentNode->AllSlideStatesPresent()) {
        // Slide 0 is a valid template, so only a negative value means unset: with -1 and the
        // parent on slide 2 of 5, the node is sized to 5 slides from slide 2.
        const int32_t templateSlide = m_TemplateSlide >= 0 ? m_TemplateSlide : parentNode->GetCurrentSlideIndex();
        node->ResizeSlideStates(parentNode->GetSlideCount(), templateSlide);
        return;
    }
    const int32_t current = parentNode->GetCurrentSlideIndex();
    const CVAssetSlideState* parentState = parentNode->GetSlide(current);
    // A state the asset already has at this slide is left as it is.
    if (parentState && parentState->IsPresent() && !node->GetSlide(current))
        node->EnsureSlideState(current);
}

void DynamicObjectHelper::OnAdopted(CVAsset* parent)
{
    ZV_CHECK(parent != nullptr, kErrorGeneric, "a run-time asset adopted by no parent");
    m_Adopted = true;
    const bool parentDynamic = parent->GetDynamicObjectHelper(false, nullptr) || parent->IsDynamic();
    if (parentDynamic && !parent->IsActive()) {
        if (CEventDispatch* dispatch = DispatchOf(m_Owner))
            dispatch->NotifyAssetAttached(parent, m_Owner);
        // Covers only what lies below the owner, which is why the owner itself is announced first.
        NotifyAttachedRecursive(m_Owner);
    }
    // Reached under any parent, whether or not the subtree was announced above.
    m_Owner->SetDynamic(true);
}

void DynamicObjectHelper::OnParentChanged(CVAsset* newParent)
{
    if (!newParent)
        return;
    // Read once from the new parent and given unchanged to every track that is moved.
    const int32_t offset = newParent->GetTreeNode()->GetCurrentStart();
    const CVAssetTimeContext* clock = m_Owner->GetTimeParentContext();
    std::vector<CVAsset*> pending{m_Owner};
    while (!pending.empty()) {
        CVAsset* asset = pending.back();
        pending.pop_back();
        CVAssetNode* node = asset->GetTreeNode();
        for (int32_t i = node->GetChildCount() - 1; i >= 0; --i) {
            if (CVAsset* child = node->GetChild(i))
                pending.push_back(child);
        }
        // The children are already on the list here, so skipping an asset that is no track still
        // leaves its subtree to be searched.
        if (asset->GetTypeCode() != kTypeAnimationTrack || asset->GetTimeParentContext() != clock)
            continue;
        // A track not loaded yet has no private keys to move.
        if (auto* track = dynamic_cast<CAnimationTrack*>(asset->GetRealAssetHandle().Get()))
            track->SetKeyTimeOffset(offset);
    }
}

void DynamicObjectHelper::NotifyAttachedRecursive(CVAsset* asset)
{
    ZV_CHECK(asset && asset->GetTreeNode(), kErrorGeneric, "an asset without a node announced");
    // Taken from the top asset and used for the whole subtree.
    CEventDispatch* dispatch = DispatchOf(asset);
    // Depth first, children in order: the work list holds them reversed.
    std::vector<CVAsset*> pending;
    auto pushChildren = [&pending](CVAsset* parent) {
        CVAssetNode* node = parent->GetTreeNode();
        ZV_CHECK(node != nullptr, kErrorGeneric, "an asset without a node announced");
        for (int32_t i = node->GetChildCount() - 1; i >= 0; --i)
            pending.push_back(node->GetChild(i));
    };
    pushChildren(asset);
    // With children B and C, and D below B, the list starts as C, B. B is popped and D goes on top
    // of C, so the order announced is B, D, C.
    while (!pending.empty()) {
        CVAsset* child = pending.back();
        pending.pop_back();
        if (!child)
            continue;
        if (dispatch)
            dispatch->NotifyAssetAttached(child->GetTreeNode()->GetParent(), child);
        pushChildren(child);
    }
}

CMementoPtr DynamicObjectHelper::GetScriptMemento() const
{
    // An active asset with no component yet falls through to its own instance values.
    if (m_Owner->IsActive() && m_Owner->HasRealAsset())
        return m_Owner->GetRealAssetHandle()->GetMementoHolder();
    return m_Owner->GetInstanceMemento();
}

void DynamicObjectHelper::PullComponentMemento()
{
    CMemento* own = m_Owner->GetMemento();
    if (!own || !m_Owner->HasRealAsset())
        return;
    const CMementoPtr& component = m_Owner->GetRealAssetHandle()->GetMementoHolder();
    // Both may hold the same memento, and then there is nothing to copy.
    if (component && component.Get() != own)
        own->Assign(*component);
}
