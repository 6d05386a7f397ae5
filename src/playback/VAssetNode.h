// The place of a virtual asset in its presentation's tree: its parent, its
// children in order, the asset whose clock drives it (its time parent), its
// current slide, and the two flags whose conjunction makes it active. The node
// links assets; it owns none of them.
//
// Every flag change that makes "enabled and wanted" true activates the owner,
// every change that makes it false deactivates it (both are idempotent).
// Activation spreads down: an asset that activates makes its children wanted,
// and a child is enabled by its slide or by ActivateTree.
//
// Slide states are not kept yet: the node has no slide, and entering, leaving
// or copying slide states does nothing.
//
// Subtree walks run on work lists, so any depth is safe.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "foundation/values/GUID.h"

class CVAsset;
class CVAssetSlideState;

class CVAssetNode {
public:
    explicit CVAssetNode(CVAsset* owner) : m_Owner(owner) {}
    CVAssetNode(const CVAssetNode&) = delete;
    CVAssetNode& operator=(const CVAssetNode&) = delete;
    // Leaves the parent's child list and leaves the children without a parent.
    virtual ~CVAssetNode();

    CVAsset* GetOwner() const { return m_Owner; }
    // The id of the asset the owner was made from.
    const CGUID& GetNodeId() const { return m_NodeId; }
    void SetNodeId(const CGUID& id) { m_NodeId = id; }

    // ---- Flags (each answers the owner's Activate or Deactivate, or false
    // when neither was called)

    bool IsEnabled() const { return m_Enabled; }
    bool IsWanted() const { return m_Wanted; }
    bool Enable(int32_t offset);
    bool Disable();
    bool Want(int32_t offset);
    bool Unwant();
    // Copies keep the slide ranges they were given.
    bool GetKeepRange() const { return m_KeepRange; }
    void SetKeepRange(bool keep) { m_KeepRange = keep; }

    // ---- Tree

    CVAsset* GetParent() const { return m_Parent; }
    // Stores the parent; none also unwants the owner.
    void SetParent(CVAsset* parent);
    // Null when no clock drives the owner.
    CVAsset* GetTimeParent() const { return m_TimeParent; }
    // Losing the time parent disables the owner and clears the current slide.
    void SetTimeParent(CVAsset* timeParent);

    int32_t GetChildCount() const { return static_cast<int32_t>(m_Children.size()); }
    // An index outside the list raises the generic failure.
    CVAsset* GetChild(int32_t index) const;
    CVAssetNode* GetChildNode(int32_t index) const;
    // Appends the child, taking it from its previous parent first; a wanted
    // node makes the child wanted. The owner itself and its ancestors are
    // refused (generic failure).
    void AddChild(CVAsset* child);
    // The child is unwanted and left without a parent; false when it is not a
    // child here.
    bool RemoveChild(CVAsset* child);
    // Whether the id is this node's or that of a node below.
    bool ContainsNodeId(const CGUID& id) const;

    // Enables and wants this node (activating the owner); with children, every
    // direct child is enabled too (and activated when it is wanted).
    void ActivateTree(bool withChildren);
    // Neither enabled nor wanted, this node and every node below, parents
    // before children in child order.
    void DeactivateTree();
    // From the owner's activation: enabled children activate, every child
    // becomes wanted, then the current slide state is entered.
    void ActivateChildren(int32_t offset);
    // The owner's saved state goes back to its initial values; each active
    // child announces "onDetach" with the alternate source and does the same
    // below it; a child left without a parent is reported detached from the
    // owner; last the owner's own clock is suspended.
    void DetachChildrenRecursive(const CGUID& alternateSource);

    // ---- Slides

    // -1 while no slide is current.
    int32_t GetCurrentSlideIndex() const { return m_CurrentSlide; }
    void SetCurrentSlideIndex(int32_t index) { m_CurrentSlide = index; }
    int32_t GetSlideCount() const { return 0; }
    // Null: the node keeps no slide state.
    CVAssetSlideState* GetSlide(int32_t /*index*/) const { return nullptr; }
    CVAssetSlideState* GetCurrentSlideState() const { return nullptr; }
    // From the owner's deactivation.
    void LeaveSlide() {}
    void CopySlideStatesFrom(CVAsset* /*other*/) {}
    void CopyCurrentRangeFrom(CVAssetNode* /*parentNode*/) {}
    // After a subtree copy: asset ids in the slide states, old to new.
    void RemapIds(const std::map<CGUID, CGUID>& /*idMap*/) {}

    // True when the asset is the owner or one of its ancestors.
    bool IsSelfOrAncestor(const CVAsset* asset) const;

private:
    void EnterCurrentSlide(int32_t /*offset*/) {}

    CVAsset* m_Owner;
    CVAsset* m_TimeParent = nullptr;
    CVAsset* m_Parent = nullptr;
    int32_t m_CurrentSlide = -1;
    std::vector<CVAsset*> m_Children;
    CGUID m_NodeId;
    bool m_Enabled = false;
    bool m_Wanted = false;
    bool m_KeepRange = false;
};
