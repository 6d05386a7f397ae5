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
// The node also keeps the owner's slide states (what it is on each slide of
// its time parent), enters the current one when the owner activates and
// switches states when the time parent's active slide changes.
//
// Subtree walks run on work lists, so any depth is safe.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "foundation/memory/SmallObjectPool.h"
#include "foundation/values/GUID.h"
#include "playback/vasset/VAssetSlideState.h"

class CVAsset;
class TimeContext;

class CVAssetNode final : public CPooledAllocation<CVAssetNode> {
public:
    explicit CVAssetNode(CVAsset* owner) : m_Owner(owner) {}
    CVAssetNode(const CVAssetNode&) = delete;
    CVAssetNode& operator=(const CVAssetNode&) = delete;
    // Leaves the parent's child list and leaves the children without a parent.
    ~CVAssetNode();

    CVAsset* GetOwner() const { return m_Owner; }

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
    // Whether the id is the node id (CVAsset::GetNodeId) of the owner or of
    // an asset below.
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

    // ---- Slides (one state per slide of the time parent's clock; an entry
    // may be null, the asset then has no state there)

    // -1 while no slide is current.
    int32_t GetCurrentSlideIndex() const { return m_CurrentSlide; }
    void SetCurrentSlideIndex(int32_t index) { m_CurrentSlide = index; }
    int32_t GetSlideCount() const { return static_cast<int32_t>(m_SlideStates.size()); }
    // Null outside the list.
    CVAssetSlideState* GetSlide(int32_t index) const;
    CVAssetSlideState* GetCurrentSlideState() const { return GetSlide(m_CurrentSlide); }
    bool HasCurrentSlideState() const { return GetCurrentSlideState() != nullptr; }
    CMementoPtr GetSlideMemento(int32_t index) const;
    // The current state's range; 0 and nothing done without one.
    int32_t GetCurrentStart() const;
    int32_t GetCurrentDuration() const;
    void SetCurrentStart(int32_t start);
    void SetCurrentDuration(int32_t duration);

    // A state for the next index with a copy of the owner's current values.
    std::unique_ptr<CVAssetSlideState> NewSlideState();
    // Appends it; the state right after the current one is set inactive, and
    // the time parent's clock for its slide drives it.
    void AppendSlideState(std::unique_ptr<CVAssetSlideState> state);
    void AddSlideState();
    // The same with the state's memento given: a copy of the owner's current
    // values, made by the caller.
    void AddSlideState(CMementoPtr currentCopy);
    // A present state at the index (null entries filling the way), made,
    // marked present or kept; a made or marked one is set inactive and driven
    // by its slide's clock.
    bool EnsureSlideState(int32_t index);
    // At (-1: the end; beyond it, null entries fill the gap) a copy of the
    // state at copyFrom, or a null entry when there is none; later states are
    // renumbered and the current slide follows the time parent's clock.
    void InsertSlideState(int32_t at, int32_t copyFrom);
    // The entry moves (null entries filling any gap); all are renumbered.
    void MoveSlideState(int32_t from, int32_t to);
    // Out of its slide's clock, not present and stopped; the entry stays.
    void ClearSlideState(int32_t index);
    // Cleared, then erased; later states are renumbered.
    void RemoveSlideState(int32_t index);
    // After the time parent's slide list changed: at most count states, each
    // index below count present; with a template (the state at copyFrom)
    // every other index takes its values and copies of its actions. The
    // subtree follows, except below an own clock; a current slide at or past
    // count becomes -1. A count below 1 does nothing.
    void ResizeSlideStates(int32_t count, int32_t copyFrom);
    // A state at the index for every node of the subtree that the asset
    // drives (as its time parent) or owns.
    void RefreshSlideStates(CVAsset* timeParent, int32_t index);
    // The other's states (values added to existing ones, their actions
    // kept), null entries clearing existing states.
    void CopySlideStatesFrom(CVAsset* other);
    // Unless the range is kept: the state at the parent's current slide
    // takes the parent's current range.
    void CopyCurrentRangeFrom(CVAssetNode* parentNode);
    void ResetSlideRanges();
    // Not empty, and every entry there and present.
    bool AllSlideStatesPresent() const;
    // The first state's memento; without one (and outside client mode) the
    // owner's current memento.
    CMementoPtr GetDefaultMemento() const;
    // From the time parent's clock when its active slide changes: the old
    // state is left, the new one applied (or the owner disabled where it has
    // no state).
    void SetCurrentSlide(int32_t index);
    // From the owner's deactivation: the current state is exited.
    void LeaveSlide();
    // After a subtree copy: asset ids in the slide states' actions, old to new.
    void RemapIds(const std::map<CGUID, CGUID>& idMap);

    // True when the asset is the owner or one of its ancestors.
    bool IsSelfOrAncestor(const CVAsset* asset) const;

private:
    // Takes the child out of the list alone; false when it is not there.
    bool EraseChild(const CVAsset* child);
    void EnterCurrentSlide(int32_t offset);
    // Each state's index is its position.
    void RenumberSlideStates(size_t from);
    // Null entries until the list holds the index.
    void GrowSlideStates(int32_t index);
    // The time parent's clock for the slide, or null.
    TimeContext* GetDrivingClock(int32_t index) const;
    // The time parent's active slide, or -1.
    int32_t GetTimeParentActiveSlide() const;
    void ResizeOwnSlideStates(int32_t count, int32_t copyFrom);

    CVAsset* m_Owner;
    CVAsset* m_TimeParent = nullptr;
    CVAsset* m_Parent = nullptr;
    int32_t m_CurrentSlide = -1;
    bool m_Enabled = false;
    bool m_Wanted = false;
    bool m_KeepRange = false;
    // Mostly one state and a few children per node: their arrays are pool
    // cells while they are small.
    std::vector<std::unique_ptr<CVAssetSlideState>, CPoolAllocator<std::unique_ptr<CVAssetSlideState>>> m_SlideStates;
    using ChildList = std::vector<CVAsset*, CPoolAllocator<CVAsset*>>;
    ChildList m_Children;
};
