// The run-time instance of a component in a presentation's tree: its id, its
// current property values (a memento the component shares), the values it was
// made from, its place in the tree, its optional own clock, its active flag,
// its component (the real asset, loaded through the mediator on first use),
// its event registrations and the action that carries out the commands sent
// to it (made for each command: it holds nothing but the asset). Every
// component kind has a class of its own derived from this one; each such
// class calls Initialize at the end of each of its constructors, so that the
// creation hooks it replaces are the ones that run.
//
// An asset is at once a node of the link graph (the library links source
// assets there), an observer that can follow another asset's property changes
// and a subject that others can follow, an event listener (global freeze and
// thaw) and a command target.
//
// Everything here runs on the presentation's control thread. Subtree walks
// (cloning, id remapping) run on work lists, so any depth is safe.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "foundation/errors/ClassInfo.h"
#include "foundation/memory/SmallObjectPool.h"
#include "foundation/text/CString.h"
#include "foundation/values/GUID.h"
#include "foundation/values/ZVSharedPtr.h"
#include "playback/vasset/FastTreeNode.h"
#include "playback/vasset/PropertyObserver.h"
#include "properties/commands/VAssetCommandTarget.h"
#include "properties/containers/Memento.h"
#include "properties/containers/StateRestore.h"
#include "properties/events/IEventListener.h"
#include "zmfile/cf/SnapshotAsset.h"

class CAsset;
class CAssetAction;
class CAssetScriptObject;
class CEvent;
class CEventController;
class CEventDispatch;
class CEventSourceManager;
class CPresentationData;
class CVAssetMediator;
class CVAssetNode;
class CVAssetSlideState;
class CVAssetTimeContext;
class DynamicObjectHelper;
class IVAssetMediator;

class CVAsset : public CVAssetGraphNode,
                public CPropertyObserver,
                public CPropertySubject,
                public IEventListener,
                public IVAssetCommandTarget,
                public IVAssetMementos,
                public ISnapshotAsset,
                public CPooledAllocation<CVAsset> {
public:
    // Old asset id to the id of its copy.
    using IdMap = std::map<CGUID, CGUID>;
    // A clock of the source tree to the clock of its copy.
    using TimeContextMap = std::map<CVAssetTimeContext*, CVAssetTimeContext*>;

    // An empty instance: no memento yet.
    explicit CVAsset(CPresentationData* presentation);
    // The given memento (which must not be empty) becomes the initial one:
    // every maker hands over a fresh memento, so it is adopted, not copied.
    // The current memento is a copy of it; the id stays null until SetId.
    CVAsset(const CMementoPtr& memento, CPresentationData* presentation);
    // A new instance of the same state: a fresh id (also written as the
    // memento's Id), a tree node with the other's node id, a copy of the
    // clock, the same presentation, mediator and library source id.
    CVAsset(const CVAsset& other);
    CVAsset& operator=(const CVAsset&) = delete;
    // Drops the component (announced) and, for a run-time instance, counts
    // itself out of the asset it was made from.
    ~CVAsset() override;

    // ---- Graph node operations the asset answers

    // Readies the asset for its event registrations (bound to the
    // presentation's registry, made on first use) and its commands; the
    // graph links stay.
    void Initialize() override;
    // Priority (37) of the current memento.
    int32_t GetPriority() const override;
    const CGUID& GetId() const override { return m_Id; }
    // The held component follows: its virtual-asset id, and its event target
    // id while that is still null.
    void SetId(const CGUID& id) override;

    // The link-graph neighbours that are virtual assets; null for an index
    // outside the list or a node of another kind.
    CVAsset* GetGraphChild(int32_t index) const;
    CVAsset* GetGraphParent(int32_t index) const;

    // ---- What a snapshot reads

    const CGUID& GetSnapshotId() const override { return m_Id; }
    ISnapshotAsset* GetSnapshotGraphParent() const override { return GetGraphParent(0); }
    ISnapshotAsset* GetSnapshotTreeParent() const override;
    ISnapshotAsset* GetSnapshotTimeParent() const override;
    const CVAssetTimeContext* GetSnapshotTimeContext() const override { return GetTimeContext(); }
    int32_t GetSnapshotTypeCode() const override { return GetValues() ? GetValues()->GetTypeCode() : 0; }
    // The tree node's slide states.
    bool GetSnapshotSlide(int32_t index, CSnapshotSlideEntry& out) const override;
    int32_t GetSnapshotSlideCount() const override;

    // ---- The asset's own virtual operations

    // Takes the component (the asset then holds it), lets it share the
    // asset's memento and points it back at the asset and its id (its event
    // target id too, the first time); a component given up no longer points
    // here and its removal is announced. With notify, the new one is
    // announced unless the asset is a library source.
    virtual void SetRealAssetHandle(const ZVSharedPtr<CAsset>& component, bool notify);
    // The same for a component not held by any handle yet; null drops it.
    virtual void SetRealAssetComponent(CAsset* component, bool notify);
    // Either memento handed out may be written through, so the current one
    // is made first (see GetMemento).
    virtual CMemento* GetInitialMemento() const
    {
        CurrentMemento();
        return m_InitialMemento.Get();
    }
    // The saved memento, when there is one, takes the initial values.
    virtual void ResetSavedMemento();
    // One script object, at index 0; other indexes are ignored.
    virtual void SetScriptObject(int32_t index, CAssetScriptObject* object);
    virtual CAssetScriptObject* GetScriptObject(int32_t index) const;
    // Property 36 of the memento.
    virtual CString GetName() const;
    virtual void SetName(const CString& name);
    // The mediator disposes the subtree, children first.
    virtual void DisposeThroughMediator();
    // The slide clock's times, for the loaded component's per-frame hook.
    virtual void Sync(int32_t contextTime, int32_t contextDelta, int32_t clockDelta, bool first);
    // True for kinds whose clock follows the slide they belong to.
    virtual bool FollowsSlideClock() const { return false; }
    // The loaded component's own; nothing before one is loaded.
    virtual void Freeze();
    virtual void Thaw();
    // The current values. Until they are first asked for they are the
    // initial ones, and the copy is made then: many assets (most library
    // sources) never have values of their own apart from their initial ones.
    virtual CMemento* GetMemento() const { return CurrentMemento().Get(); }
    // The current values for reading only: the initial ones while the
    // current ones are not made. Null without either.
    const CMemento* GetValues() const { return m_Memento ? m_Memento.Get() : m_InitialMemento.Get(); }
    // The initial memento becomes the given one; the current one takes its
    // values (when there is none yet, it is copied from them when first
    // needed).
    virtual void SetInitialMemento(const CMementoPtr& memento);
    // The initial values become the base's overlaid with the overrides, and
    // the current ones a copy of them (an instance's start from its source's).
    void StartFrom(const CMemento& base, const CPropertyContainer& overrides);
    // The asset, and its component when held, use the given memento.
    virtual void ShareMemento(const CMementoPtr& memento);
    // The held component takes the current values (and the asset's id when it
    // has none); listeners of the memento mean the change is announced.
    virtual void ApplyMemento();
    virtual void RefreshComponent();
    virtual void OnCreated() {}
    virtual void SortComponentChildren();
    virtual void SortComponentChildrenOfKind(uint32_t kind);
    // A copy of this asset's own kind; registered with the mediator and given
    // copies of the children as the flags ask.
    virtual CVAsset* CreateCopy(bool copyChildren, bool registerCopy) = 0;
    // A copy of the subtree with copies of the components, every id taken to
    // its copy's in the copies' slide states (the seed map adds pairs of its
    // own). With notify, every copy is registered.
    virtual CVAsset* Clone(bool notify, const IdMap* seedIdMap);
    // Stored by the kinds that play on a clock of their own.
    virtual void SetUnclocked(bool /*unclocked*/) {}
    // Media kinds finish their activation in their component.
    virtual bool CompleteActivation() { return true; }
    virtual bool IsActivationComplete() { return true; }
    virtual void OnSlideStateApplied() {}
    // A slide state's values: a copy of them when the asset has none; else,
    // without a dynamic helper, its properties over the current ones and its
    // behaviour parameters into those of the same name unless a parameter is
    // the same on every slide (a script's value then stays); then applied to
    // the component.
    void MergeSlideMemento(const CVAssetSlideState& state);
    // Whether the parameter is equal in every slide state's memento (null
    // entries skipped), compared with the reference state's, by default the
    // current one. A reference without a memento or parameters, and any state
    // without them, is a generic failure.
    bool IsParameterSameOnAllSlides(const CString& name, const CVAssetSlideState* reference = nullptr) const;
    virtual void OnSlideLeft(int32_t /*index*/) {}
    // Clone without the remapping: copies join the copies of their clocks
    // (the map collects them) and the id map collects old to new ids.
    virtual CVAsset* CloneInto(TimeContextMap& timeContexts, IdMap& ids, bool notify);
    // "onAttach" is queued, the own clock starts, the children that may
    // activate do, the event registrations are entered, and the activation
    // is announced.
    virtual void OnActivate(int32_t offset);
    // The slide is left (announced), the own clock stops and the event
    // registrations are taken out. True.
    virtual bool OnDeactivate();
    // The action that carries out one command: a plain CAssetAction; media
    // kinds make their own. Null when none could be made.
    virtual std::unique_ptr<CAssetAction> MakeAction();
    // Enter and take out the asset's event registrations.
    virtual void Connect();
    virtual void Disconnect();
    // Back to the asset's initial state; kinds redo here what depends on
    // it. The base has nothing of its own to restore yet.
    virtual void ResetState() {}

    // ---- Activation

    // True when the asset is (now) active. The first time: the flag, then
    // OnActivate; under a parent the mediator links the components (no
    // mediator, or no component after it, raises) and the attachment is
    // announced; unless scripting is off, the component's event sources
    // are reset and the kind completes its activation.
    bool Activate(int32_t offset);
    // False when the asset was not active. Else the component hears of it,
    // under a parent the mediator unlinks the components (none raises) and,
    // when the parent is active, the detachment is announced; then
    // OnDeactivate.
    bool Deactivate();
    bool IsActive() const { return m_Active; }

    // ---- Identity, presentation and mediator

    // Client mode (scripting off), from the presentation, else process-wide.
    bool IsScriptingOff() const;

    int32_t GetTypeCode() const;
    // The id of the asset this one was made from.
    const CGUID& GetNodeId() const;
    void SetNodeId(const CGUID& id);
    // The presentation the asset belongs to; null for none.
    CPresentationData* GetPresentation() const { return m_Presentation; }
    CEventDispatch* GetEventDispatch() const;
    CEventController* GetEventRegistry() const;
    IVAssetMediator* GetMediator() const { return m_Mediator; }
    void SetMediator(IVAssetMediator* mediator) { m_Mediator = mediator; }

    // ---- Tree and clocks

    // The asset's place in the tree, made on first use: most library sources
    // never join the tree and never need one.
    CVAssetNode* GetTreeNode() const { return m_Node ? m_Node.get() : MakeTreeNode(); }
    // Null while none was made.
    CVAssetNode* FindTreeNode() const { return m_Node.get(); }
    // What the place answers, without making one: an asset never placed has
    // no parent, no time parent and no slide state.
    CVAsset* GetTreeParent() const;
    CVAsset* GetTreeTimeParent() const;
    CVAssetSlideState* GetTreeSlide(int32_t index) const;
    // Null unless the asset has a clock of its own.
    CVAssetTimeContext* GetTimeContext() const { return m_Rare ? m_Rare->timeContext.get() : nullptr; }
    bool HasTimeContext() const { return GetTimeContext() != nullptr; }
    // The clock of the asset that drives this one, or null.
    CVAssetTimeContext* GetTimeParentContext() const;
    // Writes TimeIndependent (39) and makes or drops the own clock. A new
    // clock gets one blank slide and takes the children over from the clock
    // that drove them; a dropped one hands them to the clock that drives this
    // asset (or to none). A running asset starts or stops the clock.
    void SetHasTimeContext(bool on);

    // Moves the asset with its subtree under the new parent, to the clock
    // that will drive it there: the parent's own with useParentClock, else
    // the parent's time parent's, else a scene parent's own, else none. The
    // new parent must not lie below the asset (generic failure).
    void AttachTo(CVAsset* newParent, bool useParentClock);
    // The child moves under this asset (AttachTo, not the parent's own
    // clock). A dynamic parent announces the attachment; a dynamic child's
    // subtree gets states for this asset's current slide and its helper
    // fits its animation keys to the new parent.
    void AddChild(CVAsset* child);
    using CVAssetGraphNode::AddChild;
    // Out of the clock that drives it (with its subtree) and out of its
    // parent's child list.
    void Detach();
    // Through the mediator, which must be set (generic failure otherwise).
    bool AddChildThroughMediator(CVAsset* child);
    bool RemoveChildThroughMediator(CVAsset* child);
    void CopyChildrenTo(CVAsset* copy);
    // The presentation disposes the asset at the end of the frame.
    void QueueDisposal();
    // Detaches, drops every child (last first, each announced), drops the
    // component (announced), unregisters unless keepRegistration, forgets
    // every event listener of its id, and deletes itself.
    void Dispose(bool keepRegistration);
    // After a subtree copy: the ids in this subtree's slide states and clocks.
    void RemapIds(const IdMap& ids);

    // ---- Component

    // The component, loaded through the mediator when none is held yet; null
    // when none could be.
    CAsset* GetRealAsset();
    const ZVSharedPtr<CAsset>& GetRealAssetHandle() const { return m_RealAsset; }
    bool HasRealAsset() const { return !m_RealAsset.IsEmpty(); }
    // The change dispatcher hears that an asset of this type was added or
    // removed; both need a held component (generic failure).
    void AnnounceAdded();
    void AnnounceRemoved();

    // ---- Properties

    // Writes a property of the asset's class when the current value has the
    // same kind, else a behaviour parameter of that name and kind (a shared
    // parameter value takes a copy of the given one). False when nothing was
    // written; an unknown name is no error.
    bool SetPropertyByName(const CString& name, const CAttribute& value);
    // The current values saved as the snapshot, made on first use.
    CMemento* TakeSnapshot();
    CMemento* GetSavedMemento() const { return m_Rare ? m_Rare->savedMemento.Get() : nullptr; }
    // Follows a property change of the asset observed: a memento of the same
    // type code hands its value of the property over, with notification.
    void OnNotify(int32_t propertyId, CMemento* memento) override;

    // ---- Events

    // "onAttach" at this asset with the parent as "target", queued for the
    // presentation's next delivery of attachments.
    void FireAttach();
    // "onDetach" at this asset with the parent as "target" and, when not
    // null, the alternate source as "AlternateSource" (remembered), at once.
    void FireDetach(const CGUID& alternateSource);
    // A copy of the event at this asset with "AlternateSource", dispatched at
    // once; while nobody handles it and its delivery flag is 0, the same at
    // each parent. Whether some listener handled it.
    bool BubbleEvent(const CGUID& alternateSource, const CEvent& event);
    const CGUID& GetAlternateSource() const;
    // "onGlobalFreeze" freezes the component, "onGlobalThaw" thaws it; the
    // event is never reported as handled.
    bool OnEvent(const CEvent& event) override;

    // ---- Paths and commands

    // From this asset: "scene" (the root, through the mediator) and "this"
    // as the first name, "parent" anywhere, other names a child's (case of
    // A-Z ignored everywhere). "." parts the names; "\" before "." keeps the
    // period in the name. A name that no child matches gives null, also at
    // an asset without children.
    CVAsset* ResolvePath(const CString& path);
    // 30001-39998 go to the presentation (handled); then, with an own clock,
    // the time commands 20007-20015, whose argument counts and kinds are
    // checked (generic failure); else the asset's action.
    bool ExecuteCommand(int32_t command, const CAttribute* arguments, int32_t count, int32_t extra,
                        IVAssetResolver* resolver) override;
    IVAssetCommandTarget* FindByPath(const CString& path) override { return ResolvePath(path); }
    // Through the mediator; null without one.
    IVAssetCommandTarget* FindById(const CGUID& id) override;
    CMementoPtr GetInstanceMemento() const override { return CurrentMemento(); }

    // ---- What a loaded file's state restore reads and writes

    // The initial values: restored with the instance memento, so that a
    // later reset to them gives the same first-slide values.
    CMementoPtr GetKeptMemento() const override
    {
        CurrentMemento();
        return m_InitialMemento;
    }
    // The tree node's slide entries.
    int32_t GetSlideCount() const override;
    CMementoPtr GetSlideMemento(int32_t index) const override;
    bool IsRealAssetAttached() override;
    bool GetTimeContextSetting(const CString& name, CAttribute& value) override;

    // Made on first use (most assets register no events): null before
    // Initialize and once the asset is torn down.
    CEventSourceManager* GetEventSources() const
    {
        if (m_Rare && m_Rare->eventSources)
            return m_Rare->eventSources.get();
        return m_Ready ? MakeEventSources() : nullptr;
    }

    // ---- Run-time instances

    // Made when asked for and none exists (unless the clock given is the one
    // that drives the asset already).
    DynamicObjectHelper* GetDynamicObjectHelper(bool create, CVAssetTimeContext* timeContext);
    // Adopted at run time by the parent: the helper (made when missing) fits
    // the asset to the parent's slides, the state at the parent's current
    // slide takes its range (else every state the full range), and the
    // asset becomes dynamic (VAssetDynamic.cpp).
    void MakeDynamic(CVAsset* parent);
    bool IsDynamic() const { return m_IsDynamic; }
    void SetDynamic(bool dynamic) { m_IsDynamic = dynamic; }
    // The mediator whose detach or dispose queue holds the asset, told when
    // the asset goes; null when in none.
    void SetPendingIn(CVAssetMediator* mediator);
    CVAssetMediator* GetPendingIn() const { return m_Rare ? m_Rare->pendingIn : nullptr; }
    // Set while the presentation owns the asset (instances it made from the
    // file); an asset disposed of elsewhere then tells the presentation to
    // let go of it.
    void SetOwnedByPresentation(bool owned) { m_OwnedByPresentation = owned; }
    void IncrementDynamicInstances() { ++m_DynamicInstanceCount; }
    void DecrementDynamicInstances() { --m_DynamicInstanceCount; }
    int32_t GetDynamicInstanceCount() const { return m_DynamicInstanceCount; }

protected:
    CEventSourceManager* MakeEventSources() const;
    // Registers the asset for the presentation-wide freeze and thaw events.
    void ListenForGlobalFreezeAndThaw();
    // The held component takes the mediator's base URL (the presentation's
    // address; the library's, the same, for a definition), which its
    // relative media sources resolve against. Nothing without a component or
    // while the mediator has no address.
    void HandBaseURLToComponent();
    template <class Kind>
    CVAsset* CopyOf(const Kind& self, bool copyChildren, bool registerCopy)
    {
        return FinishCopy(new Kind(self), copyChildren, registerCopy);
    }
    // The clock SetHasTimeContext makes.
    virtual std::unique_ptr<CVAssetTimeContext> MakeTimeContext();
    // The copy of this asset alone that CloneInto puts in the copied tree:
    // a registered copy holding a copy of the component, in the copy of the
    // clock that drives this asset when that clock was copied.
    virtual CVAsset* CloneNode(TimeContextMap& timeContexts, IdMap& ids);

private:
    CVAsset* FinishCopy(CVAsset* copy, bool copyChildren, bool registerCopy);
    bool ExecuteTimeCommand(int32_t command, const CAttribute* arguments, int32_t count);
    void RemoveAllChildren();
    void ReleaseComponentLink();
    CVAssetNode* MakeTreeNode() const;
    CMemento& Memento() const;
    const CMementoPtr& CurrentMemento() const;

    // What only some assets ever hold (an own clock, a snapshot, a run-time
    // helper, an alternate source, a pending queue, event registrations, a
    // script object), made when first set: most assets, and nearly every
    // library source, hold none of it.
    struct CRareState : CPooledAllocation<CRareState> {
        std::unique_ptr<CVAssetTimeContext> timeContext;
        CMementoPtr savedMemento;
        std::unique_ptr<DynamicObjectHelper> dynamicHelper;
        CGUID alternateSource;
        // The mediator whose detach or dispose queue holds the asset.
        CVAssetMediator* pendingIn = nullptr;
        std::unique_ptr<CEventSourceManager> eventSources;
        CAssetScriptObject* scriptObject = nullptr;
    };
    CRareState& Rare() const;

    ZVSharedPtr<CAsset> m_RealAsset;
    // Made from the initial memento when first needed (CurrentMemento), on
    // the control thread like every use of the asset.
    mutable CMementoPtr m_Memento;
    CMementoPtr m_InitialMemento;
    IVAssetMediator* m_Mediator = nullptr;
    // Made from const accessors on first use, on the control thread like
    // every use of the asset.
    mutable std::unique_ptr<CVAssetNode> m_Node;
    // The id of the asset this one was made from (sources: their own).
    CGUID m_NodeId;
    CPresentationData* m_Presentation;
    // Made from const accessors on first use (event registrations), on the
    // control thread like every use of the asset.
    mutable std::unique_ptr<CRareState> m_Rare;
    CGUID m_Id;
    // Of a source: its run-time instances (every instance made from the file).
    int32_t m_DynamicInstanceCount = 0;
    bool m_Active : 1 = false;
    bool m_IsDynamic : 1 = false;
    bool m_OwnedByPresentation : 1 = false;
    // Between Initialize and the teardown: commands run and event
    // registrations can be made. And whether the asset's events are
    // connected, for a manager made later.
    bool m_Ready : 1 = false;
    bool m_EventsConnected : 1 = false;
    CInstanceCounter<g_ClassInfo_CVAsset, CVAsset> m_Instance;
};
