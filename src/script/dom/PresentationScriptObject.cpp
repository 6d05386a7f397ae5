/*
 * Implements the script object through which scripts read the presentation's time, size and latest
 * event, and fire events themselves. Property getters and native methods reach the presentation
 * through Services(), which raises an error when there is none. The latest event is shown through
 * a single event object, created on demand and kept alive by Mark(). Natives are static, so they
 * first recover their object from the call's "this".
 */
#include "script/dom/PresentationScriptObject.h"

#include "foundation/errors/ZVException.h"
#include "playback/presentation/PresentationScriptServices.h"
#include "properties/events/EventController.h"
#include "script/asset/AssetScriptObjectStore.h"
#include "script/dom/DOMObjectData.h"
#include "script/engine/GlobalScriptObject.h"
#include "script/engine/ScriptClass.h"
#include "script/engine/ScriptClassTable.h"
#include "script/engine/ScriptErrors.h"
#include "script/engine/ScriptTypeConverter.h"

namespace {

constexpr float kMillisecondsToSeconds = 0.001f;

// Null when "this" is not exactly a presentation object, as when a script calls the method on
// something else; callers must check.
CPresentationScriptObject* SelfOf(const CScriptCallArgs& args)
{
    return static_cast<CPresentationScriptObject*>(
        CBaseScriptObject::FromScriptValueOfType(args.This(), CPresentationScriptObject::ClassId));
}

}  // namespace

void CPresentationScriptObject::BuildProperties(CScriptPropertyBuilder<CPresentationScriptObject>& b)
{
    using T = CPresentationScriptObject;
    // The numbers are the ids handed to the getters. Each entry has a getter and no setter.
    b.Add<float>(1, CString(u"realTime"), &T::GetRealTime);
    b.Add<int32_t>(2, CString(u"realTimeMS"), &T::GetRealTimeMS);
    b.Add<CBaseScriptObject*>(3, CString(u"latestEvent"), &T::GetLatestEvent);
    b.Add<int32_t>(4, CString(u"width"), &T::GetWidth);
    b.Add<int32_t>(5, CString(u"height"), &T::GetHeight);
}

void CPresentationScriptObject::BuildMethods(ScriptMethodList& methods)
{
    AddMethod(methods, u"getContext", &GetContextNative, 1);
    AddMethod(methods, u"isBuffered", &IsBufferedNative, 1);
    AddMethod(methods, u"fireEvent", &FireEventNative, 1);
}

CPresentationScriptObject* CPresentationScriptObject::CreateInstance(int32_t, CScriptCallArgs*)
{
    return new CPresentationScriptObject();
}

void CPresentationScriptObject::Mark(CScriptTracer& tracer)
{
    // m_Event is a plain pointer: without this trace the collector could finalise the event's
    // object and delete its native while we still point to it.
    tracer.Trace(m_Event);
}

IPresentationScriptServices& CPresentationScriptObject::Services() const
{
    CDOMObjectData* data = GetGlobalObject()->GetDOMObjectData();
    ZV_CHECK(data != nullptr && data->services != nullptr, kErrorScriptObject,
             "a presentation object without its presentation");
    return *data->services;
}

CVAsset* CPresentationScriptObject::FindEventAsset(const CGUID& id)
{
    CDOMObjectData* data = GetGlobalObject()->GetDOMObjectData();
    // Unlike Services(), missing DOM data is no error here: the asset is simply not found.
    return data ? data->store.FindBoundAsset(id) : nullptr;
}

float CPresentationScriptObject::GetRealTime(int32_t)
{
    // 1500 ms reads as 1.5. A float holds whole numbers exactly only up to 16777216, so after
    // about 4.6 hours single milliseconds start to be lost; realTimeMS keeps them.
    return static_cast<float>(Services().GetCurrentTime()) * kMillisecondsToSeconds;
}

int32_t CPresentationScriptObject::GetRealTimeMS(int32_t)
{
    return Services().GetCurrentTime();
}

CBaseScriptObject* CPresentationScriptObject::GetLatestEvent(int32_t)
{
    // Fetched first, so an unreachable presentation fails before an event object is made.
    IPresentationScriptServices& services = Services();
    if (!m_Event) {
        CBaseScriptObject* prototype = nullptr;
        CGlobalScriptObject* global = GetGlobalObject();
        // The event class is found through its prototype in this object's own global; the
        // prototype's class record is what NewObject needs.
        ZV_CHECK(global->LookupPrototype(CSuperEventScriptObject::ClassId, &prototype) && prototype &&
                     prototype->GetClassRecord(),
                 kErrorScriptObject, "no event class");
        CBaseScriptObject* made =
            ScriptClassRegistry::NewObject(*prototype->GetClassRecord(), global->GetGlobalContext(), this);
        // The exact class is checked before the static_cast below. m_Event is set only afterwards,
        // so a failed attempt leaves it null and the next read tries again.
        ZV_CHECK(made != nullptr && made->GetClassId() == CSuperEventScriptObject::ClassId, kErrorScriptObject,
                 "no event object");
        m_Event = static_cast<CSuperEventScriptObject*>(made);
        m_Event->SetEventSource(this);
    }
    CEvent event;
    CString name;
    services.GetLatestEvent(&event, &name);
    // The same object is returned each time: a script that kept an earlier result sees it change
    // to the newer event.
    m_Event->SetEvent(event, name);
    return m_Event;
}

int32_t CPresentationScriptObject::GetWidth(int32_t)
{
    return Services().GetPresentationWidth();
}

int32_t CPresentationScriptObject::GetHeight(int32_t)
{
    return Services().GetPresentationHeight();
}

bool CPresentationScriptObject::GetContextNative(CScriptCallArgs&)
{
    return true;
}

// Whether the media asset of that name has its data; asking starts the
// buffering of one that has not. Every failure answers false.
bool CPresentationScriptObject::IsBufferedNative(CScriptCallArgs& args)
{
    bool buffered = false;
    try {
        CPresentationScriptObject* self = SelfOf(args);
        // A wrong argument count or a foreign "this" answers false and raises no script error,
        // unlike fireEvent.
        if (self && args.Count() == 1)
            buffered = self->Services().CompleteMediaActivation(CScriptTypeConverter::ToCString(args.Arg(0)));
    } catch (const CZevroException&) {
        buffered = false;
    }
    // Written after the try block, so the script gets a boolean even when the services threw.
    CScriptTypeConverter::BoolToJsval(buffered, args.Result());
    return true;
}

// A copy of the event object's record, aimed at the whole presentation
// under the registry's id of the object's name, dispatched at once.
bool CPresentationScriptObject::FireEventNative(CScriptCallArgs& args)
{
    if (args.Count() != 1)
        throw CScriptErrorException(kScriptErrorArgumentCount);
    CScriptValueRef argument = args.Arg(0);
    // Undefined, numbers and strings are refused here; null passes and is quietly ignored below.
    if (!argument.IsNull() && !argument.IsObject())
        throw CScriptErrorException(kScriptErrorTypeAssignment);
    CPresentationScriptObject* self = SelfOf(args);
    if (!self || argument.IsNull())
        return true;  // another object's call, or no event: nothing happens
    auto* event = static_cast<CSuperEventScriptObject*>(
        CBaseScriptObject::FromScriptValueOfType(argument, CSuperEventScriptObject::ClassId));
    // An object, but not of the event class.
    if (!event)
        throw CScriptErrorException(kScriptErrorInvalidArgument);
    CEventController* registry = self->Services().GetEventRegistry();
    ZV_CHECK(registry != nullptr, kErrorScriptObject, "a presentation without its event registry");
    // Target and id are changed on the copy, so the script's event object stays as it was and can
    // be fired again.
    CEvent copy = event->GetEvent();
    copy.SetTarget(CGUID());
    copy.SetId(registry->GetEventId(event->GetName()));
    registry->DispatchEvent(copy);
    return true;
}

void InstallPresentationScriptClass()
{
    // Registers the class only if its slot has no init function yet, so repeated calls are
    // harmless.
    if (!GetScriptClassRegistration(CPresentationScriptObject::ClassId).init)
        InstallScriptClassRegistration(CPresentationScriptObject::ClassId,
                                       ScriptClassRegistrationOf<CPresentationScriptObject>());
}
