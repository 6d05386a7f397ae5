/*
 * Implements the run-time asset around a private copy of its memento, which it shares with the
 * component it holds. SetRealAssetHandle swaps components and keeps the back link and the
 * dispatcher notices in step. Activate and Deactivate flip one flag and enter or remove the event
 * registrations made by Initialize. Properties are written by name, first to the memento and then
 * to the dynamic parameters, and ResolvePath walks the tree through the nodes. Commands are passed
 * on to the action handler.
 */
#include "playback/VAsset.h"

#include <vector>

#include "components/Asset.h"
#include "foundation/errors/ZVException.h"
#include "playback/AssetAction.h"
#include "playback/Presentation.h"
#include "playback/PresentationData.h"
#include "playback/VAssetNode.h"
#include "playback/VAssetTimeContext.h"
#include "properties/attributes/SharedValueWrite.h"
#include "properties/containers/BVSParam.h"
#include "properties/containers/DynamicParamHolder.h"
#include "properties/events/BuiltInEvents.h"
#include "properties/events/Event.h"
#include "properties/events/EventDispatch.h"
#include "properties/events/EventSourceManager.h"
#include "properties/events/EventTargets.h"
#include "properties/ids/PropertyTable.h"

namespace {

// The steps of a path: "." separates them, "\" makes the next character plain.
std::vector<CString> SplitPath(const CString& path)
{
    std::vector<CString> steps;
    std::u16string step;
    const char16_t* text = path.GetText();
    for (int32_t i = 0; i < path.GetLength(); ++i) {
        // For example, "a\.b.c" gives the steps "a.b" and "c". A backslash at the very end has
        // nothing to escape and is kept as a plain character.
        if (text[i] == u'\\' && i + 1 < path.GetLength())
            step.push_back(text[++i]);
        else if (text[i] == u'.')
            steps.emplace_back(std::exchange(step, {}).c_str());
        else
            step.push_back(text[i]);
    }
    // The last step is added even when empty, so the list has at least one entry and callers may
    // use front().
    steps.emplace_back(step.c_str());
    return steps;
}

CVAsset* FindChildByName(const CVAssetNode& node, const CString& name)
{
    for (int32_t i = 0; i < node.GetChildCount(); ++i) {
        CVAsset* child = node.GetChild(i);
        // With several children of the same name, the first in child order wins.
        if (child->GetName().EqualsText(name.GetText(), name.GetLength(), false))
            return child;
    }
    return nullptr;
}

}  // namespace

CVAsset::CVAsset(const CMementoPtr& memento, CPresentationData* host)
    : m_Memento(memento ? memento->CloneMemento() : CMementoPtr()),
      m_Host(host),
      m_Node(std::make_unique<CVAssetNode>(this))
{
    // Other methods use m_Memento without a check, so an asset without one must not come into
    // being.
    if (!m_Memento)
        ZV_THROW(kErrorGeneric);
}

CVAsset::CVAsset(const CVAsset& other)
    : IEventListener(),
      IVAssetCommandTarget(),
      m_Memento(other.m_Memento->CloneMemento()),
      m_Host(other.m_Host),
      m_Node(std::make_unique<CVAssetNode>(this))
{
    // The cloned memento still carries the original's id, so the fresh one is written over it. The
    // component, active flag, event sources and action are not copied; the copy starts inactive
    // and without a component.
    m_Id.Create();
    m_Memento->SetGuid(kPropertyId, m_Id);
    if (other.m_TimeContext)
        m_TimeContext = std::make_unique<CVAssetTimeContext>(*other.m_TimeContext);
}

CVAsset::~CVAsset()
{
    // Announced while the memento and the component are still there, since the notice carries the
    // type code and this asset.
    if (HasRealAsset())
        AnnounceComponent(false);
    ReleaseComponentLink();
    m_Node.reset();  // leaves the tree while the asset is still whole
}

void CVAsset::Initialize()
{
    // An asset without a host gets a source manager with a null registry, so m_EventSources is
    // still set after this.
    m_EventSources = std::make_unique<CEventSourceManager>(m_Host ? m_Host->GetEventRegistry() : nullptr);
    CreateActionHandler();
}

void CVAsset::CreateActionHandler()
{
    SetActionHandler(new CAssetAction(this));
}

void CVAsset::SetActionHandler(CAssetAction* action)
{
    // Takes ownership; an earlier action is deleted.
    m_ActionHandler.reset(action);
}

void CVAsset::ListenForGlobalFreezeAndThaw()
{
    // Needs the source manager, so this may be called only after Initialize has created it.
    m_EventSources->AddListener(g_GlobalEventTarget, kEventOnGlobalFreeze, this);
    m_EventSources->AddListener(g_GlobalEventTarget, kEventOnGlobalThaw, this);
}

CVAsset* CVAsset::FinishCopy(CVAsset* copy, bool /*copyChildren*/, bool /*registerCopy*/)
{
    // Registering the copy and copying the children under it are the work of
    // the mediator, which owns the assets of a tree.
    return copy;
}

void CVAsset::Connect()
{
    if (m_EventSources)
        m_EventSources->Connect();
}

void CVAsset::Disconnect()
{
    if (m_EventSources)
        m_EventSources->Disconnect();
}

void CVAsset::Freeze()
{
    if (CAsset* component = m_RealAsset.Get())
        component->Freeze();
}

void CVAsset::Thaw()
{
    if (CAsset* component = m_RealAsset.Get())
        component->Thaw();
}

bool CVAsset::Activate(int32_t /*offset*/)
{
    // A second activation succeeds without connecting again, so the registrations are not entered
    // twice.
    if (m_Active)
        return true;
    // Set before Connect, so an override of Connect already sees the asset as active; Deactivate
    // likewise clears the flag before Disconnect.
    m_Active = true;
    Connect();
    return true;
}

bool CVAsset::Deactivate()
{
    if (!m_Active)
        return false;
    m_Active = false;
    Disconnect();
    return true;
}

int32_t CVAsset::GetTypeCode() const
{
    return m_Memento->GetTypeCode();
}

CString CVAsset::GetName() const
{
    return m_Memento->GetString(kPropertyAssetName);
}

void CVAsset::SetName(const CString& name)
{
    m_Memento->SetString(kPropertyAssetName, name);
}

void CVAsset::SetHasTimeContext(bool on)
{
    m_Memento->SetBool(kPropertyTimeIndependent, on);
    // Switching on twice keeps the existing clock and its state; switching off destroys it.
    if (on && !m_TimeContext)
        m_TimeContext = std::make_unique<CVAssetTimeContext>();
    else if (!on)
        m_TimeContext.reset();
}

void CVAsset::SetRealAssetHandle(const ZVSharedPtr<CAsset>& component, bool notify)
{
    if (component.Get() == m_RealAsset.Get())
        return;
    // The old component is announced as removed while it is still held and linked, and unlinked
    // before m_RealAsset changes, because ReleaseComponentLink works on the current one. This
    // notice does not depend on notify.
    if (HasRealAsset())
        AnnounceComponent(false);
    ReleaseComponentLink();
    m_RealAsset = component;
    // A null component just leaves the asset empty, with no notice of an addition.
    if (CAsset* held = m_RealAsset.Get()) {
        held->ShareMemento(m_Memento);
        held->SetVirtualAsset(this, m_Id);
        held->SetEventTargetId(m_Id);
        if (notify)
            AnnounceComponent(true);
    }
}

void CVAsset::SetId(const CGUID& id)
{
    m_Id = id;
    CAsset* held = m_RealAsset.Get();
    // A component that now points at another asset keeps that asset's id.
    if (held && held->GetVirtualAsset() == this) {
        held->SetVirtualAsset(this, m_Id);
        held->SetEventTargetId(m_Id);
    }
}

// A component that other holders keep alive must not point back at an asset
// that no longer holds it.
void CVAsset::ReleaseComponentLink()
{
    CAsset* held = m_RealAsset.Get();
    // The component may have been linked to another asset since; clearing the link then would cut
    // off its new holder.
    if (held && held->GetVirtualAsset() == this)
        held->SetVirtualAsset(nullptr, CGUID());
}

void CVAsset::SetRealAssetComponent(CAsset* component, bool notify)
{
    if (component == m_RealAsset.Get())
        return;
    SetRealAssetHandle(ZVSharedPtr<CAsset>(component), notify);
}

void CVAsset::AnnounceComponent(bool added)
{
    CPresentation* presentation = m_Host ? m_Host->GetPresentation() : nullptr;
    CEventDispatch* dispatch = presentation ? presentation->GetEventDispatch() : nullptr;
    // Without a host, presentation or dispatcher there is nobody to tell, and the change goes
    // unannounced.
    if (!dispatch)
        return;
    if (added)
        dispatch->NotifyAssetAdded(GetTypeCode(), this);
    else
        dispatch->NotifyAssetRemoved(GetTypeCode(), this);
}

bool CVAsset::SetPropertyByName(const CString& name, const CAttribute& value)
{
    int32_t id = 0;
    // A class property takes precedence over a parameter of the same name: if its kind differs
    // from the value's, the call fails here and the parameters are not tried.
    if (m_Memento->FindPropertyId(name, id)) {
        CAttribute current;
        GetPropertyAttribute(*m_Memento, id, current);
        if (current.GetType() != value.GetType())
            return false;
        m_Memento->SetPropertyAndNotify(id, value);
        return true;
    }
    CBVSParam* parameter = m_Memento->FindDynamicParams() ? m_Memento->FindDynamicParams()->FindByName(name) : nullptr;
    if (!parameter || parameter->GetType() != value.GetType())
        return false;
    // A shared parameter value keeps its block (others may hold it).
    if (WriteSharedThrough(parameter->GetValue(), value))
        return true;
    // Reached only when the value was not written through a shared block; the parameter's own
    // value is replaced instead.
    parameter->SetValue(value);
    return true;
}

void CVAsset::Detach()
{
    if (CVAsset* parent = m_Node->GetParent())
        parent->GetTreeNode()->RemoveChild(this);
}

CVAsset* CVAsset::ResolvePath(const CString& path)
{
    if (path.IsEmpty())
        return this;
    const std::vector<CString> steps = SplitPath(path);
    CVAsset* current = this;
    size_t next = 0;
    if (steps.front().EqualsWide(u"scene")) {
        // The root scene asset has the all-ones id.
        current = FindAssetById(CGUID(0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu));
        next = 1;
    } else if (steps.front().EqualsWide(u"this")) {
        next = 1;
    }
    // From a child of some group, "parent.Box" goes up to the group and then looks for "Box" among
    // its children. A null at any step, such as the parent of a root, ends the walk with null.
    for (; current && next < steps.size(); ++next) {
        const CString& step = steps[next];
        // Tested before the children, at every position, so this step goes up even if a child has
        // that name.
        if (step.EqualsWide(u"parent")) {
            current = current->GetTreeNode()->GetParent();
            continue;
        }
        // The remaining steps are dropped and the asset reached so far is the result: "this.x.y"
        // on a childless asset gives that asset, not null.
        if (current->GetTreeNode()->GetChildCount() == 0)
            break;
        current = FindChildByName(*current->GetTreeNode(), step);
    }
    return current;
}

IVAssetCommandTarget* CVAsset::FindById(const CGUID& id)
{
    return FindAssetById(id);
}

CVAsset* CVAsset::FindAssetById(const CGUID& /*id*/)
{
    // Assets are found by id in the presentation's mediator; an asset that
    // belongs to none finds nothing.
    return nullptr;
}

bool CVAsset::OnEvent(const CEvent& event)
{
    if (event.GetId() == kEventOnGlobalFreeze)
        Freeze();
    else if (event.GetId() == kEventOnGlobalThaw)
        Thaw();
    return false;
}

bool CVAsset::ExecuteCommand(int32_t command, const CAttribute* arguments, int32_t count, int32_t extra,
                             IVAssetResolver* resolver)
{
    return m_ActionHandler ? m_ActionHandler->Execute(command, arguments, count, extra, resolver) : false;
}

bool CVAsset::IsRealAssetAttached()
{
    // Goes through the virtual getter rather than m_RealAsset, so a kind that overrides
    // GetRealAsset is asked for its own component.
    CAsset* component = GetRealAsset();
    return component && component->IsAttached();
}

bool CVAsset::GetTimeContextSetting(const CString& name, CAttribute& value)
{
    int32_t id = 0;
    // The checks run left to right: without a clock or with an unknown name the result is false
    // and GetSetting is not called.
    return m_TimeContext && m_TimeContext->GetSettingIdByName(name, id) && m_TimeContext->GetSetting(id, value);
}
