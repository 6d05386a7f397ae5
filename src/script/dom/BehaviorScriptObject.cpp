/*
 * Lets a behaviour's script register functions for events at other objects, and switches its mouse
 * events. The two natives check their arguments, turn the object into an event source and pass it
 * to AddRegistration or RemoveRegistration, which keep the list of bindings and add or remove a
 * registry listener per target and event id. OnEvent walks that list and calls the functions that
 * match. The gate decides which listeners are in the registry but leaves the list alone; binding
 * to another asset or destruction clears both.
 */
#include "script/dom/BehaviorScriptObject.h"

#include "components/asset/Asset.h"
#include "foundation/errors/ZVException.h"
#include "playback/vasset/BehaviorVAsset.h"
#include "playback/vasset/VAsset.h"
#include "playback/vasset/VAssetNode.h"
#include "properties/events/BuiltInEvents.h"
#include "properties/events/Event.h"
#include "properties/events/EventController.h"
#include "properties/events/EventTargets.h"
#include "script/asset/AssetScriptMethods.h"
#include "script/dom/BehaviorScript.h"
#include "script/dom/HandlerEvent.h"
#include "script/engine/GlobalScriptObject.h"
#include "script/engine/ScriptContext.h"
#include "script/engine/ScriptErrors.h"
#include "script/engine/ScriptTypeConverter.h"

namespace {

constexpr int32_t kPresentationClassId = 9;
constexpr int32_t kComponentClassBit = 0x1000000;
constexpr int32_t kTinyIdMouseEvents = 214;
// The event ids of the pointer, from the grouped over and out to the wheel.
constexpr int32_t kFirstMouseEventId = 4;
constexpr int32_t kLastMouseEventId = 20;

// The arguments (object, event name, function) of both natives: false when
// the object is null or no object (nothing to do).
bool ReadRegistrationArgs(CScriptCallArgs& args, CGUID* source, CString* name)
{
    // All three arguments are required; any other count throws before one is read.
    if (args.Count() != 3)
        throw CScriptErrorException(kScriptErrorArgumentCount);
    CScriptValueRef object = args.Arg(0);
    if (!object.IsObject())
        return false;
    *name = CScriptTypeConverter::ToCString(args.Arg(1));
    // Tested only after the object, so a null object is passed over quietly even when the third
    // argument is no function.
    if (!args.Arg(2).IsFunction())
        throw CScriptErrorException(kScriptErrorInvalidArgument);
    // The presentation object stands for the global event target. Otherwise the class id must
    // carry the component bit before the object is treated as an asset object.
    CBaseScriptObject* native = CBaseScriptObject::FromScriptValue(object);
    if (native && native->GetClassId() == kPresentationClassId) {
        *source = g_GlobalEventTarget;
        return true;
    }
    CAssetScriptObject* asset = native && (native->GetClassId() & kComponentClassBit) ? AssetObjectOf(native) : nullptr;
    // An unbound component has no id to listen at, so it is refused like an object of the wrong
    // kind.
    if (!asset || !asset->GetBoundAsset())
        throw CScriptErrorException(kScriptErrorInvalidArgument);
    *source = asset->GetBoundAsset()->GetId();
    return true;
}

CBehaviorScriptObject* BehaviorOf(CScriptCallArgs& args)
{
    CBaseScriptObject* native = CBaseScriptObject::FromScriptValue(args.This());
    // The class id is compared before the downcast; null tells the natives to do nothing.
    return native && native->GetClassId() == CBehaviorScriptObject::ClassId
               ? static_cast<CBehaviorScriptObject*>(native)
               : nullptr;
}

// The arguments are checked first; called on anything but a behaviour's
// object the natives then do nothing.
bool RegisterForEvent(CScriptCallArgs& args)
{
    CGUID source;
    CString name;
    if (!ReadRegistrationArgs(args, &source, &name))
        return true;
    // ReadRegistrationArgs has already made sure that the third argument is a function.
    if (CBehaviorScriptObject* self = BehaviorOf(args))
        self->AddRegistration(source, name, args.Arg(2));
    return true;
}

bool UnregisterForEvent(CScriptCallArgs& args)
{
    CGUID source;
    CString name;
    if (!ReadRegistrationArgs(args, &source, &name))
        return true;
    if (CBehaviorScriptObject* self = BehaviorOf(args))
        self->RemoveRegistration(source, name, args.Arg(2));
    return true;
}

}  // namespace

CBehaviorScriptObject::~CBehaviorScriptObject()
{
    // Takes this object out of the registry before it goes, as the registry would otherwise still
    // list it as a listener.
    ClearRegistrations();
}

void CBehaviorScriptObject::BuildProperties(CScriptPropertyBuilder<CBehaviorScriptObject>& builder)
{
    builder.Add<bool>(kTinyIdMouseEvents, CString(u"mouseEvents"), &CBehaviorScriptObject::GetMouseEvents,
                      &CBehaviorScriptObject::SetMouseEvents);
    CAssetScriptObject::BuildCommonPropertyTable(builder.Names());
}

void CBehaviorScriptObject::BuildMethods(ScriptMethodList& methods)
{
    methods.push_back(
        std::make_unique<CScriptMethodSpec>(CScriptMethodSpec{CString(u"registerForEvent"), &RegisterForEvent, 3}));
    methods.push_back(
        std::make_unique<CScriptMethodSpec>(CScriptMethodSpec{CString(u"unregisterForEvent"), &UnregisterForEvent, 3}));
    CAssetScriptObject::BuildCommonMethodTable(methods);
}

CBaseScriptObject* CBehaviorScriptObject::CreateInstance(int32_t mode, CScriptCallArgs* args)
{
    // Creation other than by a script's constructor call yields a bare object that is bound later;
    // only the constructor call has a text to check.
    if (mode != kConstructByScript || !args)
        return new CBehaviorScriptObject();
    // Only the library holds behaviours with a script.
    if (!IsLibraryText(ConstructionText(*args)))
        throw CScriptErrorException(kScriptErrorEmptyBehavior);
    return ConstructForScript(ClassId, *args);
}

const CollectionNameMap& CBehaviorScriptObject::GetCollectionMap() const
{
    // Built once, on the first call, and shared by the objects of this class.
    static const CollectionNameMap map = [] {
        CollectionNameMap collections;
        CAssetScriptObject::BuildCommonCollectionTable(collections);
        return collections;
    }();
    return map;
}

void CBehaviorScriptObject::Bind(CVAsset* asset)
{
    // The bindings belong to the component: they go with it.
    if (asset != GetBoundAsset())
        ClearRegistrations();
    // Comes last because the test above needs the asset bound until now; binding the same asset
    // again keeps the registrations.
    CAssetScriptObject::Bind(asset);
}

CEventController* CBehaviorScriptObject::Registry() const
{
    CEventController* registry = GetVAsset()->GetEventRegistry();
    // Raises an error instead of returning null, so callers use the result untested.
    ZV_CHECK(registry != nullptr, kErrorScriptObject, "a behaviour without its event registry");
    return registry;
}

// Answers from the list of bindings, not from the registry: a pair the gate holds back still
// counts as listened to.
bool CBehaviorScriptObject::IsListening(const CGUID& target, int32_t eventId) const
{
    for (const Registration& registration : m_Registrations) {
        if (registration.target == target && registration.eventId == eventId)
            return true;
    }
    return false;
}

void CBehaviorScriptObject::AddRegistration(const CGUID& source, const CString& name, CScriptValueRef function)
{
    CEventController* registry = Registry();
    // The resolved target can differ from the source. Both are stored: the target to match
    // arriving events, the source to show the handler the object it registered for.
    const CGUID target = ResolveEventTarget(source, name);
    const int32_t eventId = registry->GetEventId(name);
    // Registering the same function twice for one source and event changes nothing; the same
    // function at another source is a binding of its own.
    for (const Registration& registration : m_Registrations) {
        if (registration.target == target && registration.eventId == eventId && registration.source == source &&
            registration.function->Ref().IsSameAs(function))
            return;
    }
    // Must be asked before the new entry is added, or it would always be true. With two functions
    // on one pair, the first adds the listener and the second finds the pair known and adds none.
    const bool known = IsListening(target, eventId);
    // Held by a shared pointer so that the list copied in OnEvent keeps the function alive even if
    // a handler unregisters it meanwhile.
    auto held = std::make_shared<CScriptValueHolder>();
    held->Ref().Assign(function);
    m_Registrations.push_back({target, eventId, source, std::move(held)});
    // Remembered so that clearing and reconnecting need not reach the registry through the bound
    // asset.
    m_ListeningIn = registry;
    if (!known && m_Gate.Passes(eventId))
        registry->AddListener(target, eventId, this);
}

void CBehaviorScriptObject::RemoveRegistration(const CGUID& source, const CString& name, CScriptValueRef function)
{
    CEventController* registry = Registry();
    const CGUID target = ResolveEventTarget(source, name);
    const int32_t eventId = registry->GetEventId(name);
    // Stopping at the first match is enough, since AddRegistration refuses duplicates.
    for (auto it = m_Registrations.begin(); it != m_Registrations.end(); ++it) {
        if (it->target == target && it->eventId == eventId && it->source == source &&
            it->function->Ref().IsSameAs(function)) {
            m_Registrations.erase(it);
            // Asked after the erase, so only the remaining bindings count: of two on one pair,
            // removing the first keeps the listener and removing the second drops it.
            if (!IsListening(target, eventId))
                registry->RemoveListener(target, eventId, this);
            return;
        }
    }
}

void CBehaviorScriptObject::ClearRegistrations()
{
    // Uses the remembered registry, because Registry() asks the asset and raises an error when
    // there is none.
    if (m_ListeningIn) {
        for (const Registration& registration : m_Registrations)
            m_ListeningIn->RemoveListener(registration.target, registration.eventId, this);
    }
    m_Registrations.clear();
    m_ListeningIn = nullptr;
}

void CBehaviorScriptObject::SetRangeConnected(int32_t first, int32_t last, bool connected)
{
    m_Gate.SetRangeConnected(first, last, connected);
    Reconnect();
}

void CBehaviorScriptObject::SetEventsConnected(bool connected)
{
    m_Gate.SetConnected(connected);
    Reconnect();
}

void CBehaviorScriptObject::Reconnect()
{
    // With nothing registered yet only the gate has changed; AddRegistration consults it for later
    // bindings.
    if (!m_ListeningIn)
        return;
    // The registry keeps one entry per pair, however many bindings share it.
    for (const Registration& registration : m_Registrations) {
        if (m_Gate.Passes(registration.eventId))
            m_ListeningIn->AddListener(registration.target, registration.eventId, this);
        else
            m_ListeningIn->RemoveListener(registration.target, registration.eventId, this);
    }
}

bool CBehaviorScriptObject::GetMouseEvents(int32_t)
{
    const CVAssetNode* node = GetVAsset()->GetTreeNode();
    // The component the behaviour is attached under answers first; the behaviour's own component
    // answers only when there is no tree node, no parent or no real asset behind the parent.
    if (CVAsset* parent = node ? node->GetParent() : nullptr) {
        if (CAsset* component = parent->GetRealAsset())
            return component->GetMouseEvents();
    }
    return GetComponent().GetMouseEvents();
}

void CBehaviorScriptObject::SetMouseEvents(bool on, int32_t)
{
    SetRangeConnected(kFirstMouseEventId, kLastMouseEventId, on);
    // The functions named after mouse events are wired by the running script.
    auto* behavior = dynamic_cast<CBehaviorVAsset*>(GetVAsset());
    // Either cast can give null, when the asset is no behaviour or its handler is of another type;
    // then only the registrations made on this object follow the switch.
    if (auto* script = dynamic_cast<CBehaviorScript*>(behavior ? behavior->GetScriptHandler() : nullptr))
        script->SetRangeConnected(kFirstMouseEventId, kLastMouseEventId, on);
    GetComponent().SetMouseEvents(on);
}

bool CBehaviorScriptObject::OnEvent(const CEvent& event)
{
    // A copy: handlers may register and unregister while this runs.
    const std::vector<Registration> registrations = m_Registrations;
    CScriptContext* context = GetGlobalObject()->GetGlobalContext();
    // Asked first because this object may be unbound, in which case the event is retargeted with a
    // null asset.
    CVAsset* own = IsBound(false) ? GetVAsset() : nullptr;
    // One event object serves the whole delivery; Hold gives it the matching event before each
    // call.
    CHandlerEvent argument(GetGlobalObject(), m_ListeningIn, event);
    bool cancel = false;
    for (const Registration& registration : registrations) {
        // The list mixes bindings for different events, so those for another target or id are
        // skipped.
        if (registration.target != event.GetTarget() || registration.eventId != event.GetId())
            continue;
        // Each handler sees the event at the object it registered for.
        CEvent copy = event;
        copy.SetTarget(registration.source);
        argument.Hold(RetargetedEvent(copy, own));
        // Starts from the decision so far, so a call that leaves it untouched keeps that decision.
        // A later answer replaces an earlier one: true from the first handler and false from the
        // second return false.
        bool answer = cancel;
        // A failed call has been reported; delivery goes on.
        if (context->CallFunctionValue(registration.function->Ref(), this, argument.Get(), &answer))
            cancel = answer;
    }
    return cancel;
}
