// The base of every component: identity (a process-wide asset id, the type
// code and the type name), the parent and the children in one priority-ordered
// list per child kind, the properties in a shared memento, the presentation
// host, the virtual asset that holds it, and its picking, freezing and melting
// state.
//
// A component never owns its children: the lists hold plain pointers, and the
// owners of components (their virtual assets, the library) delete them. A
// component that goes leaves its parent's list and leaves its children without
// a parent, so no pointer to it is left behind.
//
// Trees come from files, so every walk over a subtree (traversal, cloning,
// the attached flag, removal) runs on a work list: any depth is safe.
//
// A component belongs to the control thread of its player; only the asset-id
// counter and the live count are shared by all players, and both are atomic.
// The operations are split by job: Asset.cpp (identity, properties, memento,
// reports), AssetChildren.cpp, AssetTraversal.cpp, AssetClone.cpp,
// AssetEvents.cpp (event sources, mouse delivery), AssetParameters.cpp
// (behaviour parameters, other instances).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "components/asset/AssetEventSourceManager.h"
#include "components/asset/AssetTracking.h"
#include "components/traversal/MouseEvents.h"
#include "foundation/errors/ClassInfo.h"
#include "foundation/text/CString.h"
#include "foundation/values/GUID.h"
#include "properties/containers/Memento.h"

class CAttribute;
class CBVSParam;
class CEvent;
class CEventController;
class CImageBase;
class CMeltHandler;
class CNode;
class CSharedBuffer;
class CTrackedObject;
class CUpdateMessenger;
class CVAsset;
class IActivationHost;
class IRenderObject;

class CAsset {
public:
    using ChildList = std::vector<CAsset*>;
    // One list per child kind (ChildKindOf), kinds in ascending order.
    using ChildMap = std::map<uint32_t, ChildList>;

    // The type name is the kind's row name in the type table ("Group"). The
    // component has no memento and no host until Initialize.
    CAsset(const CString& typeName, int32_t typeCode);
    CAsset(const CAsset&) = delete;
    CAsset& operator=(const CAsset&) = delete;
    virtual ~CAsset();

    // ---- Identity and lifetime

    // Unique in the process (never reused); 1 for the first component made.
    int32_t GetAssetId() const { return m_AssetId; }
    int32_t GetTypeCode() const { return m_TypeCode; }
    const CString& GetTypeName() const { return m_Type; }
    ITrackedObject& GetTrackedObject() { return m_Tracking; }
    // The positioned component, or null for other kinds.
    virtual CNode* AsNode() { return nullptr; }
    virtual const CNode* AsNode() const { return nullptr; }
    // The image or video, or null for other kinds.
    virtual CImageBase* AsImage() { return nullptr; }
    virtual const CImageBase* AsImage() const { return nullptr; }

    // Binds the component to its presentation: the host, the host's event
    // registry and a new memento of the type code, named type name + asset id
    // ("Group12"). A null host raises 0x800455F0.
    virtual void Initialize(IActivationHost* host);
    // The host given to Initialize, or null.
    IActivationHost* GetPresentation() const { return m_Host; }

    // ---- Copies (AssetClone.cpp)

    // CopyFrom when the other is a component other than this one; a null
    // other raises 0x800455F0. Kinds replace it to copy only from their own
    // kind, and add what they hold.
    virtual void Assign(const CAsset* other);
    // A new component of the same kind and host through the component factory,
    // assigned from this one; deep: with a clone of every child, in order. A
    // failure raises 0x800455F0 and leaves nothing of the copy behind.
    virtual CAsset* Clone(bool deep);
    // The common part of Assign: type name, type code, host, every property
    // (the memento keeps its holders) and the frozen and melt flags. Needs the
    // memento of an initialised component.
    void CopyFrom(const CAsset& other);

    // ---- The scene walk (AssetTraversal.cpp)

    // Depth first: PreTraverse; when it answers true and the component is not
    // frozen (or is melting), every child (kinds ascending, lists in order),
    // then PostTraverse; last the melt handler's after-walk step. With a null
    // context only that last step runs.
    void Traverse(CUpdateMessenger* context);
    // Reads Active (telling this component and its direct children of a
    // change) and, when active and not held frozen, pushes the pick state.
    // True when active; an inactive component pushes nothing.
    virtual bool PreTraverse(CUpdateMessenger& context);
    // Pops what PreTraverse pushed, learning whether anything in the subtree
    // is pick enabled, and counts the component in the frame statistics.
    virtual void PostTraverse(CUpdateMessenger& context);
    // The component's render item; none in the base.
    virtual IRenderObject* GetRenderItem() { return nullptr; }

    // ---- Per-frame and media hooks

    virtual void Idle() {}
    // Forwarded unchanged by the virtual asset each frame: the time of its
    // time context, that context's delta and the clock delta, in milliseconds.
    virtual void OnTime(int32_t /*contextTime*/, int32_t /*contextDelta*/, int32_t /*clockDelta*/) {}
    virtual void Prepare() {}
    // Told when the virtual asset holding the component became inactive.
    virtual void OnInactive() {}
    // Asked by the virtual asset to bring what it shows up to date.
    virtual void Refresh() {}
    // Stop and resume media playback with the whole presentation.
    virtual void Freeze() {}
    virtual void Thaw() {}
    // Media components keep their data in a shared buffer.
    virtual bool HasSharedBuffer() const { return false; }
    virtual CSharedBuffer* GetSharedBuffer() { return nullptr; }
    // Takes the other component's buffer, with that buffer's content id.
    virtual void ShareBufferFrom(CAsset* /*other*/, const CGUID& /*contentId*/) {}

    // ---- Memento and properties

    // Into the target: this memento's type code and properties.
    virtual void CopyMementoTo(CMemento* target) const;
    // From the source: its type code and properties, marking the memento changed.
    virtual void SetMementoFrom(const CMemento* source);
    const CMementoPtr& GetMementoHolder() const { return m_Memento; }
    // From now on reads and writes go to the other handle's memento, shared
    // with its other holders; an empty handle leaves the component without one.
    virtual void ShareMemento(const CMementoPtr& memento);
    bool HasMemento() const { return !m_Memento.IsEmpty(); }
    // Raises 0x800455F0 for a component without memento.
    CMemento& GetMemento() const;
    // Set at construction and by SetMementoFrom; the text component clears it.
    bool IsMementoChanged() const { return m_MementoChanged; }
    void SetMementoChanged(bool changed) { m_MementoChanged = changed; }

    // Name (36), Active (38) and Priority (37). The getters read the class
    // default (empty, true, 0) while the component has no memento; the
    // setters need one (else 0x800455F0).
    const CString& GetName() const;
    virtual void SetName(const CString& name);
    const bool& GetActive() const;
    void SetActive(bool active);
    // Read through this by the child-list order.
    virtual const int32_t& GetPriority() const;
    void SetPriority(int32_t priority);

    // The base for the component's relative source addresses.
    virtual void SetBaseURL(const CString& url) { m_BaseURL = url; }
    const CString& GetBaseURL() const { return m_BaseURL; }
    // Whether the presentation may read the resolved source: its origin
    // policy decides; a component of no presentation, or of a host without
    // a policy, may.
    bool MayReadSource(const CString& url) const;

    // ---- Parent and children (AssetChildren.cpp)

    // Files the child under its kind's list in priority order and gives it this
    // component's attached flag; a child of another parent moves (with the
    // parent alert). Refused (alert, error, nothing changed): a kind that may
    // not hang here (0x8004574F), this component itself or one of its
    // ancestors (0x8004574E). Needs an initialised component (0x800455F0); a
    // null child does nothing.
    virtual void AddChild(CAsset* child);
    // Takes the child out of its list; it gets no parent and is detached. A
    // child of another parent is only reported; a parentless one is left
    // alone; a null child raises 0x800455F0.
    virtual void RemoveChild(CAsset* child);
    // Removes every child, last kind and last child first; recursive: every
    // removed child's subtree too. Nothing is deleted; the kinds stay.
    virtual void RemoveAllChildren(bool recursive);
    // The child's parent removes it, or a parentless child just loses the
    // pointer; null does nothing.
    static void DetachFromParent(CAsset* component);
    bool CanAttachChild(const CAsset* component) const;

    CAsset* GetParent() const { return m_Parent; }
    virtual void SetParent(CAsset* parent) { m_Parent = parent; }
    // 0 for a kind without a list.
    int32_t GetChildCount(uint32_t kind) const;
    // Kinds whose list has become empty still count.
    int32_t GetChildKindCount() const { return static_cast<int32_t>(m_AssetMap.size()); }
    // Null for a kind without a list or an index outside it.
    CAsset* GetChild(uint32_t kind, int32_t index) const;
    // The index-th kind in ascending order (below 0 counts as 0); 0 past the last.
    uint32_t GetChildKind(int32_t index) const;
    // The kind's list, made empty when missing.
    ChildList& GetOrCreateChildList(uint32_t kind) { return m_AssetMap[kind]; }
    void EnsureChildKind(uint32_t kind) { m_AssetMap.try_emplace(kind); }
    const ChildMap& GetChildMap() const { return m_AssetMap; }
    // Priority order, highest first; equal priorities keep their order.
    void SortChildren(uint32_t kind);
    void SortAllChildren();

    // The whole subtree takes the flag (a component tells its own hook when
    // its flag changes). A scene stays attached and only passes it on.
    virtual void SetAttached(bool attached);
    bool IsAttached() const { return m_Attached; }

    // ---- Virtual asset and events

    // Set together by the virtual asset that takes the component (null and
    // the null id when it lets go).
    void SetVirtualAsset(CVAsset* asset, const CGUID& id);
    virtual CVAsset* GetVirtualAsset() const { return m_VirtualAsset; }
    // The null id while no virtual asset holds the component.
    const CGUID& GetVirtualAssetId() const { return m_VirtualAssetId; }
    // Taken once: later ids are ignored. The event sources observe the lists
    // of that id from then on.
    void SetEventTargetId(const CGUID& id);
    const CGUID& GetEventTargetId() const { return m_EventTargetId; }
    CEventController* GetEventRegistry() const { return m_EventRegistry; }

    // ---- Event sources and mouse delivery (AssetEvents.cpp)

    // The sixteen mouse events, each with UpdateMouseFlags as its callback.
    virtual void RegisterMouseEventSources();
    // Registers them again (observing lists made anew) and clears pointer over.
    virtual void ResetEventSources();
    // The event-source callback: every mouse flag is recomputed from the
    // registry (its arguments are not used); has mouse listeners is their OR.
    void UpdateMouseFlags(CAsset* owner, bool connected);
    CAssetEventSourceManager& GetEventSources() { return m_EventSourceManager; }
    const CAssetEventSourceManager& GetEventSources() const { return m_EventSourceManager; }
    // Whether the flag of a mouse event id is set; false for other ids.
    bool HasMouseListener(int32_t eventId) const;

    // Delivery to the component under the pointer (target) and up its parents.
    // Each component that listens gets an event addressed to its virtual
    // asset, with "object" (the target's virtual asset), "positionX" and
    // "positionY". Climbing stops at a handled or stopped event and at the
    // freeze boundary: a frozen component whose parent is not frozen.
    //
    // A down (8, 12, 16) or double-click (11, 15, 19) id: delivered where the
    // button's down flag is set, or its double-click flag for a double-click
    // id. True when handled. Another id raises the generic failure.
    bool BubbleButtonDown(CAsset* target, int32_t eventId, const CPointerPosition& position);
    // An up id (9, 13, 17), where the button's up flag is set.
    bool BubbleButtonUp(CAsset* target, int32_t eventId, const CPointerPosition& position);
    // A click id (10, 14, 18), where the pointer is over and the click flag set.
    bool BubbleClick(CAsset* target, int32_t eventId, const CPointerPosition& position);
    // "onMouseOver" where the flag is set, until one component handled it
    // (handledBelow: one below the target already did); every component on
    // the way has the pointer over it.
    void BubbleMouseOver(CAsset* target, const CPointerPosition& position, bool handledBelow);
    // "onMouseOut" in the same way, clearing pointer over.
    void BubbleMouseOut(CAsset* target, const CPointerPosition& position, bool handledBelow);
    // The grouped events go to this component alone, where it listens.
    void RaiseGroupedMouseOver(CAsset* target, const CPointerPosition& position);
    void RaiseGroupedMouseOut(CAsset* target, const CPointerPosition& position);
    // Set by mouse-over and cleared by mouse-out bubbling.
    bool IsPointerOver() const { return m_PointerOver; }

    // ---- Behaviour parameters (AssetParameters.cpp)

    // Each needs the memento (else the generic failure).
    // A parameter of the same name is overwritten, else a copy is appended.
    void AddParameter(const CBVSParam& parameter);
    void RemoveParameter(const CString& name);
    // Null when absent.
    CBVSParam* FindParameter(const CString& name) const;
    int32_t GetParameterCount() const;
    // Null without parameters; an index outside them raises the generic failure.
    CBVSParam* GetParameterAt(int32_t index) const;
    void ClearParameters();

    // ---- Other instances (AssetParameters.cpp)

    // Instances are the presentation's other virtual assets with this
    // component's virtual-asset id, as the host's mediator lists them. Without
    // a virtual asset, host or mediator: 0, null, nothing.
    int32_t CountOtherInstances() const;
    // The n-th other instance's component, loaded on demand; null past the last.
    CAsset* GetOtherInstance(int32_t index) const;
    // Every other instance whose current value differs takes the value; equal
    // values are left alone, so no change is announced for them.
    void SetInstanceProperty(int32_t propertyId, const CAttribute& value);

    // ---- Picking, freezing and melting

    bool HasMouseListeners() const { return m_HasMouseListeners; }
    // This walk: the component or one around it listens to the mouse.
    bool IsPickEnabled() const { return m_PickEnabled; }
    // This walk: the component or something below it is pick enabled.
    bool IsSubtreePickable() const { return m_SubtreePickable; }
    // Whether the last render pass found the component visible.
    bool IsRenderVisible() const { return m_RenderVisible; }
    void SetRenderVisible(bool visible) { m_RenderVisible = visible; }
    // Active as the last PreTraverse read it.
    bool GetActiveCache() const { return m_ActiveCache; }

    // The subtree follows; a child cannot thaw inside a frozen parent.
    void SetFrozen(bool frozen);
    // Whether the melt handler withholds the event from the component's
    // scripts; false without a handler.
    bool IsEventSuppressed(int32_t eventId) const;
    bool IsFrozen() const { return m_Frozen; }
    // Whether script handlers of this component's mouse events run; on until
    // a script turns them off.
    bool GetMouseEvents() const { return m_MouseEvents; }
    void SetMouseEvents(bool on) { m_MouseEvents = on; }
    // Passing the current walk although frozen.
    bool IsMelting() const { return m_Melting; }
    void SetMelting(bool melting) { m_Melting = melting; }
    // Marked to melt after the current walk.
    bool NeedsMelt() const { return m_NeedsMelt; }
    void SetNeedsMelt(bool needsMelt) { m_NeedsMelt = needsMelt; }
    CMeltHandler& GetOrCreateMeltHandler();
    // Raises 0x800455F0 before the handler is made.
    CMeltHandler& GetMeltHandler() const;
    bool HasMeltHandler() const { return m_MeltHandler != nullptr; }

    // ---- Reports

    // Appends the component's name block to the HTML memory report.
    virtual void WriteHtmlReport(CString& text);
    // Hands the record the sizes of the members; kinds add theirs after.
    virtual void ReportMemory(CTrackedObject& record);

protected:
    // Told after the Active value changed (on this component and its children).
    virtual void OnActiveChanged(bool /*active*/) {}
    // Told when the attached flag changes.
    virtual void OnAttachedChanged(bool /*attached*/) {}
    // Told after joining the new parent's list.
    virtual void OnAttach(CAsset* /*parent*/) {}
    // Told before leaving the old parent's list.
    virtual void OnDetach(CAsset* /*parent*/) {}

    // The scene marks its id before it is initialised.
    void SetAssetId(int32_t id) { m_AssetId = id; }
    // Scene, camera, layer and light: their own mouse listeners do not make
    // them pick enabled.
    void SetPickExempt(bool exempt) { m_PickExempt = exempt; }
    void SetPointerOver(bool over) { m_PointerOver = over; }
    bool* GetMouseListenerFlags() { return m_MouseListenerFlags; }
    // A behaviour copies the flag along with its state.
    void SetHasMouseListeners(bool has) { m_HasMouseListeners = has; }
    // Sets this component's flag (and tells its hook of a change) without
    // passing it on; a scene replaces it to stay attached.
    virtual void ApplyAttached(bool attached);
    // The attached flag for every component below this one.
    void SetAttachedBelow(bool attached);

private:
    // The pick flags this component pushes for its subtree.
    void PushPickState(CUpdateMessenger& context);
    // True when the child is this component or one of its ancestors.
    bool IsSelfOrAncestor(const CAsset* child) const;
    // Files the child in its kind's list after every sibling of at least its priority.
    void InsertByPriority(ChildList& list, CAsset* child);
    // At the end of the component's walk: the melt handler's step.
    void FinishTraversal();
    // Parent and children forget this component; it is going.
    void Unlink();
    // Delivers the mouse event here (see the bubbling operations); true when
    // a listener handled it. The event is left as the listeners saw it.
    bool DispatchMouseEvent(CEvent& event, const CAsset* target, const CPointerPosition& position);
    // The parent a bubbling delivery climbs to after this component, or null.
    CAsset* NextInBubble(const CEvent& event) const;
    // The button deliveries: from here up, each component for which listens
    // answers true gets the event, until one handles it.
    bool BubbleButtonEvent(CAsset* target, int32_t eventId, const CPointerPosition& position,
                           bool (*listens)(const CAsset& component, int32_t eventId));
    // Over and out: pointer over is set to over on the way.
    void BubbleHover(CAsset* target, int32_t eventId, const CPointerPosition& position, bool handledBelow, bool over);

    int32_t m_AssetId;
    CAsset* m_Parent = nullptr;
    CString m_Type;
    bool m_Attached = false;
    bool m_MementoChanged = true;
    ChildMap m_AssetMap;
    CMementoPtr m_Memento;
    CGUID m_EventTargetId;
    IActivationHost* m_Host = nullptr;
    int32_t m_TypeCode;
    bool m_PickEnabled = false;
    bool m_SubtreePickable = false;
    bool m_HasMouseListeners = false;
    bool m_MouseEvents = true;
    // One per mouse event id, in the order 4, 5, 8, 9, 11, 10, 12, 13, 15,
    // 14, 16, 17, 19, 18, 6, 7 (kMouseFlagEvents); UpdateMouseFlags fills them.
    bool m_MouseListenerFlags[kMouseFlagCount] = {};
    bool m_RenderVisible = true;
    bool m_ActiveCache = false;
    CVAsset* m_VirtualAsset = nullptr;
    CGUID m_VirtualAssetId;
    CString m_BaseURL;
    CEventController* m_EventRegistry = nullptr;
    bool m_PointerOver = false;
    // Set while the mouse sources register (RegisterMouseEventSources).
    bool m_MouseFlagsDeferred = false;
    bool m_PickExempt = false;
    bool m_Frozen = false;
    bool m_Melting = false;
    bool m_NeedsMelt = false;
    CAssetEventSourceManager m_EventSourceManager{this};
    std::unique_ptr<CMeltHandler> m_MeltHandler;
    CAssetTracking m_Tracking;
    CInstanceCounter<g_ClassInfo_CAsset, CAsset> m_Instance;
};
