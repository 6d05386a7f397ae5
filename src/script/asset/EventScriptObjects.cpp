/*
 * Shows an event record to scripts and turns their reads and writes into changes of that record.
 * SetEvent copies the record, then RefreshParameterProperties ties each parameter with a script
 * form to a small id; property reads and writes come back with that id, and ParameterName finds
 * the name to look up in the record. Parameters that scripts add go by name instead. Assets are
 * found through a lent event source, so SetEventSource has to run before SetEvent for asset
 * parameters to be shown.
 */
#include "script/asset/EventScriptObjects.h"

#include "foundation/errors/ZVException.h"
#include "playback/vasset/VAsset.h"
#include "script/asset/AssetScriptObject.h"
#include "script/asset/AssetScriptObjectStore.h"
#include "script/dom/DOMObjectData.h"
#include "script/engine/GlobalScriptObject.h"
#include "script/engine/ScriptClassTable.h"
#include "script/engine/ScriptErrors.h"
#include "script/engine/ScriptTypeConverter.h"

using namespace CScriptTypeConverter;

namespace {

constexpr int32_t kTinyIdName = 1;
constexpr int32_t kTinyIdObject = 2;
constexpr int32_t kTinyIdBubble = 3;
constexpr int32_t kTinyIdBubbleUp = 4;
constexpr int32_t kTinyIdNoBubble = 5;

// After the count: called on another object the method does nothing.
template <class T>
T& Called(const CScriptCallArgs& args, uint32_t required)
{
    if (args.Count() != required)
        throw CScriptErrorException(kScriptErrorArgumentCount);
    auto* self = static_cast<T*>(CBaseScriptObject::FromScriptValueOfType(args.This(), T::ClassId));
    if (!self)
        throw CForeignThisException();
    return *self;
}

// The kinds whose script form depends on the value alone. EGUID needs an event source as well, so
// RefreshParameterProperties tests it separately.
bool IsExposedKind(int32_t kind)
{
    return kind == ELONG || kind == EFLOAT || kind == EBOOLEAN || kind == ESTRING;
}

const CGUID& AllOnesId()
{
    static const CGUID id = CGUID::FromText(u"{FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF}");
    return id;
}

}  // namespace

// ---------------------------------------------------------------------------
// ZVEvent

void CSuperEventScriptObject::BuildProperties(CScriptPropertyBuilder<CSuperEventScriptObject>& b)
{
    using T = CSuperEventScriptObject;
    b.Add<CString>(kTinyIdName, CString(u"name"), &T::GetNameProperty, &T::SetNameProperty);
    b.Add<CBaseScriptObject*>(kTinyIdObject, CString(u"object"), &T::GetObjectOfTarget);
    b.Add<int32_t>(kTinyIdBubble, CString(u"bubble"), &T::GetBubble, &T::SetBubble);
    // Read-only, reached by every event object through the prototype.
    b.Add<int32_t>(kTinyIdBubbleUp, CString(u"BUBBLE_UP"), &T::GetConstant);
    b.Add<int32_t>(kTinyIdNoBubble, CString(u"NO_BUBBLE"), &T::GetConstant);
}

void CSuperEventScriptObject::BuildMethods(ScriptMethodList& methods)
{
    AddMethod(methods, u"toString", &ToStringNative, 0);
}

// The mode is not looked at. Native callers may pass null arguments; the name is then left for
// SetEvent to fill.
CSuperEventScriptObject* CSuperEventScriptObject::CreateInstance(int32_t, CScriptCallArgs* args)
{
    auto* object = new CSuperEventScriptObject();
    if (args && args->Count() >= 1) {
        CScriptValueRef first = args->Arg(0);
        // A number or boolean becomes the name as text; another kind, such as an object, is
        // ignored without an error.
        if (first.IsString() || first.IsNumber() || first.IsBoolean())
            AssignCString(first, &object->m_Name);
    }
    return object;
}

void CSuperEventScriptObject::SetEvent(const CEvent& event, const CString& name)
{
    m_Event = event;
    m_Name = name;
    RefreshParameterProperties();
    // A handler gets a new event object each call: the engine counts the
    // parameters' map entries too, so that frames of them are collected.
    constexpr size_t kMapNodeLinks = 4 * sizeof(void*);
    // With 8-byte pointers the links count 32 bytes an entry. Three parameters of which two are
    // shown give three record entries plus two id entries, each its pair size plus 32. Memory the
    // entries point to is not counted.
    SetHeldNativeBytes(m_Event.GetParameters().size() * (sizeof(CEventParameters::value_type) + kMapNodeLinks) +
                       m_ParameterProperties.size() *
                           (sizeof(decltype(m_ParameterProperties)::value_type) + kMapNodeLinks));
}

// Ids run without gaps, since a skipped parameter uses none: a long, an unexposed kind and a text,
// in name order, give the long id 1 and the text id 2.
void CSuperEventScriptObject::RefreshParameterProperties()
{
    // The old properties must go before the clear, as this table is the only list of their names.
    for (const auto& [id, name] : m_ParameterProperties)
        DeleteProperty(name);
    m_ParameterProperties.clear();
    m_NextParameterId = 1;
    // The parameter map is ordered by name.
    for (const auto& [name, value] : m_Event.GetParameters()) {
        // Stopping after 126 keeps the int8_t cast below in range. Parameters later in name order
        // stay in the record but get no property.
        if (m_NextParameterId > kLastParameterId)
            break;
        const int32_t kind = value.GetType();
        bool exposed = IsExposedKind(kind);
        // The source is tested first because FindScriptObject raises without one; here the
        // parameter is simply not shown.
        if (kind == EGUID)
            exposed = m_EventSource != nullptr && FindScriptObject(m_Event.GetTarget()) != nullptr;
        if (!exposed)
            continue;
        DefineDynamicPropertyWithTinyId(name, false, static_cast<int8_t>(m_NextParameterId));
        m_ParameterProperties.emplace(m_NextParameterId, name);
        ++m_NextParameterId;
    }
}

// Goes from id to asset through the finder, then from asset to object through the DOM's store. An
// id the finder does not know falls back to the asset of the all-ones id, and only if that is
// absent too does it raise.
CBaseScriptObject* CSuperEventScriptObject::FindScriptObject(const CGUID& id) const
{
    ZV_CHECK(m_EventSource != nullptr, kErrorGeneric, "an event object without its event source");
    CVAsset* asset = m_EventSource->FindEventAsset(id);
    if (!asset)
        asset = m_EventSource->FindEventAsset(AllOnesId());
    ZV_CHECK(asset != nullptr, kErrorGeneric, "an event for an asset that is not there");
    CDOMObjectData* data = GetGlobalObject()->GetDOMObjectData();
    ZV_CHECK(data != nullptr, kErrorScriptObject, "an event object outside a DOM");
    return data->store.GetScriptObject(asset);
}

const CString* CSuperEventScriptObject::ParameterName(int32_t id) const
{
    auto found = m_ParameterProperties.find(id);
    return found == m_ParameterProperties.end() ? nullptr : &found->second;
}

// Reads the record on each call, so a value written by SetPropertyById shows at once. An id that
// was not handed out leaves the result untouched.
void CSuperEventScriptObject::GetPropertyById(int32_t id, CScriptValueRef value)
{
    const CString* name = ParameterName(id);
    if (!name)
        return;
    const CAttribute* parameter = m_Event.FindParameter(*name);
    ZV_CHECK(parameter != nullptr, kErrorGeneric, "an event parameter that is gone");
    switch (parameter->GetType()) {
        case ELONG:
            return LongToJsval(parameter->GetLong(), value);
        case EFLOAT:
            return FloatToJsval(parameter->GetFloat(), value);
        case EBOOLEAN:
            return BoolToJsval(parameter->GetBool(), value);
        case ESTRING:
            return StringToJsval(parameter->RefString(), value);
        case EGUID: {
            CBaseScriptObject* object = FindScriptObject(parameter->GetGuid());
            ZV_CHECK(object != nullptr, kErrorScriptObject, "an event parameter's asset without a script object");
            return object->GetScriptValue(value);
        }
        default:
            ZV_THROW(kErrorGeneric, "an event parameter without a script form");
    }
}

// The kind already in the record picks the conversion, so a parameter keeps its type: true
// assigned to a text parameter is stored as text. A parameter no longer in the record counts as
// EEMPTY and raises.
void CSuperEventScriptObject::SetPropertyById(int32_t id, CScriptValueRef value)
{
    const CString* name = ParameterName(id);
    if (!name)
        return;
    const CAttribute* parameter = m_Event.FindParameter(*name);
    const int32_t kind = parameter ? parameter->GetType() : EEMPTY;
    switch (kind) {
        case ELONG: {
            int32_t number = 0;
            if (!value.IsUndefined())
                ToLong(value, &number);
            return m_Event.SetParameter(*name, CAttribute(number));
        }
        case EFLOAT: {
            float number = 0;
            ToFloat(value, &number);
            return m_Event.SetParameter(*name, CAttribute(number));
        }
        case EBOOLEAN:
            return m_Event.SetParameter(*name, CAttribute(ToBool(value)));
        case ESTRING:
            return m_Event.SetParameter(*name, CAttribute(ToCString(value)));
        case EGUID: {
            // A value that is no object is dropped without an error and the old id stays.
            if (!value.IsObject())
                return;
            CBaseScriptObject* native = FromScriptValue(value);
            ZV_CHECK(native != nullptr, kErrorScriptObject, "an event parameter from an object of no class");
            auto* asset = dynamic_cast<CAssetScriptObject*>(native);
            ZV_CHECK(asset != nullptr, kErrorScriptObject, "an event parameter from an object without an asset");
            // Only the asset's id is stored; a later read finds the object again through the event
            // source.
            return m_Event.SetParameter(*name, CAttribute(asset->GetVAsset()->GetId()));
        }
        default:
            ZV_THROW(kErrorGeneric, "an event parameter without a script form");
    }
}

void CSuperEventScriptObject::SetNamedPropertyHook(const CString& name, CScriptValueRef value)
{
    // Storing comes first because it raises for a refused value, and then no property gets
    // defined.
    SetAddedParameter(name, value);
    // The engine has no hook for later writes: the property becomes one
    // whose writes come back here.
    DefineDynamicProperty(name, false);
}

// Answers from the kept value, not from the record, so a script gets back what it assigned.
void CSuperEventScriptObject::GetPropertyByName(const CString& name, CScriptValueRef value)
{
    if (auto found = m_Added.find(name); found != m_Added.end())
        found->second->Get(value);
}

void CSuperEventScriptObject::SetPropertyByName(const CString& name, CScriptValueRef value)
{
    SetAddedParameter(name, value);
}

// Numbers are narrowed to float for the record, while the kept value stays as given: 16777217 goes
// into the event as 16777216, yet the script reads back 16777217. A refused kind raises before
// either place changes.
void CSuperEventScriptObject::SetAddedParameter(const CString& name, CScriptValueRef value)
{
    if (value.IsString())
        m_Event.SetParameter(name, CAttribute(ToCString(value)));
    else if (value.IsNumber())
        m_Event.SetParameter(name, CAttribute(static_cast<float>(ToDouble(value))));
    else if (value.IsBoolean())
        m_Event.SetParameter(name, CAttribute(ToBool(value)));
    else
        ZV_THROW(kErrorGeneric, "an event parameter must be a text, a number or a boolean");
    // A new name starts as an empty pointer and must be filled here, because Mark dereferences
    // each entry. Later assignments reuse the holder.
    std::unique_ptr<CScriptTracedValue>& kept = m_Added[name];
    if (!kept)
        kept = std::make_unique<CScriptTracedValue>();
    kept->Set(value);
}

// The kept values may be referenced from nowhere else, so the collector has to learn of them here.
void CSuperEventScriptObject::Mark(CScriptTracer& tracer)
{
    for (auto& [name, value] : m_Added)
        tracer.Trace(*value);
}

CString CSuperEventScriptObject::GetNameProperty(int32_t)
{
    return m_Name;
}

void CSuperEventScriptObject::SetNameProperty(CString name, int32_t)
{
    m_Name = std::move(name);
}

// Without an event source, as on an object fresh from CreateInstance, this raises instead of
// giving null.
CBaseScriptObject* CSuperEventScriptObject::GetObjectOfTarget(int32_t)
{
    return FindScriptObject(m_Event.GetTarget());
}

int32_t CSuperEventScriptObject::GetBubble(int32_t)
{
    return m_Event.GetDeliveryFlag();
}

void CSuperEventScriptObject::SetBubble(int32_t value, int32_t)
{
    m_Event.SetDeliveryFlag(value);
}

// One getter serves both constants: tiny id 4, BUBBLE_UP, gives 0 and tiny id 5, NO_BUBBLE, gives
// 1.
int32_t CSuperEventScriptObject::GetConstant(int32_t tinyId)
{
    return tinyId == kTinyIdNoBubble ? 1 : 0;
}

// An event named hit with shown parameters power and side gives "Scene (hit) power, side"; with
// none, the text ends in the blank after the bracket. Parameters a script added are not listed, as
// they have no id.
bool CSuperEventScriptObject::ToStringNative(CScriptCallArgs& args)
{
    auto& self = Called<CSuperEventScriptObject>(args, 0);
    std::u16string text = u"Scene (" + self.m_Name.ToU16String() + u") ";
    bool first = true;
    for (const auto& [id, name] : self.m_ParameterProperties) {
        if (!first)
            text += u", ";
        text += name.ToU16String();
        first = false;
    }
    StringToJsval(CString(text), args.Result());
    return true;
}

// ---------------------------------------------------------------------------
// EventSource

void CEventSourceScriptObject::BuildProperties(CScriptPropertyBuilder<CEventSourceScriptObject>&) {}

void CEventSourceScriptObject::BuildMethods(ScriptMethodList& methods)
{
    AddMethod(methods, u"toString", &ToStringNative, 0);
}

CEventSourceScriptObject* CEventSourceScriptObject::CreateInstance(int32_t, CScriptCallArgs*)
{
    return new CEventSourceScriptObject();
}

// False means the attribute was of another type and the old value is still held.
bool CEventSourceScriptObject::SetValueFromAttribute(const CAttribute& attribute)
{
    if (attribute.GetType() != EEVENTSOURCE)
        return false;
    m_Value = attribute.GetEventSource();
    return true;
}

bool CEventSourceScriptObject::ToStringNative(CScriptCallArgs& args)
{
    auto& self = Called<CEventSourceScriptObject>(args, 0);
    StringToJsval(self.m_Value.GetName(), args.Result());
    return true;
}

// A class whose registration already has its init set is left alone, so a repeated call does not
// replace it.
void InstallEventScriptClasses()
{
    if (!GetScriptClassRegistration(CSuperEventScriptObject::ClassId).init)
        InstallScriptClassRegistration(CSuperEventScriptObject::ClassId,
                                       ScriptClassRegistrationOf<CSuperEventScriptObject>());
    if (!GetScriptClassRegistration(CEventSourceScriptObject::ClassId).init)
        InstallScriptClassRegistration(CEventSourceScriptObject::ClassId,
                                       ScriptClassRegistrationOf<CEventSourceScriptObject>());
}
