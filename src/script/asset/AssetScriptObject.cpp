// Binding, the common properties and the generic component accessors; the
// children, collections and methods are in AssetScriptChildren.cpp and
// AssetScriptMethods.cpp.
#include "script/asset/AssetScriptObject.h"

#include <mutex>

#include "components/asset/Asset.h"
#include "components/traversal/MeltHandler.h"
#include "foundation/errors/ZVException.h"
#include "playback/vasset/DynamicObjectHelper.h"
#include "playback/vasset/VAsset.h"
#include "playback/vasset/VAssetNode.h"
#include "playback/vasset/VAssetSlideState.h"
#include "playback/vasset/VAssetTimeContext.h"
#include "properties/containers/BVSParam.h"
#include "properties/containers/DynamicParamHolder.h"
#include "properties/containers/Memento.h"
#include "script/asset/AssetScriptObjectStore.h"
#include "script/asset/TimeContextScriptObject.h"
#include "script/dom/DOMObjectData.h"
#include "script/engine/GlobalScriptObject.h"
#include "script/engine/ScriptClass.h"
#include "script/engine/ScriptErrors.h"
#include "script/engine/ScriptTypeConverter.h"

namespace {

constexpr int32_t kTinyIdName = 36;
constexpr int32_t kTinyIdActive = 38;
constexpr float kMillisecondsToSeconds = 0.001f;
// The class id of colour value objects, the same number ValueClassOf gives for ESHAREDCOLOR.
constexpr int32_t kColorClassId = 1;

// One map shared by the whole layer, created on first use, so it does not depend on the order in
// which static objects are initialised.
ScriptAccessorMap<CAssetScriptObject>& AssetAccessors()
{
    static ScriptAccessorMap<CAssetScriptObject> accessors;
    return accessors;
}

// Run with two different builders by BuildCommonPropertyTable, so it must do nothing but add
// entries. The getters and setters of "name" and "active" use the id they are handed to find the
// value in the container; those of the other properties ignore it.
void AddCommonProperties(CScriptPropertyBuilder<CAssetScriptObject>& b)
{
    using A = CAssetScriptObject;
    b.Add<int32_t>(204, CString(u"id"), &A::GetId);
    b.Add<CString>(205, CString(u"type"), &A::GetType);
    b.Add<CBaseScriptObject*>(206, CString(u"parent"), &A::GetParent);
    b.Add<CBaseScriptObject*>(207, CString(u"context"), &A::GetContext);
    b.Add<bool>(208, CString(u"isMouseOver"), &A::GetIsMouseOver);
    b.Add<float>(229, CString(u"startLifeTime"), &A::GetStartLifeTime);
    b.Add<float>(230, CString(u"endLifeTime"), &A::GetEndLifeTime);
    b.Add<int32_t>(231, CString(u"contextType"), &A::GetContextType, &A::SetContextType);
    b.Add<bool>(209, CString(u"frozen"), &A::GetFrozen, &A::SetFrozen);
    b.Add<CString>(kTinyIdName, CString(u"name"), &A::GetStringFromContainer, &A::SetStringInContainer);
    b.Add<bool>(kTinyIdActive, CString(u"active"), &A::GetBoolFromContainer, &A::SetBoolInContainer);
}

}  // namespace

CAssetScriptObject::CAssetScriptObject() = default;

// Either sign is enough: the dynamic flag, or a dynamic object helper the asset already has. The
// answer decides whether attach and detach root and unroot the object, and whether OnDeactivated
// chooses its container again.
bool CAssetScriptObject::IsScriptMade(CVAsset& asset)
{
    return asset.IsDynamic() || asset.GetDynamicObjectHelper(false, nullptr) != nullptr;
}

CAssetScriptObject::~CAssetScriptObject()
{
    // Collected while still bound: the asset must not keep pointing here.
    if (m_VAsset) {
        // Cleared only while the asset still names this object; if it has been given another one
        // since, that one stays.
        if (m_VAsset->GetScriptObject(0) == this)
            m_VAsset->SetScriptObject(0, nullptr);
        if (m_Store)
            m_Store->ForgetBound(this);
    }
}

// ---------------------------------------------------------------------------
// Class tables

void CAssetScriptObject::BuildCommonPropertyTable(ScriptPropertyMap& names)
{
    // The accessors are shared, so they are filled once, even with several threads calling, and
    // the names gathered on that pass are thrown away. Each call then fills only the caller's name
    // map, through a builder that has no accessor map.
    static std::once_flag filled;
    std::call_once(filled, [] {
        ScriptPropertyMap ignored;
        CScriptPropertyBuilder<CAssetScriptObject> builder(ignored, &AssetAccessors());
        AddCommonProperties(builder);
    });
    CScriptPropertyBuilder<CAssetScriptObject> builder(names, nullptr);
    AddCommonProperties(builder);
}

// Empty until BuildCommonPropertyTable has run for the first time.
const ScriptAccessorMap<CAssetScriptObject>& CAssetScriptObject::LayerAccessors()
{
    return AssetAccessors();
}

void CAssetScriptObject::BuildCommonCollectionTable(CollectionNameMap& collections)
{
    // The keys are compared with a child's class id in FindCollectionName: with these entries, a
    // child of class 0x1000200 is filed under "tracks".
    collections.emplace(0x1000400, CString(u"behaviors"));
    collections.emplace(0x1000200, CString(u"tracks"));
    collections.emplace(0x3000800, CString(u"sounds"));
    collections.emplace(0x1000100, CString(u"music"));
}

// ---------------------------------------------------------------------------
// Binding

bool CAssetScriptObject::IsBound(bool raise) const
{
    // Both are tested because an asset can be set while ChooseContainer finds no container for it,
    // and the accessors need the two together.
    const bool bound = m_VAsset != nullptr && m_Container != nullptr;
    if (!bound && raise)
        ZV_THROW(kErrorScriptObject, "a script object without its component");
    return bound;
}

// Asks for the asset alone, so it also works while no container is set, where IsBound(true) would
// throw.
CVAsset* CAssetScriptObject::GetVAsset() const
{
    ZV_CHECK(m_VAsset != nullptr, kErrorScriptObject, "a script object without its asset");
    return m_VAsset;
}

CPropertyContainer& CAssetScriptObject::GetContainer() const
{
    IsBound(true);
    return *m_Container;
}

// Stricter than IsBound: the asset's component must be loaded too, and its absence is raised as
// kErrorGeneric instead of kErrorScriptObject.
CAsset& CAssetScriptObject::GetComponent() const
{
    IsBound(true);
    CAsset* component = m_VAsset->GetRealAssetHandle().Get();
    ZV_CHECK(component != nullptr, kErrorGeneric, "a script object whose component is not loaded");
    return *component;
}

CVAssetTimeContext* CAssetScriptObject::GetTimeContext() const
{
    IsBound(true);
    // The asset's own clock comes before the one that drives it. For an asset without its own,
    // setting "contextType" therefore changes the context of the parent clock.
    CVAssetTimeContext* context = m_VAsset->GetTimeContext();
    if (!context)
        context = m_VAsset->GetTimeParentContext();
    ZV_CHECK(context != nullptr, kErrorScriptObject, "an asset without a time context");
    return context;
}

// For callers that cannot go on without DOM data. Bind reads the pointer directly instead, because
// it accepts an object that has none.
CDOMObjectData* CAssetScriptObject::GetDOMData() const
{
    CDOMObjectData* data = GetGlobalObject()->GetDOMObjectData();
    ZV_CHECK(data != nullptr, kErrorScriptObject, "a script object outside a DOM");
    return data;
}

// While the asset is active, the component's live memento wins. Otherwise the asset's own memento
// is taken, and the component's only if the asset has none. The choice depends on IsActive and on
// what is loaded, so it has to be made again through Refresh when these change. Null leaves the
// object unbound.
CPropertyContainer* CAssetScriptObject::ChooseContainer() const
{
    if (!m_VAsset)
        return nullptr;
    CAsset* component = m_VAsset->GetRealAssetHandle().Get();
    if (m_VAsset->IsActive() && component && component->HasMemento())
        return &component->GetMemento();
    if (CMemento* own = m_VAsset->GetMemento())
        return own;
    return component && component->HasMemento() ? &component->GetMemento() : nullptr;
}

// Every change of container goes through here, so that parameters and value objects follow it.
// With null only the pointer is cleared: value objects already made stay in their maps and keep
// their last values.
void CAssetScriptObject::SetPropertyContainer(CPropertyContainer* container)
{
    m_Container = container;
    if (!container)
        return;
    ZV_CHECK(m_VAsset && m_VAsset->GetRealAsset() != nullptr, kErrorScriptObject,
             "a property container without its component");
    // Must follow the assignment above, because it checks IsBound and reads m_Container.
    RefreshDynamicProperties();
    PointCachedValueObjects();
}

void CAssetScriptObject::Refresh()
{
    SetPropertyContainer(ChooseContainer());
}

void CAssetScriptObject::Unbind()
{
    // Before m_Store is cleared, or the store would go on tracking an object that has no asset.
    if (m_Store)
        m_Store->ForgetBound(this);
    m_Store = nullptr;
    m_VAsset = nullptr;
    // After m_VAsset is cleared, so the script's context object is handed null and does not keep
    // the old asset.
    PointTimeContextObject();
    m_EventRegistry = nullptr;
    SetPropertyContainer(nullptr);
}

// Moves the object to another asset, or to none when given null. Binding the asset it already has
// does nothing and does not choose the container again; Refresh is for that.
void CAssetScriptObject::Bind(CVAsset* asset)
{
    if (asset == m_VAsset)
        return;
    if (m_VAsset)
        Unbind();
    if (!asset)
        return;
    // Before m_VAsset is set, so a failure here leaves the object unbound.
    if (!m_CollectionsDefined)
        DefineCollections(GetCollectionMap());
    m_VAsset = asset;
    PointTimeContextObject();
    // Without DOM data m_Store stays null, and Unbind and the destructor then skip the store.
    if (CDOMObjectData* data = GetGlobalObject()->GetDOMObjectData()) {
        m_Store = &data->store;
        m_Store->TrackBound(this);
    }
    m_EventRegistry = asset->GetEventRegistry();
    Refresh();
    if (CAsset* component = asset->GetRealAssetHandle().Get())
        component->GetOrCreateMeltHandler();
    // Refresh may have found no container, and then this throws with m_VAsset already set. The
    // caller has to undo that, as MakeObjectFor does with Bind(nullptr).
    IsBound(true);
    // The asset may have become active before it had this object, so the activation step is made
    // up for here.
    if (asset->IsActive())
        OnActivated();
}

void CAssetScriptObject::FinishBinding(CVAssetTimeContext* timeContext)
{
    CVAsset* asset = GetVAsset();
    // If the helper has a script memento, it replaces the container that Bind chose, and reads and
    // writes by scripts go there from now on. Without a helper or a memento the container stays.
    // CopyState calls this for each copied asset before it copies the script's properties.
    if (DynamicObjectHelper* helper = asset->GetDynamicObjectHelper(true, timeContext)) {
        if (CMemento* values = helper->GetScriptMemento().Get())
            SetPropertyContainer(values);
    }
    // Objects made here are never left rooted, so an unattached asset's
    // object already lives only as long as scripts hold it.
    ZV_CHECK(asset->GetTreeNode() != nullptr, kErrorScriptObject, "an asset outside the tree");
}

void CAssetScriptObject::OnActivated()
{
    GetComponent().GetOrCreateMeltHandler().SetConnected(true);
}

void CAssetScriptObject::OnDeactivated()
{
    CAsset& component = GetComponent();
    // Looks for an existing handler first, so that none is made just to be disconnected.
    if (component.HasMeltHandler())
        component.GetMeltHandler().SetConnected(false);
    // The component's live memento is preferred only for an active asset, so the choice is made
    // anew.
    if (IsScriptMade(*m_VAsset))
        Refresh();
}

// ---------------------------------------------------------------------------
// Generic component accessors

bool CAssetScriptObject::GetBoolFromContainer(int32_t tinyId)
{
    // The starting value is what the script reads if the query leaves it untouched; the float,
    // long and string getters below work the same way. The id is cut to one byte, so ids must stay
    // within 0 to 255: 292 would address property 36.
    bool value = false;
    GetContainer().QueryBool(static_cast<uint8_t>(tinyId), value);
    return value;
}

void CAssetScriptObject::SetBoolInContainer(bool value, int32_t tinyId)
{
    GetContainer().SetBool(static_cast<uint8_t>(tinyId), value);
}

float CAssetScriptObject::GetFloatFromContainer(int32_t tinyId)
{
    float value = 0;
    GetContainer().QueryFloat(static_cast<uint8_t>(tinyId), value);
    return value;
}

void CAssetScriptObject::SetFloatInContainer(float value, int32_t tinyId)
{
    GetContainer().SetFloat(static_cast<uint8_t>(tinyId), value);
}

int32_t CAssetScriptObject::GetLongFromContainer(int32_t tinyId)
{
    int32_t value = 0;
    GetContainer().QueryLong(static_cast<uint8_t>(tinyId), value);
    return value;
}

void CAssetScriptObject::SetLongInContainer(int32_t value, int32_t tinyId)
{
    GetContainer().SetLong(static_cast<uint8_t>(tinyId), value);
}

CString CAssetScriptObject::GetStringFromContainer(int32_t tinyId)
{
    CString value;
    GetContainer().QueryString(static_cast<uint8_t>(tinyId), value);
    return value;
}

void CAssetScriptObject::SetStringInContainer(CString value, int32_t tinyId)
{
    GetContainer().SetString(static_cast<uint8_t>(tinyId), value);
}

// ---------------------------------------------------------------------------
// Cached value objects

const ValueObjectPropertyList& CAssetScriptObject::GetValueObjectProperties() const
{
    // The default for classes without value objects. The empty list makes FindValueObjectProperty
    // return null, so GetCachedValueObject returns null and SetCachedValueObject changes nothing.
    // It is static because a reference to it is returned.
    static const ValueObjectPropertyList none;
    return none;
}

const CValueObjectProperty* CAssetScriptObject::FindValueObjectProperty(int32_t tinyId) const
{
    // Both sides are cut to one byte, which is also the key of m_CachedValues, so lookup and cache
    // agree on what the same property is.
    for (const CValueObjectProperty& property : GetValueObjectProperties())
        if (static_cast<uint8_t>(property.tinyId) == static_cast<uint8_t>(tinyId))
            return &property;
    return nullptr;
}

CBaseScriptObject* CAssetScriptObject::GetCachedValueObject(int32_t tinyId)
{
    const CValueObjectProperty* property = FindValueObjectProperty(tinyId);
    if (!property)
        return nullptr;
    // Made on the first read: most components' objects are never read by a script.
    auto [slot, made] = m_CachedValues.try_emplace(static_cast<uint8_t>(tinyId), nullptr);
    // The slot exists before the object is made. If no object can be made, the null stays in it
    // and later reads return null without trying again. Without a container the object keeps its
    // initial value until SetPropertyContainer points it.
    if (made) {
        slot->second = NewHeldObject(property->valueClassId);
        if (slot->second && m_Container)
            PointCachedValueObject(*property, *slot->second);
    }
    return slot->second;
}

void CAssetScriptObject::SetCachedValueObject(CBaseScriptObject* value, int32_t tinyId)
{
    IsBound(true);
    const CValueObjectProperty* property = FindValueObjectProperty(tinyId);
    if (!property)
        return;
    CAttribute shared;
    // Checked before anything is changed, so a null, an object of another class or one that yields
    // no attribute raises the property's own script error and leaves cache and container as they
    // were.
    if (!value || value->GetClassId() != property->valueClassId || !value->GetValueAsAttribute(&shared))
        throw CScriptErrorException(property->wrongClassError);
    CBaseScriptObject*& cached = m_CachedValues[static_cast<uint8_t>(tinyId)];
    // Assigning a property to itself ends here, with no write to the container.
    if (cached == value)
        return;
    // From now on a read returns the very object the script assigned, not a copy of it.
    cached = value;
    GetContainer().Set(static_cast<uint8_t>(tinyId), shared);
}

void CAssetScriptObject::PointCachedValueObjects()
{
    if (!m_Container)
        return;
    for (const auto& [id, object] : m_CachedValues) {
        // A slot can hold null when its object could not be made; it is passed over.
        if (const CValueObjectProperty* property = object ? FindValueObjectProperty(id) : nullptr)
            PointCachedValueObject(*property, *object);
    }
}

// Needs a container, which both callers check. If the property is missing or its attribute has
// another type, the object keeps the value it had.
void CAssetScriptObject::PointCachedValueObject(const CValueObjectProperty& property, CBaseScriptObject& object)
{
    const CAttribute* value = nullptr;
    if (!m_Container->GetProperty(static_cast<uint8_t>(property.tinyId), value) || !value)
        return;
    // Any class but the colour's is taken to hold an ESHAREDVECTOR3, so a value object property of
    // a further kind needs its own case here.
    const int32_t expected = property.valueClassId == kColorClassId ? ESHAREDCOLOR : ESHAREDVECTOR3;
    if (value->GetType() == expected)
        object.SetValueFromAttribute(*value);
}

// ---------------------------------------------------------------------------
// Common properties

int32_t CAssetScriptObject::GetId(int32_t)
{
    return GetComponent().GetAssetId();
}

CString CAssetScriptObject::GetType(int32_t)
{
    return GetComponent().GetTypeName();
}

CBaseScriptObject* CAssetScriptObject::GetParent(int32_t)
{
    IsBound(true);
    // The link kept by AddChild and RemoveChild, not the parent in the asset tree; null when no
    // object has adopted this one.
    return m_ParentObject;
}

CBaseScriptObject* CAssetScriptObject::GetContext(int32_t)
{
    IsBound(true);
    if (!m_TimeContextMade) {
        // Set before the object is made, so if that fails, later reads return null instead of
        // trying again.
        m_TimeContextMade = true;
        m_TimeContextObject = NewHeldObject(CTimeContextScriptObject::ClassId);
        PointTimeContextObject();
    }
    return m_TimeContextObject;
}

// Called whenever m_VAsset changes and once the context object is made, so the two stay in step.
// Does nothing before a script has first read "context".
void CAssetScriptObject::PointTimeContextObject()
{
    if (m_TimeContextObject && m_TimeContextObject->GetClassId() == CTimeContextScriptObject::ClassId)
        static_cast<CTimeContextScriptObject*>(m_TimeContextObject)->SetVAsset(m_VAsset);
}

bool CAssetScriptObject::GetIsMouseOver(int32_t)
{
    return GetComponent().IsPointerOver();
}

float CAssetScriptObject::GetStartLifeTime(int32_t)
{
    IsBound(true);
    const CVAssetNode* node = m_VAsset->GetTreeNode();
    const CVAssetSlideState* slide = node ? node->GetCurrentSlideState() : nullptr;
    // Slide times are in milliseconds and scripts get seconds. Without a node or a current slide
    // state the answer is 0.
    return slide ? static_cast<float>(slide->GetStart()) * kMillisecondsToSeconds : 0.0f;
}

float CAssetScriptObject::GetEndLifeTime(int32_t)
{
    IsBound(true);
    const CVAssetNode* node = m_VAsset->GetTreeNode();
    const CVAssetSlideState* slide = node ? node->GetCurrentSlideState() : nullptr;
    // The end is start plus duration, added before the conversion: a start of 1500 and a duration
    // of 2500 give 4 seconds.
    return slide ? static_cast<float>(slide->GetStart() + slide->GetDuration()) * kMillisecondsToSeconds : 0.0f;
}

int32_t CAssetScriptObject::GetContextType(int32_t)
{
    return GetTimeContext()->GetContextType();
}

void CAssetScriptObject::SetContextType(int32_t value, int32_t)
{
    GetTimeContext()->SetContextType(value);
}

bool CAssetScriptObject::GetFrozen(int32_t)
{
    return GetComponent().IsFrozen();
}

void CAssetScriptObject::SetFrozen(bool value, int32_t)
{
    GetComponent().SetFrozen(value);
}

// ---------------------------------------------------------------------------
// Behaviour parameters

namespace {

// The class of the value object of a shared-value parameter; 0 for others.
int32_t ValueClassOf(int32_t type)
{
    // The numbers are class ids for NewHeldObject. Types that end in 0 get no object, since
    // GetPropertyByName converts their values directly.
    switch (type) {
        case ESHAREDVECTOR2:
            return 3;
        case ESHAREDVECTOR3:
            return 2;
        case ESHAREDCOLOR:
            return 1;
        case ESHAREDROTATION:
            return 6;
        default:
            return 0;
    }
}

// Looked at for ESTRING parameters alone: it marks a string that holds the id of another asset.
constexpr int32_t kObjectSubtype = 1;

}  // namespace

void CAssetScriptObject::RefreshDynamicProperties()
{
    IsBound(true);
    const CDynamicParamHolder* holder = m_Container->FindDynamicParams();
    if (!holder)
        return;
    for (int32_t i = 0; i < holder->GetCount(); ++i) {
        CBVSParam& parameter = holder->GetAt(i);
        const CString name = parameter.GetName();
        // Runs again each time a container is set, so the names always include the parameters of
        // the current one.
        DefineDynamicProperty(name, false);
        const int32_t valueClass = ValueClassOf(parameter.GetValue().GetType());
        if (valueClass == 0)
            continue;
        CBaseScriptObject* object = NewHeldObject(valueClass);
        if (!object)
            continue;
        // Replaces the object made for this name by an earlier refresh; a script that kept the
        // earlier one no longer holds what the property returns. Being in the map also lets Mark
        // reach the object.
        m_DynamicObjects[name] = object;
        object->SetValueFromAttribute(parameter.GetValue());
    }
}

void CAssetScriptObject::GetPropertyByName(const CString& name, CScriptValueRef value)
{
    const CDynamicParamHolder* holder = m_Container ? m_Container->FindDynamicParams() : nullptr;
    CBVSParam* parameter = holder ? holder->FindByName(name) : nullptr;
    // The value is left as the caller passed it. Unlike SetPropertyByName, reading does not raise
    // on an unbound object; it ends here too.
    if (!parameter)
        return;
    const CAttribute& held = parameter->GetValue();
    switch (held.GetType()) {
        case ELONG:
            CScriptTypeConverter::IntToJsval(held.GetLong(), value);
            break;
        case EFLOAT:
            CScriptTypeConverter::NumberToJsval(held.GetFloat(), value);
            break;
        case EBOOLEAN:
            CScriptTypeConverter::BoolToJsval(held.GetBool(), value);
            break;
        case ESTRING:
            CScriptTypeConverter::StringToJsval(held.RefString(), value);
            break;
        case EDATALIST:
            // Scripts see a data list as the index of its selection, not as the selected text, and
            // set it the same way.
            CScriptTypeConverter::IntToJsval(held.RefDataList().GetSelectedIndex(), value);
            break;
        default:
            // Shared types come back as the object RefreshDynamicProperties made. If there is
            // none, the value stays untouched.
            if (auto found = m_DynamicObjects.find(name); found != m_DynamicObjects.end() && found->second)
                found->second->GetScriptValue(value);
            break;
    }
}

void CAssetScriptObject::SetPropertyByName(const CString& name, CScriptValueRef value)
{
    IsBound(true);
    const CDynamicParamHolder* holder = m_Container->FindDynamicParams();
    CBVSParam* parameter = holder ? holder->FindByName(name) : nullptr;
    if (!parameter)
        return;
    CAttribute& held = parameter->GetValue();
    switch (held.GetType()) {
        case ELONG:
            held.SetLong(CScriptTypeConverter::ToInt32(value));
            break;
        case EFLOAT: {
            float number = 0;
            CScriptTypeConverter::ToFloat(value, &number);
            held.SetFloat(number);
            break;
        }
        case EBOOLEAN:
            held.SetBool(CScriptTypeConverter::ToBool(value));
            break;
        case EDATALIST:
            held.RefDataList().SetSelectedIndex(CScriptTypeConverter::ToInt32(value));
            break;
        case ESTRING: {
            // A parameter naming another asset takes an asset's object as that asset's id.
            if (parameter->GetSubtype() == kObjectSubtype && value.IsObject()) {
                CBaseScriptObject* native = CBaseScriptObject::FromScriptValue(value);
                // The bit test on the class id comes before the cast, so an object without that
                // bit is refused like a foreign one, by the check that follows.
                auto* asset =
                    native && (native->GetClassId() & 0x1000000) ? dynamic_cast<CAssetScriptObject*>(native) : nullptr;
                ZV_CHECK(asset && asset->GetBoundAsset(), kErrorScriptObject, "a parameter given no asset's object");
                // Stored as the text of the id, so the parameter does not hold the other asset,
                // and reading it back gives a string instead of the object.
                held.SetString(asset->GetBoundAsset()->GetId().ToString());
                break;
            }
            // Also reached by a parameter of the object subtype when the value is no object, so a
            // script can pass the id as text.
            held.SetString(CScriptTypeConverter::ToCString(value));
            break;
        }
        case ESHAREDVECTOR2:
        case ESHAREDVECTOR3:
        case ESHAREDCOLOR:
        case ESHAREDROTATION:
            // GetPropertyByName returns the object kept in m_DynamicObjects, and nothing here
            // would make that object follow a replaced value.
            ZV_THROW(kErrorScriptObject, "a shared parameter is changed through its object, not replaced");
        default:
            break;
    }
}

// ---------------------------------------------------------------------------
// Script-set names and marking

void CAssetScriptObject::SetNamedPropertyHook(const CString& name, CScriptValueRef)
{
    // Just the name is kept; CopyScriptProperties fetches the value from the source when a copy is
    // made. Setting a name twice leaves one entry.
    m_ScriptSetNames.insert(name);
}

void CAssetScriptObject::CopyScriptProperties(const CAssetScriptObject& source)
{
    // A copy: a setter a script defined may add names while this runs.
    const std::set<CString> names = source.m_ScriptSetNames;
    for (const CString& name : names) {
        CopyPropertyFrom(source, name);
        // Recorded on the copy as well, so that a copy of the copy carries the property too.
        m_ScriptSetNames.insert(name);
    }
}

// Reports the script objects held by plain pointers in this class, which the engine cannot see by
// itself. A new member of that kind must be added here, or its object could be collected while the
// pointer is still used. Collections and named children are properties of the engine object and
// are not traced here.
void CAssetScriptObject::Mark(CScriptTracer& tracer)
{
    tracer.Trace(m_ParentObject);
    tracer.Trace(m_TimeContextObject);
    for (const auto& [name, object] : m_DynamicObjects)
        tracer.Trace(object);
    for (const auto& [id, object] : m_CachedValues)
        tracer.Trace(object);
}

// Null when the class has no usable prototype, and callers must expect it: DefineCollections
// throws, RefreshDynamicProperties skips the parameter and GetContext returns null to the script.
// The result has to be stored where Mark or a property reaches it.
CBaseScriptObject* CAssetScriptObject::NewHeldObject(int32_t classId)
{
    CGlobalScriptObject* global = GetGlobalObject();
    CBaseScriptObject* prototype = nullptr;
    if (!global->LookupPrototype(classId, &prototype) || !prototype || !prototype->GetClassRecord())
        return nullptr;
    return ScriptClassRegistry::NewObject(*prototype->GetClassRecord(), global->GetGlobalContext(), this);
}
