/*
 * Binds actions to events: each action is stored with a small listener that applies it, and the
 * listener is registered under the action's source. ResolveAction computes that source from the
 * action's value, and a changed source takes an existing registration with it. Two flags steer
 * this: m_Connected says that registrations are made and stays set from then on, m_Entered says
 * whether they are in the registry now. ConnectActions sets both and DisconnectActions clears only
 * the second, so actions added, changed or removed in between still keep the registrations up to
 * date.
 */
#include "playback/actions/ActionHolder.h"

#include <algorithm>

#include "foundation/memory/SmallObjectPool.h"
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

// The member order matters on destruction: registrations goes first, while the listeners it refers
// to still exist.
struct CActionHolder::CActions : CPooledAllocation<CActions> {
    explicit CActions(CEventController* registry) : registrations(registry) {}
    std::vector<Entry> actions;
    CEventSourceManager registrations;
};

CActionHolder::CActionHolder(CEventController* registry) : m_Registry(registry) {}

CActionHolder::~CActionHolder()
{
    if (m_State)
        m_State->registrations.Disconnect();
}

int32_t CActionHolder::GetActionCount() const
{
    return m_State ? static_cast<int32_t>(m_State->actions.size()) : 0;
}

CPropertyIdentifier* CActionHolder::GetAction(int32_t index) const
{
    if (index < 0 || index >= GetActionCount())
        return nullptr;
    return m_State->actions[static_cast<size_t>(index)].action.get();
}

const CEventSourceManager& CActionHolder::GetRegistrations() const
{
    static const CEventSourceManager none;
    return m_State ? m_State->registrations : none;
}

CActionHolder::CActions& CActionHolder::MakeActions()
{
    if (!m_State) {
        m_State = std::make_unique<CActions>(m_Registry);
        // An entered holder can get here without a state, when ConnectActions ran before the first
        // action was added; without this step the new action would stay out of the registry.
        if (m_Entered)
            m_State->registrations.Connect();
    }
    return *m_State;
}

bool CActionHolder::IsClientMode() const
{
    const CVAsset* owner = GetOwnerAsset();
    return owner ? owner->IsScriptingOff() : ::IsClientModeSet();
}

CActionHolder::Entry* CActionHolder::Find(const CPropertyIdentifier* action)
{
    if (!m_State)
        return nullptr;
    std::vector<Entry>& actions = m_State->actions;
    const auto found = std::find_if(actions.begin(), actions.end(),
                                    [action](const Entry& entry) { return entry.action.get() == action; });
    return found == actions.end() ? nullptr : &*found;
}

void CActionHolder::Register(Entry& entry)
{
    if (CanRegister())
        m_State->registrations.AddListenerByName(entry.action->GetSource(), entry.listener.get());
}

void CActionHolder::AddAction(CPropertyIdentifier* action)
{
    if (!action)
        return;
    // The action is owned before the listener is allocated, so a failed allocation does not leak
    // it.
    Entry entry{std::unique_ptr<CPropertyIdentifier>(action), std::make_unique<Listener>(action)};
    std::vector<Entry>& actions = MakeActions().actions;
    actions.push_back(std::move(entry));
    if (m_Connected) {
        // Resolved before it is registered, so that nothing needs moving.
        ResolveAction(action);
        Register(actions.back());
    }
}

void CActionHolder::AddActionCopies(const CActionHolder& other)
{
    // Collected first: the other holder may be this one.
    std::vector<CPropertyIdentifier*> copies;
    if (!other.m_State)
        return;
    for (const Entry& entry : other.m_State->actions) {
        copies.push_back(new CPropertyIdentifier(*entry.action));
        copies.back()->SetResolver(GetOwnerAsset());
    }
    for (CPropertyIdentifier* copy : copies)
        AddAction(copy);
}

bool CActionHolder::RemoveAction(CPropertyIdentifier* action)
{
    Entry* found = Find(action);
    if (!found)
        return false;
    // Must come before the erase, which deletes the listener and the action whose source is the
    // key here.
    if (m_Connected && CanRegister())
        m_State->registrations.RemoveListenerByName(action->GetSource(), found->listener.get());
    std::vector<Entry>& actions = m_State->actions;
    actions.erase(actions.begin() + (found - actions.data()));
    return true;
}

void CActionHolder::MoveAction(CPropertyIdentifier* action, int32_t position)
{
    Entry* found = Find(action);
    if (!found)
        return;
    std::vector<Entry>& actions = m_State->actions;
    Entry entry = std::move(*found);
    actions.erase(actions.begin() + (found - actions.data()));
    // The count is taken after the erase, so with four actions a position of 9 becomes 3, which
    // appends.
    const int32_t at = std::clamp(position, 0, GetActionCount());
    actions.insert(actions.begin() + at, std::move(entry));
}

void CActionHolder::ResolveAction(CPropertyIdentifier* action)
{
    Entry* found = Find(action);
    if (!found)
        return;
    const CAttribute& value = action->GetValue();
    // Keeps its initial value when the action's value has another type, there is no owner or the
    // path leads nowhere; ResolveEventTarget is then given that.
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
    // Resolving again with the same outcome ends here and leaves the registration alone.
    if (source == action->GetSource())
        return;
    // Runs while the action still has its old source, because that is the key the registration was
    // made under.
    if (m_Connected && CanRegister())
        m_State->registrations.ReplaceSource(action->GetSource(), source, found->listener.get());
    action->SetSource(source);
}

void CActionHolder::SetActionEventName(CPropertyIdentifier* action, const CString& name)
{
    Entry* found = Find(action);
    if (!found)
        return;
    const CNamedGUID source(action->GetSource().GetGUID(), name);
    if (m_Connected && CanRegister())
        m_State->registrations.ReplaceSource(action->GetSource(), source, found->listener.get());
    action->SetSource(source);
}

void CActionHolder::SetActionValue(CPropertyIdentifier* action, const CAttribute& value)
{
    if (!Find(action))
        return;
    action->SetValue(value);
    ResolveAction(action);
}

void CActionHolder::ConnectActions()
{
    if (IsClientMode())
        return;
    if (m_State) {
        // On the first connection m_Connected is still false, so this only sets the sources and
        // the loop below registers them. On later ones it moves the registrations whose paths now
        // lead to another asset.
        for (Entry& entry : m_State->actions)
            ResolveAction(entry.action.get());
        if (!m_Connected) {
            for (Entry& entry : m_State->actions)
                Register(entry);
        }
    }
    // Set even when there is no action yet, so that AddAction registers later ones at once.
    m_Connected = true;
    m_Entered = true;
    if (m_State)
        m_State->registrations.Connect();
}

void CActionHolder::DisconnectActions()
{
    m_Entered = false;
    if (m_State)
        m_State->registrations.Disconnect();
}

void CActionHolder::RemapIds(const std::map<CGUID, CGUID>& ids)
{
    // Each id is looked up once, so with A to B and B to C in the map an action holding A ends at
    // B, not C.
    auto mapped = [&ids](const CAttribute& value, CGUID& to) {
        if (value.GetType() != EGUID)
            return false;
        const auto found = ids.find(value.RefGuid());
        if (found == ids.end())
            return false;
        to = found->second;
        return true;
    };
    if (!m_State)
        return;
    for (Entry& entry : m_State->actions) {
        CPropertyIdentifier* action = entry.action.get();
        CGUID to;
        // The source depends on the value alone, so a changed target needs no resolving. A value
        // that is a path is not an id and stays as it is.
        if (mapped(action->GetTargetReference(), to))
            action->SetTargetReference(CAttribute(to));
        if (mapped(action->GetValue(), to)) {
            action->SetValue(CAttribute(to));
            ResolveAction(action);
        }
    }
}
