#include "playback/actions/ActionHolder.h"

#include <algorithm>

#include "playback/vasset/VAsset.h"
#include "properties/attributes/Attribute.h"
#include "properties/commands/PropertyIdentifier.h"
#include "properties/containers/ClientMode.h"
#include "properties/events/BuiltInEvents.h"
#include "properties/events/IEventListener.h"

// Stands between the registry and one action, which is no listener itself.
class CActionHolder::Listener : public IEventListener {
public:
    explicit Listener(CPropertyIdentifier* action) : m_Action(action) {}
    bool OnEvent(const CEvent& /*event*/) override { return m_Action->Apply(0); }

private:
    CPropertyIdentifier* m_Action;
};

CActionHolder::CActionHolder(CEventController* registry) : m_Registrations(registry) {}

CActionHolder::~CActionHolder()
{
    m_Registrations.Disconnect();
}

CPropertyIdentifier* CActionHolder::GetAction(int32_t index) const
{
    if (index < 0 || index >= GetActionCount())
        return nullptr;
    return m_Actions[static_cast<size_t>(index)].action.get();
}

bool CActionHolder::IsClientMode() const
{
    const CVAsset* owner = GetOwnerAsset();
    return owner ? owner->IsScriptingOff() : ::IsClientModeSet();
}

std::vector<CActionHolder::Entry>::iterator CActionHolder::Find(const CPropertyIdentifier* action)
{
    return std::find_if(m_Actions.begin(), m_Actions.end(),
                        [action](const Entry& entry) { return entry.action.get() == action; });
}

void CActionHolder::Register(Entry& entry)
{
    if (CanRegister())
        m_Registrations.AddListenerByName(entry.action->GetSource(), entry.listener.get());
}

void CActionHolder::AddAction(CPropertyIdentifier* action)
{
    if (!action)
        return;
    Entry entry{std::unique_ptr<CPropertyIdentifier>(action), std::make_unique<Listener>(action)};
    m_Actions.push_back(std::move(entry));
    if (m_Connected) {
        // Resolved before it is registered, so that nothing needs moving.
        ResolveAction(action);
        Register(m_Actions.back());
    }
}

void CActionHolder::AddActionCopies(const CActionHolder& other)
{
    // Collected first: the other holder may be this one.
    std::vector<CPropertyIdentifier*> copies;
    for (const Entry& entry : other.m_Actions) {
        copies.push_back(new CPropertyIdentifier(*entry.action));
        copies.back()->SetResolver(GetOwnerAsset());
    }
    for (CPropertyIdentifier* copy : copies)
        AddAction(copy);
}

bool CActionHolder::RemoveAction(CPropertyIdentifier* action)
{
    const auto found = Find(action);
    if (found == m_Actions.end())
        return false;
    if (m_Connected && CanRegister())
        m_Registrations.RemoveListenerByName(action->GetSource(), found->listener.get());
    m_Actions.erase(found);
    return true;
}

void CActionHolder::MoveAction(CPropertyIdentifier* action, int32_t position)
{
    const auto found = Find(action);
    if (found == m_Actions.end())
        return;
    Entry entry = std::move(*found);
    m_Actions.erase(found);
    const int32_t at = std::clamp(position, 0, GetActionCount());
    m_Actions.insert(m_Actions.begin() + at, std::move(entry));
}

void CActionHolder::ResolveAction(CPropertyIdentifier* action)
{
    const auto found = Find(action);
    if (found == m_Actions.end())
        return;
    const CAttribute& value = action->GetValue();
    CGUID target;
    if (value.GetType() == EGUID) {
        target = value.RefGuid();
    } else if (value.GetType() == ESTRING || value.GetType() == EEMPTY) {
        // An empty value names the owner itself.
        CVAsset* owner = GetOwnerAsset();
        CVAsset* named =
            owner ? owner->ResolvePath(value.GetType() == ESTRING ? value.RefString() : CString()) : nullptr;
        if (named)
            target = named->GetId();
    }
    const CString& eventName = action->GetSource().GetName();
    const CNamedGUID source(ResolveEventTarget(target, eventName), eventName);
    if (source == action->GetSource())
        return;
    if (m_Connected && CanRegister())
        m_Registrations.ReplaceSource(action->GetSource(), source, found->listener.get());
    action->SetSource(source);
}

void CActionHolder::SetActionEventName(CPropertyIdentifier* action, const CString& name)
{
    const auto found = Find(action);
    if (found == m_Actions.end())
        return;
    const CNamedGUID source(action->GetSource().GetGUID(), name);
    if (m_Connected && CanRegister())
        m_Registrations.ReplaceSource(action->GetSource(), source, found->listener.get());
    action->SetSource(source);
}

void CActionHolder::SetActionValue(CPropertyIdentifier* action, const CAttribute& value)
{
    if (Find(action) == m_Actions.end())
        return;
    action->SetValue(value);
    ResolveAction(action);
}

void CActionHolder::ConnectActions()
{
    if (IsClientMode())
        return;
    for (Entry& entry : m_Actions)
        ResolveAction(entry.action.get());
    if (!m_Connected) {
        for (Entry& entry : m_Actions)
            Register(entry);
    }
    m_Connected = true;
    m_Registrations.Connect();
}

void CActionHolder::DisconnectActions()
{
    m_Registrations.Disconnect();
}

void CActionHolder::RemapIds(const std::map<CGUID, CGUID>& ids)
{
    auto mapped = [&ids](const CAttribute& value, CGUID& to) {
        if (value.GetType() != EGUID)
            return false;
        const auto found = ids.find(value.RefGuid());
        if (found == ids.end())
            return false;
        to = found->second;
        return true;
    };
    for (Entry& entry : m_Actions) {
        CPropertyIdentifier* action = entry.action.get();
        CGUID to;
        if (mapped(action->GetTargetReference(), to))
            action->SetTargetReference(CAttribute(to));
        if (mapped(action->GetValue(), to)) {
            action->SetValue(CAttribute(to));
            ResolveAction(action);
        }
    }
}
