/*
 * Gives a virtual asset its values, its component, its place in the tree and its clock. The
 * initial memento is cloned on first use into a working memento, which the asset shares with the
 * component it holds. AttachTo puts the asset below a parent and on a clock; Activate then starts
 * that clock, activates the children and links the component to the parent's, and Deactivate
 * undoes this. Seldom needed state sits in one block made on demand. Commands go to the
 * presentation, the asset's clock or an action, and copies are made as whole trees whose ids are
 * remapped at the end.
 */
#include "playback/vasset/VAsset.h"

#include <vector>

#include "components/asset/Asset.h"
#include "components/asset/VAssetMediator.h"
#include "foundation/errors/ZVException.h"
#include "foundation/math/FloatToInt.h"
#include "foundation/values/ComponentTypes.h"
#include "playback/actions/AssetAction.h"
#include "playback/presentation/Presentation.h"
#include "playback/presentation/PresentationData.h"
#include "playback/vasset/DynamicObjectHelper.h"
#include "playback/vasset/PathTokenizer.h"
#include "playback/vasset/VAssetMediator.h"
#include "playback/vasset/VAssetNode.h"
#include "playback/vasset/VAssetTimeContext.h"
#include "properties/attributes/AttributeReaders.h"
#include "properties/attributes/SharedValueWrite.h"
#include "properties/containers/BVSParam.h"
#include "properties/containers/ClientMode.h"
#include "properties/containers/DynamicParamHolder.h"
#include "properties/events/BuiltInEvents.h"
#include "properties/events/Event.h"
#include "properties/events/EventController.h"
#include "properties/events/EventDispatch.h"
#include "properties/events/EventParameters.h"
#include "properties/events/EventSourceManager.h"
#include "properties/events/EventTargets.h"
#include "properties/ids/PropertyTable.h"

namespace {

constexpr const char16_t* kAlternateSourceParameter = u"AlternateSource";

// kToTerminator stands where FindChildByName passes a length, so the text is a literal read up to
// its terminator.
bool IsName(const CString& name, const char16_t* text)
{
    return name.EqualsText(text, kToTerminator, false);
}

// An asset never placed in the tree has no children.
CVAsset* FindChildByName(const CVAsset& parent, const CString& name)
{
    const CVAssetNode* node = parent.FindTreeNode();
    // The first match in child order wins, so of two children with the same name the later one
    // cannot be reached by a path.
    for (int32_t i = 0; node && i < node->GetChildCount(); ++i) {
        CVAsset* child = node->GetChild(i);
        if (child->GetName().EqualsText(name.GetText(), name.GetLength(), false))
            return child;
    }
    return nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// Construction

CVAsset::CVAsset(CPresentationData* presentation) : m_Presentation(presentation) {}

// Delegates first, so the object counts as constructed before the check: a throw from this body
// runs the destructor, which must cope with an asset that has no values yet.
CVAsset::CVAsset(const CMementoPtr& memento, CPresentationData* presentation) : CVAsset(presentation)
{
    ZV_CHECK(memento, kErrorGeneric, "an asset made from no memento");
    SetInitialMemento(memento);
}

// The bases start out empty, so the copy has no graph links, follows no subject and has no
// observers. Only the mediator, the node id and the presentation carry over as they are; values
// and clock are copied below, while tree place and component are left to the caller.
CVAsset::CVAsset(const CVAsset& other)
    : CVAssetGraphNode(),
      CPropertyObserver(),
      CPropertySubject(),
      IEventListener(),
      IVAssetCommandTarget(),
      IVAssetMementos(),
      ISnapshotAsset(),
      m_Mediator(other.m_Mediator),
      m_NodeId(other.m_NodeId),
      m_Presentation(other.m_Presentation)
{
    m_Id.Create();
    ZV_CHECK(other.GetValues(), kErrorEmptyPointer, "an asset without properties");
    CMementoPtr memento = other.GetValues()->CloneMemento();
    // The cloned values still carry the source's id. The new one is written in before they become
    // the initial memento, so m_Id and the id property agree from the start.
    memento->SetGuid(kPropertyId, m_Id);
    SetInitialMemento(memento);
    if (const CVAssetTimeContext* clock = other.GetTimeContext())
        Rare().timeContext = std::make_unique<CVAssetTimeContext>(this, *clock);
    CopyLibrarySourceId(other.GetLibrarySourceId());
}

CVAsset::~CVAsset()
{
    // A destructor is noexcept by default, so an exception leaving it would end the program.
    // Everything that may call listeners therefore stands inside the try.
    try {
        if (HasRealAsset()) {
            if (m_Mediator)
                SetMark(0);
            // Parts of derived classes are already destroyed here, so the call names this class's
            // own version. It unlinks the component and announces the removal while the mediator
            // and the presentation can still be reached.
            CVAsset::SetRealAssetComponent(nullptr, true);
        }
        // A dynamic asset whose node id differs from its own id counts as an instance of the asset
        // with that node id. The source may be gone already, so it is looked up by id rather than
        // kept as a pointer.
        if (m_IsDynamic && GetNodeId() != m_Id && m_Presentation) {
            CVAsset* source = m_Presentation->FindAsset(GetNodeId());
            if (source && source != this)
                source->DecrementDynamicInstances();
        }
    } catch (...) {
        // A listener that fails on the announcement cannot stop the asset going.
        ReleaseComponentLink();
    }
    // The mediator named here lists this asset as pending and would otherwise keep a pointer to
    // it.
    if (CVAssetMediator* pendingIn = GetPendingIn())
        pendingIn->ForgetPending(this);
    if (m_OwnedByPresentation && m_Presentation && m_Presentation->GetPresentation())
        m_Presentation->GetPresentation()->ForgetInstancedAsset(this);
    m_Mediator = nullptr;
    m_Node.reset();  // leaves the tree while the asset is still whole
    // The clock goes after the tree node and before the event sources and the dynamic helper. The
    // members are reset by hand because their destruction order would otherwise follow the
    // declarations.
    if (m_Rare)
        m_Rare->timeContext.reset();
    m_Ready = false;
    m_EventsConnected = false;
    if (m_Rare) {
        m_Rare->eventSources.reset();
        m_Rare->dynamicHelper.reset();
    }
}

// Returns the asset to an unconnected state without a script object or event sources, and sets the
// flag without which ExecuteCommand refuses commands meant for the action.
void CVAsset::Initialize()
{
    if (m_Rare) {
        m_Rare->scriptObject = nullptr;
        m_Rare->eventSources.reset();
    }
    m_Ready = true;
    m_EventsConnected = false;
}

// Replaces whatever manager was there, so listeners registered with an earlier one are gone. It
// can be const because the rare state is made on demand even for a const asset.
CEventSourceManager* CVAsset::MakeEventSources() const
{
    std::unique_ptr<CEventSourceManager>& sources = Rare().eventSources;
    sources = std::make_unique<CEventSourceManager>(GetEventRegistry());
    // Connect may have run while there was no manager and could then only set the flag; a manager
    // made later catches up here.
    if (m_EventsConnected)
        sources->Connect();
    return sources.get();
}

std::unique_ptr<CAssetAction> CVAsset::MakeAction()
{
    return std::make_unique<CAssetAction>(this);
}

// The asset listens on the global target, not on its own id; the two events come back through
// OnEvent, which freezes or thaws the component.
void CVAsset::ListenForGlobalFreezeAndThaw()
{
    CEventSourceManager* sources = GetEventSources();
    sources->AddListener(g_GlobalEventTarget, kEventOnGlobalFreeze, this);
    sources->AddListener(g_GlobalEventTarget, kEventOnGlobalThaw, this);
}

std::unique_ptr<CVAssetTimeContext> CVAsset::MakeTimeContext()
{
    return std::make_unique<CVAssetTimeContext>(this);
}

// For callers that cannot go on without values: it throws where CurrentMemento would answer an
// empty pointer. The first call may create the working memento.
CMemento& CVAsset::Memento() const
{
    const CMementoPtr& memento = CurrentMemento();
    ZV_CHECK(memento, kErrorEmptyPointer, "an asset without properties");
    return *memento;
}

// The working memento is cloned from the initial one on first use, so later writes leave the
// initial values as they were and an asset whose values are never asked for pays for no clone. The
// answer is empty while neither exists.
const CMementoPtr& CVAsset::CurrentMemento() const
{
    if (!m_Memento && m_InitialMemento)
        m_Memento = m_InitialMemento->CloneMemento();
    return m_Memento;
}

// Allocates on first use, even for a const asset. Code that only reads, or only clears, tests
// m_Rare first so that assets without such state stay small.
CVAsset::CRareState& CVAsset::Rare() const
{
    if (!m_Rare)
        m_Rare = std::make_unique<CRareState>();
    return *m_Rare;
}

const CGUID& CVAsset::GetAlternateSource() const
{
    // The method answers a reference, so something that outlives the call must stand in when there
    // is no rare state.
    static const CGUID none;
    return m_Rare ? m_Rare->alternateSource : none;
}

void CVAsset::SetPendingIn(CVAssetMediator* mediator)
{
    // Setting no mediator on an asset without rare state changes nothing, so the block is not made
    // just to hold a null.
    if (mediator || m_Rare)
        Rare().pendingIn = mediator;
}

// ---------------------------------------------------------------------------
// Identity and presentation

int32_t CVAsset::GetPriority() const
{
    // An asset without values answers 0 here and an empty name in GetName, whereas GetTypeCode
    // throws, as no type could stand in for a missing one.
    const CMemento* values = GetValues();
    return values ? values->GetLong(kPropertyAssetPriority) : 0;
}

void CVAsset::SetId(const CGUID& id)
{
    m_Id = id;
    CAsset* held = m_RealAsset.Get();
    // A component shared with other holders may point back at another asset; only one that names
    // this asset is told of the new id.
    if (held && held->GetVirtualAsset() == this) {
        held->SetVirtualAsset(this, m_Id);
        held->SetEventTargetId(m_Id);
    }
}

int32_t CVAsset::GetTypeCode() const
{
    const CMemento* values = GetValues();
    ZV_CHECK(values, kErrorEmptyPointer, "an asset without properties");
    return values->GetTypeCode();
}

const CGUID& CVAsset::GetNodeId() const
{
    return m_NodeId;
}

void CVAsset::SetNodeId(const CGUID& id)
{
    m_NodeId = id;
}

CVAsset* CVAsset::GetGraphChild(int32_t index) const
{
    // These indexes count links of the graph node, a relation apart from the tree that CVAssetNode
    // keeps. Null is answered for an index out of range and also for a linked node that is not a
    // CVAsset.
    if (index < 0 || index >= GetChildCount())
        return nullptr;
    return dynamic_cast<CVAsset*>(GetChild(index));
}

CVAsset* CVAsset::GetGraphParent(int32_t index) const
{
    if (index < 0 || index >= GetParentCount())
        return nullptr;
    return dynamic_cast<CVAsset*>(GetParent(index));
}

CEventDispatch* CVAsset::GetEventDispatch() const
{
    return m_Presentation ? m_Presentation->GetEventDispatch() : nullptr;
}

CEventController* CVAsset::GetEventRegistry() const
{
    return m_Presentation ? m_Presentation->GetEventRegistry() : nullptr;
}

bool CVAsset::IsScriptingOff() const
{
    // The presentation's own mode decides when there is one; the leading :: picks the global
    // function for an asset without a presentation. Activate stops early when this is true.
    return m_Presentation ? m_Presentation->IsClientModeSet() : ::IsClientModeSet();
}

CString CVAsset::GetName() const
{
    const CMemento* values = GetValues();
    return values ? values->GetString(kPropertyAssetName) : CString();
}

void CVAsset::SetName(const CString& name)
{
    Memento().SetString(kPropertyAssetName, name);
}

void CVAsset::SetScriptObject(int32_t index, CAssetScriptObject* object)
{
    // Index 0 is the one slot kept: other indexes are ignored here and answered with null by
    // GetScriptObject. Clearing the slot makes no rare state.
    if (index == 0 && (object || m_Rare))
        Rare().scriptObject = object;
}

CAssetScriptObject* CVAsset::GetScriptObject(int32_t index) const
{
    return index == 0 && m_Rare ? m_Rare->scriptObject : nullptr;
}

// ---------------------------------------------------------------------------
// Mementos

void CVAsset::SetInitialMemento(const CMementoPtr& memento)
{
    ZV_CHECK(memento, kErrorEmptyPointer, "an initial memento that is none");
    m_InitialMemento = memento;
    // A working memento that already exists is overwritten in place rather than replaced, so the
    // component it was shared with keeps the same object. If there is none yet, CurrentMemento
    // clones the new values later.
    if (m_Memento)
        m_Memento->Assign(*memento);
}

void CVAsset::StartFrom(const CMemento& base, const CPropertyContainer& overrides)
{
    ZV_CHECK(m_InitialMemento, kErrorEmptyPointer, "an asset without initial values");
    // Rebuilds the initial values from the base with the overrides laid on top, then brings the
    // working memento level with them. Here the working memento is made at once instead of on
    // first use.
    m_InitialMemento->AssignOverlaid(base, overrides);
    if (m_Memento)
        m_Memento->Assign(*m_InitialMemento);
    else
        m_Memento = m_InitialMemento->CloneMemento();
}

void CVAsset::ResetSavedMemento()
{
    if (!GetSavedMemento())
        return;
    ZV_CHECK(m_InitialMemento, kErrorEmptyPointer, "a saved memento reset without initial values");
    // The saved memento lives in the rare state, so the test above has also shown that m_Rare
    // exists.
    m_Rare->savedMemento->Assign(*m_InitialMemento);
}

// The asset keeps the snapshot and hands out a plain pointer. A second snapshot is written into
// the same memento, so a pointer from an earlier call then shows the newer values.
CMemento* CVAsset::TakeSnapshot()
{
    CMementoPtr& saved = Rare().savedMemento;
    if (saved)
        saved->Assign(Memento());
    else
        saved = Memento().CloneMemento();
    return saved.Get();
}

int32_t CVAsset::GetSlideCount() const
{
    return m_Node ? m_Node->GetSlideCount() : 0;
}

CMementoPtr CVAsset::GetSlideMemento(int32_t index) const
{
    return m_Node ? m_Node->GetSlideMemento(index) : CMementoPtr();
}

// The asset and its component must use the same working memento, so both are switched together.
// The initial memento is left alone.
void CVAsset::ShareMemento(const CMementoPtr& memento)
{
    m_Memento = memento;
    if (CAsset* held = m_RealAsset.Get())
        held->ShareMemento(memento);
}

void CVAsset::HandBaseURLToComponent()
{
    CAsset* held = m_RealAsset.Get();
    if (!held || !m_Mediator)
        return;
    const CString base = m_Mediator->GetBaseURL();
    // With an empty base from the mediator, the component keeps the base it has.
    if (!base.IsEmpty())
        held->SetBaseURL(base);
}

void CVAsset::ApplyMemento()
{
    CAsset* held = m_RealAsset.Get();
    // The CurrentMemento call does more than test: it fills m_Memento on first use, which is why
    // the lines below may use the member directly.
    if (!held || !CurrentMemento())
        return;
    held->SetMementoFrom(m_Memento.Get());
    held->SetEventTargetId(m_Id);  // taken only while it has none
    if (m_Memento->HasListeners()) {
        if (CEventDispatch* dispatch = GetEventDispatch())
            dispatch->NotifyAssetChanged(this);
    }
}

void CVAsset::OnNotify(int32_t propertyId, CMemento* memento)
{
    // A change in this asset's own memento is already in place and would only be announced again.
    // Mementos of another type are passed over, because the property id is carried across
    // unchanged.
    if (!memento || !CurrentMemento() || memento == m_Memento.Get() ||
        memento->GetTypeCode() != m_Memento->GetTypeCode())
        return;
    const CAttribute* value = nullptr;
    if (memento->GetProperty(propertyId, value) && value)
        m_Memento->SetPropertyAndNotify(propertyId, *value);
}

bool CVAsset::SetPropertyByName(const CString& name, const CAttribute& value)
{
    CMemento& memento = Memento();
    int32_t id = 0;
    // Built-in properties come before dynamic parameters. Once the name is found here the search
    // ends: a value of another type is refused without trying a dynamic parameter of the same
    // name.
    if (memento.FindPropertyId(name, id)) {
        CAttribute current;
        GetPropertyAttribute(memento, id, current);
        if (current.GetType() != value.GetType())
            return false;
        memento.SetPropertyAndNotify(id, value);
        return true;
    }
    CBVSParam* parameter = memento.FindDynamicParams() ? memento.FindDynamicParams()->FindByName(name) : nullptr;
    if (!parameter || parameter->GetType() != value.GetType())
        return false;
    // A shared parameter value keeps its block (others may hold it).
    if (WriteSharedThrough(parameter->GetValue(), value))
        return true;
    parameter->SetValue(value);
    return true;
}

// ---------------------------------------------------------------------------
// Component

CAsset* CVAsset::GetRealAsset()
{
    // Loads the component on first demand through the mediator and may still answer null. Methods
    // that must not cause a load read m_RealAsset directly.
    if (m_RealAsset.IsEmpty() && m_Mediator)
        m_Mediator->LoadRealAsset(this);
    return m_RealAsset.Get();
}

void CVAsset::SetRealAssetHandle(const ZVSharedPtr<CAsset>& component, bool notify)
{
    if (component.Get() == m_RealAsset.Get())
        return;
    // The old component is unlinked and announced while m_RealAsset still holds it, since
    // AnnounceRemoved checks that there is one. This happens whatever notify says; the flag
    // governs only the announcement of the new component.
    if (HasRealAsset()) {
        ReleaseComponentLink();
        AnnounceRemoved();
    }
    m_RealAsset = component;
    if (CAsset* held = m_RealAsset.Get()) {
        // The back link and the event target id are set before the announcement, so listeners meet
        // a component that already knows its asset and shares its memento.
        held->SetVirtualAsset(this, m_Id);
        held->SetEventTargetId(m_Id);
        held->ShareMemento(CurrentMemento());
        // An asset with a library source id is not announced here even when notify is set.
        if (notify && GetLibrarySourceId().IsNull())
            AnnounceAdded();
    }
}

void CVAsset::SetRealAssetComponent(CAsset* component, bool notify)
{
    if (component == m_RealAsset.Get())
        return;
    SetRealAssetHandle(ZVSharedPtr<CAsset>(component), notify);
}

// A component that other holders keep alive must not point back at an asset
// that no longer holds it.
void CVAsset::ReleaseComponentLink()
{
    CAsset* held = m_RealAsset.Get();
    if (held && held->GetVirtualAsset() == this)
        held->SetVirtualAsset(nullptr, CGUID());
}

void CVAsset::AnnounceAdded()
{
    ZV_CHECK(HasRealAsset(), kErrorGeneric, "an asset announced without its component");
    if (CEventDispatch* dispatch = GetEventDispatch())
        dispatch->NotifyAssetAdded(GetSnapshotTypeCode(), this);
}

void CVAsset::AnnounceRemoved()
{
    ZV_CHECK(HasRealAsset(), kErrorGeneric, "an asset announced without its component");
    if (CEventDispatch* dispatch = GetEventDispatch())
        dispatch->NotifyAssetRemoved(GetSnapshotTypeCode(), this);
}

void CVAsset::Sync(int32_t contextTime, int32_t contextDelta, int32_t clockDelta, bool /*first*/)
{
    // Reads the member rather than calling GetRealAsset, so a passing tick never loads a
    // component. Freeze, Thaw, the refresh and the two sorts below do the same.
    if (CAsset* held = m_RealAsset.Get())
        held->OnTime(contextTime, contextDelta, clockDelta);
}

void CVAsset::Freeze()
{
    if (CAsset* held = m_RealAsset.Get())
        held->Freeze();
}

void CVAsset::Thaw()
{
    if (CAsset* held = m_RealAsset.Get())
        held->Thaw();
}

void CVAsset::RefreshComponent()
{
    if (CAsset* held = m_RealAsset.Get())
        held->Refresh();
}

void CVAsset::SortComponentChildren()
{
    if (CAsset* held = m_RealAsset.Get())
        held->SortAllChildren();
}

void CVAsset::SortComponentChildrenOfKind(uint32_t kind)
{
    if (CAsset* held = m_RealAsset.Get())
        held->SortChildren(kind);
}

bool CVAsset::IsRealAssetAttached()
{
    // Unlike the methods above, this question may load the component.
    CAsset* component = GetRealAsset();
    return component && component->IsAttached();
}

// ---------------------------------------------------------------------------
// Activation

void CVAsset::Connect()
{
    // The flag is kept as well as passed on, so event sources made after this call are connected
    // by MakeEventSources.
    m_EventsConnected = true;
    if (m_Rare && m_Rare->eventSources)
        m_Rare->eventSources->Connect();
}

void CVAsset::Disconnect()
{
    m_EventsConnected = false;
    if (m_Rare && m_Rare->eventSources)
        m_Rare->eventSources->Disconnect();
}

bool CVAsset::Activate(int32_t offset)
{
    if (m_Active)
        return true;
    // Set before any work, so a call that comes back to this asset during its own activation
    // returns at once.
    m_Active = true;
    OnActivate(offset);
    // The component is linked to the parent's only after OnActivate has activated the children.
    // AttachTo must have run before: without a tree parent nothing is linked and no attachment is
    // announced.
    if (CVAsset* parent = GetTreeParent()) {
        ZV_CHECK(m_Mediator, kErrorGeneric, "an asset activated under a parent without a mediator");
        m_Mediator->LinkRealAssets(parent, this);
        ZV_CHECK(GetRealAsset() != nullptr, kErrorGeneric, "an asset activated under a parent without its component");
        if (CEventDispatch* dispatch = GetEventDispatch())
            dispatch->NotifyAssetAttached(parent, this);
    }
    // With scripting off the asset counts as active here, without its event sources being reset or
    // CompleteActivation being run.
    if (IsScriptingOff())
        return true;
    if (CAsset* held = m_RealAsset.Get())
        held->ResetEventSources();
    return IsActivationComplete() || CompleteActivation();
}

void CVAsset::OnActivate(int32_t offset)
{
    // The attach event is queued before the children are activated, so a parent's event stands in
    // the queue ahead of those of its children. The clock is started before them too.
    FireAttach();
    if (CVAssetTimeContext* clock = GetTimeContext())
        clock->Start();
    GetTreeNode()->ActivateChildren(offset);
    Connect();
    if (CEventDispatch* dispatch = GetEventDispatch())
        dispatch->NotifyAssetActivated(this);
}

bool CVAsset::Deactivate()
{
    if (!m_Active)
        return false;
    // Cleared first, so a child deactivated while this call runs finds its parent inactive and
    // skips the detachment notice below. When a whole tree goes down, the notice is thus sent for
    // its top alone.
    m_Active = false;
    if (CAsset* held = m_RealAsset.Get())
        held->OnInactive();
    if (CVAsset* parent = GetTreeParent()) {
        ZV_CHECK(m_Mediator, kErrorGeneric, "an asset deactivated under a parent without a mediator");
        m_Mediator->UnlinkRealAssets(parent, this);
        if (parent->IsActive()) {
            if (CEventDispatch* dispatch = GetEventDispatch())
                dispatch->NotifyChildDetached(parent, this);
            // The alternate source that FireDetach stored stays readable during the notice and is
            // dropped right after it.
            if (m_Rare)
                m_Rare->alternateSource = CGUID();
        }
    }
    return OnDeactivate();
}

bool CVAsset::OnDeactivate()
{
    if (CEventDispatch* dispatch = GetEventDispatch())
        dispatch->NotifyAssetDeactivated(this);
    GetTreeNode()->LeaveSlide();
    if (CVAssetTimeContext* clock = GetTimeContext())
        clock->Stop();
    // Events are disconnected last, so the event sources are still connected while the slide is
    // left and the clock stops.
    Disconnect();
    return true;
}

// ---------------------------------------------------------------------------
// Tree and clocks

CVAssetNode* CVAsset::MakeTreeNode() const
{
    // The node is made on demand, even for a const asset, but needs an owner it may change, hence
    // the cast. A node made before would be replaced together with its links.
    m_Node = std::make_unique<CVAssetNode>(const_cast<CVAsset*>(this));
    return m_Node.get();
}

CVAsset* CVAsset::GetTreeParent() const
{
    return m_Node ? m_Node->GetParent() : nullptr;
}

CVAsset* CVAsset::GetTreeTimeParent() const
{
    return m_Node ? m_Node->GetTimeParent() : nullptr;
}

CVAssetSlideState* CVAsset::GetTreeSlide(int32_t index) const
{
    return m_Node ? m_Node->GetSlide(index) : nullptr;
}

CVAssetTimeContext* CVAsset::GetTimeParentContext() const
{
    // The time parent is the asset whose clock this one runs on and need not be the tree parent.
    // An asset not yet in the tree has none.
    CVAsset* timeParent = GetTreeTimeParent();
    return timeParent ? timeParent->GetTimeContext() : nullptr;
}

void CVAsset::SetHasTimeContext(bool on)
{
    Memento().SetBool(kPropertyTimeIndependent, on);
    // The children are listed before any clock changes, so the loops below walk a fixed list while
    // the assets move between clocks.
    const std::vector<CVAsset*> children = [this] {
        std::vector<CVAsset*> list;
        for (int32_t i = 0; m_Node && i < m_Node->GetChildCount(); ++i)
            list.push_back(m_Node->GetChild(i));
        return list;
    }();
    if (on) {
        if (HasTimeContext())
            return;
        CVAssetTimeContext& clock = *(Rare().timeContext = MakeTimeContext());
        clock.InsertSlide(-1, -1);
        for (CVAsset* child : children) {
            // Each child leaves its former clock before joining the new one, so that two clocks
            // never drive it at once.
            if (CVAssetTimeContext* previous = child->GetTimeParentContext())
                previous->RemoveAssetRecursive(child);
            clock.AddAssetRecursive(child);
        }
        // OnActivate has already run for an active asset and will not start this clock, so it is
        // started here.
        if (m_Active)
            clock.Start();
        return;
    }
    CVAssetTimeContext* clock = GetTimeContext();
    if (!clock)
        return;
    // Without a clock above, the children are left without one.
    CVAssetTimeContext* above = GetTimeParentContext();
    for (CVAsset* child : children) {
        clock->RemoveAssetRecursive(child);
        if (above)
            above->AddAssetRecursive(child);
    }
    if (m_Active)
        clock->Stop();
    // Destroyed only after the children have left it and it has been stopped, because they would
    // otherwise refer to a clock that is gone.
    m_Rare->timeContext.reset();
}

void CVAsset::AttachTo(CVAsset* newParent, bool useParentClock)
{
    ZV_CHECK(newParent != nullptr, kErrorGeneric, "an asset attached to no parent");
    // Refused before anything moves.
    ZV_CHECK(!newParent->GetTreeNode()->IsSelfOrAncestor(this), kErrorGeneric, "an asset attached below itself");
    // The old parent and clock are left only after both checks have passed, so a refused move
    // leaves the asset where it was.
    Detach();
    DynamicObjectHelper* helper = m_Rare ? m_Rare->dynamicHelper.get() : nullptr;
    // An existing helper is brought in line with the new parent before the asset becomes its
    // child; the range is copied after the asset has joined the tree and its clock.
    if (helper)
        helper->SyncWithParent(newParent->GetTreeNode());
    newParent->GetTreeNode()->AddChild(this);
    CVAssetTimeContext* clock = nullptr;
    // The parent's own clock is used when asked for, otherwise the clock the parent itself runs
    // on. A scene with no clock above it lends its own even when not asked. For example, with
    // useParentClock false, below a plain asset that has a clock but no time parent, the asset
    // gets no clock.
    if (useParentClock && newParent->GetTimeContext())
        clock = newParent->GetTimeContext();
    else if (newParent->GetTimeParentContext())
        clock = newParent->GetTimeParentContext();
    else if (newParent->GetTypeCode() == kTypeScene && newParent->GetTimeContext())
        clock = newParent->GetTimeContext();
    if (clock)
        clock->AddAssetRecursive(this);
    if (helper)
        GetTreeNode()->CopyCurrentRangeFrom(newParent->GetTreeNode());
}

void CVAsset::Detach()
{
    // The clock lets go of the asset and everything below it, then the parent does. An asset
    // without either is left unchanged, so AttachTo may call this on a fresh one.
    if (CVAssetTimeContext* clock = GetTimeParentContext())
        clock->RemoveAssetRecursive(this);
    if (CVAsset* parent = GetTreeParent())
        parent->GetTreeNode()->RemoveChild(this);
}

bool CVAsset::AddChildThroughMediator(CVAsset* child)
{
    ZV_CHECK(m_Mediator, kErrorGeneric, "a child attached without a mediator");
    return m_Mediator->AttachChild(this, child);
}

bool CVAsset::RemoveChildThroughMediator(CVAsset* child)
{
    ZV_CHECK(m_Mediator, kErrorGeneric, "a child detached without a mediator");
    return m_Mediator->DetachChild(this, child);
}

void CVAsset::CopyChildrenTo(CVAsset* copy)
{
    ZV_CHECK(m_Mediator, kErrorGeneric, "children copied without a mediator");
    m_Mediator->CloneChildren(this, copy);
}

void CVAsset::QueueDisposal()
{
    ZV_CHECK(m_Mediator, kErrorGeneric, "a disposal queued without a mediator");
    m_Mediator->QueueDispose(this);
}

void CVAsset::DisposeThroughMediator()
{
    ZV_CHECK(m_Mediator, kErrorGeneric, "a tree disposed without a mediator");
    m_Mediator->DisposeTree(this);
}

void CVAsset::RemoveAllChildren()
{
    // Works from the last child and reads the count anew each turn, because the detaching shortens
    // the list. The children are taken out but not deleted here.
    while (m_Node && m_Node->GetChildCount() > 0) {
        CVAsset* child = m_Node->GetChild(m_Node->GetChildCount() - 1);
        child->Detach();
        m_Node->RemoveChild(child);  // in case the child named another parent
        if (CEventDispatch* dispatch = GetEventDispatch())
            dispatch->NotifyChildRemoved(child);
    }
}

// Ends in delete this, so the asset must have been made with new and neither the caller nor a
// derived override may touch it afterwards. The component goes before the registration, so
// listeners told of its removal can still find the asset by id.
void CVAsset::Dispose(bool keepRegistration)
{
    Detach();
    RemoveAllChildren();
    SetRealAssetComponent(nullptr, true);
    if (!keepRegistration && m_Mediator)
        m_Mediator->Unregister(this);
    if (CEventController* registry = GetEventRegistry())
        registry->RemoveTarget(m_Id);
    delete this;
}

// ---------------------------------------------------------------------------
// Copies

CVAsset* CVAsset::FinishCopy(CVAsset* copy, bool copyChildren, bool registerCopy)
{
    // Takes charge of the copy until the end: if registering or copying the children throws, the
    // copy is deleted instead of leaking.
    std::unique_ptr<CVAsset> owned(copy);
    if (registerCopy && m_Mediator)
        m_Mediator->Register(copy);
    try {
        if (copyChildren)
            CopyChildrenTo(copy);
    } catch (...) {
        // The registration is withdrawn before the copy is deleted during unwinding, or the
        // mediator would be left with a dead pointer.
        if (registerCopy && m_Mediator)
            m_Mediator->Unregister(copy);
        throw;
    }
    return owned.release();
}

CVAsset* CVAsset::Clone(bool notify, const IdMap* seedIdMap)
{
    TimeContextMap timeContexts;
    // The seed is copied, so the caller's map does not grow. Remapping waits until the whole tree
    // exists, because an asset may refer to one that is copied after it.
    IdMap ids = seedIdMap ? *seedIdMap : IdMap();
    CVAsset* copy = CloneInto(timeContexts, ids, notify);
    copy->RemapIds(ids);
    return copy;
}

// Copies this asset alone, without its children, and notes its old and new id in the map. Parents
// must be copied before the assets below them, as the lookup of copied clocks relies on it.
CVAsset* CVAsset::CloneNode(TimeContextMap& timeContexts, IdMap& ids)
{
    std::unique_ptr<CVAsset> copy(CreateCopy(false, true));
    try {
        CAsset* component = GetRealAsset();
        ZVSharedPtr<CAsset> componentCopy(component ? component->Clone(true) : nullptr);
        ids[m_Id] = copy->GetId();
        copy->GetTreeNode()->CopySlideStatesFrom(this);
        if (CVAssetTimeContext* clock = GetTimeParentContext()) {
            // If the clock above was copied in the same run, the copy joins that copy. The top of
            // the copied tree finds no entry and joins no clock here.
            auto copied = timeContexts.find(clock);
            if (copied != timeContexts.end())
                copied->second->AddAsset(copy.get());
        }
        // Recorded for the assets below, which look up their clock in this map when their turn
        // comes.
        if (CVAssetTimeContext* clock = GetTimeContext())
            timeContexts[clock] = copy->GetTimeContext();
        copy->SetRealAssetHandle(componentCopy, true);
        // The copy takes the values, but keeps its own id.
        copy->Memento().Assign(Memento());
        // The assignment has just put the source's id into the copy's values, so the copy's own is
        // written back.
        copy->Memento().SetGuid(kPropertyId, copy->GetId());
    } catch (...) {
        if (copy->GetMediator())
            copy->GetMediator()->Unregister(copy.get());
        throw;
    }
    return copy.release();
}

// For A with children B and C, and D below B, copies are made in the order A, B, D, C, while the
// links are set D to B, B to A, C to A. A copy is thus complete, and registered if notify is set,
// before it joins its parent. The top asset is returned without a copied notice.
CVAsset* CVAsset::CloneInto(TimeContextMap& timeContexts, IdMap& ids, bool notify)
{
    // One frame per asset whose children are being copied; the frames stand
    // in for the calls a recursive copy would make, in the same order.
    struct Frame {
        CVAsset* source;
        CVAsset* copy;
        std::vector<CVAsset*> children;
        // Index of the child being copied; it moves on only when that child's whole subtree is
        // done and linked.
        size_t next = 0;
    };
    auto open = [&](CVAsset* source, CVAsset* copy) {
        Frame frame{source, copy, {}};
        const CVAssetNode* node = source->m_Node.get();
        for (int32_t i = 0; node && i < node->GetChildCount(); ++i)
            frame.children.push_back(node->GetChild(i));
        return frame;
    };
    // Every copy made, so that a failure leaves none behind.
    std::vector<CVAsset*> made;
    try {
        made.push_back(CloneNode(timeContexts, ids));
        std::vector<Frame> frames;
        frames.push_back(open(this, made.back()));
        while (true) {
            Frame& frame = frames.back();
            if (frame.next < frame.children.size()) {
                CVAsset* child = frame.children[frame.next];
                made.push_back(child->CloneNode(timeContexts, ids));
                frames.push_back(open(child, made.back()));  // frame is not used after this
                continue;
            }
            if (notify && frame.copy->m_Mediator)
                frame.copy->m_Mediator->Register(frame.copy);
            // The frame is copied out because pop_back destroys it and the parent's step still
            // needs its source and copy.
            const Frame done = frames.back();
            frames.pop_back();
            if (frames.empty())
                return done.copy;
            Frame& parent = frames.back();
            parent.copy->GetTreeNode()->AddChild(done.copy);
            if (CEventDispatch* dispatch = GetEventDispatch())
                dispatch->NotifyAssetCopied(done.source, done.copy);
            ++parent.next;
        }
    } catch (...) {
        // Newest first: a child is always made after its parent, so children are unregistered and
        // deleted before the asset they hang below.
        for (auto copy = made.rbegin(); copy != made.rend(); ++copy) {
            if ((*copy)->m_Mediator)
                (*copy)->m_Mediator->Unregister(*copy);
            delete *copy;
        }
        throw;
    }
}

void CVAsset::RemapIds(const IdMap& ids)
{
    // An explicit list replaces recursion, so deep trees use no call stack. Children are pushed
    // last to first and taken from the end: for children X and Y, X and all below it are remapped
    // before Y.
    std::vector<CVAsset*> pending{this};
    while (!pending.empty()) {
        CVAsset* asset = pending.back();
        pending.pop_back();
        if (CVAssetTimeContext* clock = asset->GetTimeContext())
            clock->RemapIds(ids);
        if (CVAssetNode* node = asset->m_Node.get()) {
            node->RemapIds(ids);
            for (int32_t i = node->GetChildCount() - 1; i >= 0; --i)
                pending.push_back(node->GetChild(i));
        }
    }
}

DynamicObjectHelper* CVAsset::GetDynamicObjectHelper(bool create, CVAssetTimeContext* timeContext)
{
    // The time context matters only when a helper is made by this call; with a helper already
    // there it is ignored. Without create, the answer may be null.
    if (create && !(m_Rare && m_Rare->dynamicHelper))
        Rare().dynamicHelper.reset(DynamicObjectHelper::Create(this, timeContext));
    return m_Rare ? m_Rare->dynamicHelper.get() : nullptr;
}

// ---------------------------------------------------------------------------
// Events

void CVAsset::FireAttach()
{
    CEvent event(m_Id, kEventOnAttach);
    CVAsset* parent = GetTreeParent();
    SetEventTargetParameter(event, parent ? parent->GetId() : CGUID());
    // The event is queued with the presentation, whereas FireDetach dispatches at once. Without a
    // presentation it is dropped.
    if (m_Presentation)
        m_Presentation->QueueAttachment(std::move(event));
}

void CVAsset::FireDetach(const CGUID& alternateSource)
{
    CEvent event(m_Id, kEventOnDetach);
    // The parent is read from the tree, so this has to run before Detach for the event to name it.
    CVAsset* parent = GetTreeParent();
    SetEventTargetParameter(event, parent ? parent->GetId() : CGUID());
    if (!alternateSource.IsNull()) {
        SetEventGuidParameter(event, CString(kAlternateSourceParameter), alternateSource);
        // Also kept on the asset, where GetAlternateSource finds it until Deactivate clears it.
        Rare().alternateSource = alternateSource;
    }
    if (CEventController* registry = GetEventRegistry())
        registry->DispatchEvent(event);
}

bool CVAsset::BubbleEvent(const CGUID& alternateSource, const CEvent& event)
{
    CEventController* registry = GetEventRegistry();
    if (!registry)
        return false;
    for (CVAsset* asset = this; asset; asset = asset->GetTreeParent()) {
        // Each ancestor gets a fresh copy with itself as target, so the caller's event stays
        // unchanged and what one dispatch does to its copy does not reach the next.
        CEvent copy(event);
        copy.SetTarget(asset->GetId());
        SetEventGuidParameter(copy, CString(kAlternateSourceParameter), alternateSource);
        if (registry->DispatchEvent(copy))
            return true;
        // Tested after the first dispatch, so an event with a nonzero delivery flag reaches this
        // asset but climbs no further.
        if (event.GetDeliveryFlag() != 0)
            return false;
    }
    return false;
}

bool CVAsset::OnEvent(const CEvent& event)
{
    if (event.GetId() == kEventOnGlobalFreeze)
        Freeze();
    else if (event.GetId() == kEventOnGlobalThaw)
        Thaw();
    return false;
}

// ---------------------------------------------------------------------------
// Paths and commands

CVAsset* CVAsset::ResolvePath(const CString& path)
{
    // An empty path is the asset itself. Names are then followed one by one, and null is answered
    // as soon as a step leads nowhere. "scene.Panel.Box" goes from the root to its child Panel and
    // on to Box; "parent.Box" finds a sibling.
    if (path.IsEmpty())
        return this;
    CPathTokenizer names(path, u'.', u'\\');
    CVAsset* current = this;
    // Only peeked at: a first name that is neither scene nor this must still be read by the loop.
    // Further along, those two words are ordinary child names, while parent works at any place.
    const CString first = names.Peek();
    if (IsName(first, u"scene")) {
        names.Consume();
        current = m_Mediator ? m_Mediator->FindById(g_RootEventTarget) : nullptr;
    } else if (IsName(first, u"this")) {
        names.Consume();
    }
    while (current && names.HasMore()) {
        // Escapes are already resolved by the tokenizer, so a\.b looks for one child named a.b.
        const CString name = names.Consume();
        if (IsName(name, u"parent"))
            current = current->GetTreeParent();
        else
            current = FindChildByName(*current, name);
    }
    return current;
}

IVAssetCommandTarget* CVAsset::FindById(const CGUID& id)
{
    return m_Mediator ? m_Mediator->FindById(id) : nullptr;
}

bool CVAsset::ExecuteCommand(int32_t command, const CAttribute* arguments, int32_t count, int32_t extra,
                             IVAssetResolver* resolver)
{
    // Commands in this range go to the presentation with this asset as their target, and count as
    // done whatever came of them. They need neither a clock nor Initialize.
    if (command >= kCommandPresentationFirst && command <= kCommandPresentationLast) {
        if (!m_Presentation)
            return false;
        m_Presentation->HandleCommand(command, this, arguments, count);
        return true;
    }
    // Only an asset with its own clock takes time commands here; on another asset the same command
    // falls through to the action below.
    if (HasTimeContext() && ExecuteTimeCommand(command, arguments, count))
        return true;
    if (!m_Ready)
        return false;
    // The action is the command's alone: it outlives an asset the command
    // disposes of.
    const std::unique_ptr<CAssetAction> action = MakeAction();
    return action && action->Execute(command, arguments, count, extra, resolver);
}

bool CVAsset::ExecuteTimeCommand(int32_t command, const CAttribute* arguments, int32_t count)
{
    // False means the command is not a time command and the caller should try further. Past this
    // test a command is either carried out or throws on wrong arguments, and the default case
    // below relies on the range checked here.
    if (command < kCommandTimeSeek || command > kCommandTimeBackSlide)
        return false;
    ZV_CHECK(count >= 0 && (count == 0 || arguments), kErrorGeneric, "command arguments the array cannot hold");
    // The caller has made sure there is a clock, so it is not tested again.
    CVAssetTimeContext& clock = *GetTimeContext();
    float seconds = 0.0f;
    bool pause = false;
    CString name;
    switch (command) {
        case kCommandTimeSeek:
            ZV_CHECK(count == 2 && TryGetFloat(arguments[0], seconds) && TryGetBool(arguments[1], pause), kErrorGeneric,
                     "a seek takes seconds and a pause flag");
            // Products in double precision, truncated: 0.7 s is 699 ms.
            clock.Seek(FloatToInt(double{seconds} * 1000.0));
            // The flag sets the state after the seek whatever it was before: true holds the clock
            // at the new time, false lets it run from there.
            pause ? clock.Pause() : clock.Play();
            return true;
        case kCommandTimePlay:
            ZV_CHECK(count == 0, kErrorGeneric, "play takes no argument");
            clock.Play();
            return true;
        case kCommandTimePause:
            ZV_CHECK(count == 0, kErrorGeneric, "pause takes no argument");
            clock.Pause();
            return true;
        case kCommandTimeReverse:
            clock.SetRate(-clock.GetRate());
            return true;
        case kCommandTimeJumpToLabel:
            ZV_CHECK(count == 2 && TryGetString(arguments[0], name) && TryGetBool(arguments[1], pause), kErrorGeneric,
                     "a label jump takes a label name and a pause flag");
            // An unknown label leaves the clock playing or paused as it was. The command still
            // counts as handled, so it does not go on to the action.
            if (clock.JumpToLabel(name))
                pause ? clock.Pause() : clock.Play();
            return true;
        case kCommandTimeGoToSlide:
            ZV_CHECK(count == 1 && TryGetString(arguments[0], name), kErrorGeneric, "a slide move takes a slide name");
            clock.GoToSlideByName(name);
            return true;
        case kCommandTimeNextSlide:
            ZV_CHECK(count == 0, kErrorGeneric, "next slide takes no argument");
            clock.NextSlide(true);
            return true;
        case kCommandTimePreviousSlide:
            ZV_CHECK(count == 0, kErrorGeneric, "previous slide takes no argument");
            clock.PreviousSlide();
            return true;
        default:
            ZV_CHECK(count == 0, kErrorGeneric, "back slide takes no argument");
            clock.BackSlide();
            return true;
    }
}

bool CVAsset::GetTimeContextSetting(const CString& name, CAttribute& value)
{
    int32_t id = 0;
    const CVAssetTimeContext* clock = GetTimeContext();
    // Each step needs the one before: a clock, a setting of that name, then its value. Without a
    // clock or a known name the caller's value is left untouched.
    return clock && clock->GetSettingIdByName(name, id) && clock->GetSetting(id, value);
}
