// The native half of every script object that stands for a component: bound
// to the component's virtual asset, it reads and writes the component's
// properties through the asset's property container, carries the common
// properties and methods of every component class, and lists the script
// objects of its children in collections ("behaviors", "models", ...) and
// under their names.
//
// The component classes derive from it (through CNodeScriptObject for the
// positioned kinds) with BaseScriptObjectImpl<T, Base>; their builders call
// the common builders below after adding their own entries, so a class's own
// entry wins over a common one with the same key.
//
// The binding is cleared when the component goes (the DOM manager unbinds
// the object, and scripting unbinds every object before it stops), so a
// script that keeps the object of a removed component finds every property
// and method failing with a script error, never a freed component. An object
// collected by the engine takes itself off its asset.
//
// Everything runs on the thread of the presentation's scripts.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "foundation/text/CString.h"
#include "script/engine/BaseScriptObjectImpl.h"

class CAsset;
class CAssetScriptObjectStore;
class CDOMObjectData;
class CEventController;
class CPropertyContainer;
class CVAsset;
class CVAssetTimeContext;

// Component type code -> collection name; the first insertion of a type code stays.
using CollectionNameMap = std::map<int32_t, CString>;

// An object-valued property of a class answered by one cached value object
// ("Color" or "Vector") that shares the component's own value.
struct CValueObjectProperty {
    int32_t tinyId;
    const char16_t* name;
    int32_t valueClassId;     // 1 "Color", 2 "Vector"
    int32_t wrongClassError;  // the script error for an object of another class
};
using ValueObjectPropertyList = std::vector<CValueObjectProperty>;

class CAssetScriptObject : public ScriptAccessorLayer<CAssetScriptObject, CBaseScriptObject> {
public:
    ~CAssetScriptObject() override;

    // ---- Class tables (the builders of every component class call these)

    // The common properties into the class's name table; the process-wide
    // accessors of the common properties are made once.
    static void BuildCommonPropertyTable(ScriptPropertyMap& names);
    static void BuildCommonMethodTable(ScriptMethodList& methods);
    static void BuildCommonCollectionTable(CollectionNameMap& collections);
    static const ScriptAccessorMap<CAssetScriptObject>& LayerAccessors();

    // The collections of the object's class.
    virtual const CollectionNameMap& GetCollectionMap() const = 0;

    // ---- Made by a script's new

    // What a component made by a script holds beside its script object (its
    // asset, tree node, values and the component itself), counted with the
    // object against the script memory: about 1.5 KiB for a group, the
    // smallest, rounded up; what a larger component holds besides (an
    // image's pixels) counts on its own.
    static constexpr size_t kScriptMadeComponentBytes = 2048;

    // A new asset of the type code and its script object, bound and stored
    // on the asset. A text starting "library://" (any case) instantiates
    // the library's source asset named by the rest of it (none: script
    // error 3); any other makes a new component named by the text. The
    // object owns the asset while no parent holds it. Null when the type
    // code has no registered class.
    static CAssetScriptObject* CreateForAsset(int32_t typeCode, const CString& text);
    // Whether the text starts "library://" (any case).
    static bool IsLibraryText(const CString& text);
    // The text a script's new names its component with: the first argument
    // when it is a string, number or boolean, else empty.
    static CString ConstructionText(CScriptCallArgs& args);
    // The body of a component class's new: the text from a string, number or
    // boolean first argument, the parent from a component's object as the
    // second; answers the new component's own script object.
    static CAssetScriptObject* ConstructForScript(int32_t typeCode, CScriptCallArgs& args);
    // Collected while it still owns an asset no parent holds: the asset goes
    // to its mediator to be disposed of at the end of the frame.
    void OnFinalize() override;
    // The owned asset (only one no parent holds, unless asked), now the
    // caller's; null when none.
    CVAsset* TakeOwnedAsset(bool evenWithParent = false);
    // The assets and the script-made ones below them, each disposed of once,
    // the deepest first: the script side's own assets as scripting stops
    // (nothing else deletes them, attached or not).
    static void DisposeScriptMade(const std::vector<CVAsset*>& roots);
    // The body of "copy": a script-made copy of the asset with its subtree,
    // each copy with a script object of its own that carries the properties
    // scripts set on its source's; answers the copy's object. The copy keeps
    // its slide ranges wherever it goes, and fits itself into a parent's
    // slides from the slide its source stood on.
    CAssetScriptObject* CopyAsset();
    // On a copy's object: finishes the binding of it and of its children's
    // objects, paired with the source's by child index, each taking the
    // source's script-set properties. Both components must be loaded
    // (kErrorGeneric); a missing node or child object raises
    // kErrorScriptObject. A copy with a clock of its own drives its
    // children's binding with it, else with the clock given.
    void CopyState(CAssetScriptObject& source, CVAssetTimeContext* timeContext);
    // The asset, then its children, each disposed of, deepest last first.
    static void DisposeSubtree(CVAsset* root);

    // ---- Binding

    // Binds to the virtual asset (null unbinds) and chooses the property
    // container; an active asset connects its melt handler.
    virtual void Bind(CVAsset* asset);
    virtual void SetPropertyContainer(CPropertyContainer* container);
    // Chooses the property container again (the asset entered a slide).
    virtual void Refresh();
    virtual void OnActivated();
    virtual void OnDeactivated();
    // Completes a binding made by native code: the asset gets its run-time
    // helper for the clock (none when that clock drives it already), whose
    // view of the values becomes the container.
    void FinishBinding(CVAssetTimeContext* timeContext);
    // Whether both the asset and the container are set; raises
    // kErrorScriptObject when asked to and they are not.
    bool IsBound(bool raise) const;
    // The bound asset or null, without raising.
    CVAsset* GetBoundAsset() const { return m_VAsset; }
    // Made by a script (new, a copy), so gone once the scripts drop it.
    static bool IsScriptMade(CVAsset& asset);
    // Each raises kErrorScriptObject while unbound.
    CVAsset* GetVAsset() const;
    CPropertyContainer& GetContainer() const;
    // The component; 0x80004005 when it is not loaded.
    CAsset& GetComponent() const;
    // The asset's own time context, else its time parent's.
    CVAssetTimeContext* GetTimeContext() const;
    CDOMObjectData* GetDOMData() const;

    // ---- Children

    // The child joins the collection of its kind and becomes a property
    // under its name; its parent becomes this object.
    void AddChild(CAssetScriptObject* child);
    // The reverse of AddChild.
    void RemoveChild(CAssetScriptObject* child);
    void AddToNamedCollection(const CString& name, CAssetScriptObject* child);
    // One empty collection object per entry, in type-code order; binding
    // does it for an object that has none yet.
    void DefineCollections(const CollectionNameMap& collections);
    // The parent object, or null while no parent holds this object.
    CAssetScriptObject* GetParentObject() const { return m_ParentObject; }
    // The body of "load": an asynchronous load of the address into the asset.
    void LoadURL(const CString& url, bool flag);
    // The bodies of "attach" and "detach".
    void AttachChildAsset(CAssetScriptObject* child);
    void DetachChildAsset(CAssetScriptObject* child);

    // ---- Generic accessors of component properties whose tiny id is the
    // property identifier (the class builders name them)

    bool GetBoolFromContainer(int32_t tinyId);
    void SetBoolInContainer(bool value, int32_t tinyId);
    float GetFloatFromContainer(int32_t tinyId);
    void SetFloatInContainer(float value, int32_t tinyId);
    int32_t GetLongFromContainer(int32_t tinyId);
    void SetLongInContainer(int32_t value, int32_t tinyId);
    CString GetStringFromContainer(int32_t tinyId);
    void SetStringInContainer(CString value, int32_t tinyId);

    // ---- Object-valued properties with a cached value object

    // The class's list; empty unless the class declares some.
    virtual const ValueObjectPropertyList& GetValueObjectProperties() const;
    // The cached object (made on first use), null when the class has none.
    CBaseScriptObject* GetCachedValueObject(int32_t tinyId);
    // Caches the assigned object and stores a shared value holding its value
    // in the component, so the two share it from then on; an object of
    // another class raises the property's script error.
    void SetCachedValueObject(CBaseScriptObject* value, int32_t tinyId);

    // The behaviour parameters of the container become properties of the
    // object under their names; shared values (vectors, colours, rotations)
    // are value objects that change the parameter in place.
    void RefreshDynamicProperties();
    void GetPropertyByName(const CString& name, CScriptValueRef value) override;
    void SetPropertyByName(const CString& name, CScriptValueRef value) override;

    void SetNamedPropertyHook(const CString& name, CScriptValueRef value) override;
    const std::set<CString>& GetScriptSetNames() const { return m_ScriptSetNames; }
    // The properties scripts set on the source's object, with the source's
    // values, set here too (and noted as set by scripts).
    void CopyScriptProperties(const CAssetScriptObject& source);
    void Mark(CScriptTracer& tracer) override;

    // The common properties, reached through the accessor map.
    int32_t GetId(int32_t tinyId);
    CString GetType(int32_t tinyId);
    CBaseScriptObject* GetParent(int32_t tinyId);
    CBaseScriptObject* GetContext(int32_t tinyId);
    bool GetIsMouseOver(int32_t tinyId);
    float GetStartLifeTime(int32_t tinyId);
    float GetEndLifeTime(int32_t tinyId);
    int32_t GetContextType(int32_t tinyId);
    void SetContextType(int32_t value, int32_t tinyId);
    bool GetFrozen(int32_t tinyId);
    void SetFrozen(bool value, int32_t tinyId);

protected:
    CAssetScriptObject();

    // A new object of a registered class (by class id) for this object to
    // hold; null when the class is not registered in this presentation.
    CBaseScriptObject* NewHeldObject(int32_t classId);
    // A child's collection name in this class, or null.
    const CString* FindCollectionName(int32_t classId) const;

private:
    CPropertyContainer* ChooseContainer() const;
    void Unbind();
    // The "context" object follows the binding.
    void PointTimeContextObject();
    const CValueObjectProperty* FindValueObjectProperty(int32_t tinyId) const;
    // A script object of the class registered for the asset's kind, bound
    // and stored on it; null when the kind has no class.
    static CAssetScriptObject* MakeObjectFor(CVAsset& asset);
    // The copied children's objects made and adopted, the whole subtree down.
    void AdoptCopiedChildren();
    // Each cached object made so far shares the value the component holds for
    // its property.
    void PointCachedValueObjects();
    void PointCachedValueObject(const CValueObjectProperty& property, CBaseScriptObject& object);

    CVAsset* m_VAsset = nullptr;
    CPropertyContainer* m_Container = nullptr;
    CAssetScriptObjectStore* m_Store = nullptr;
    CEventController* m_EventRegistry = nullptr;
    // Held, not owned: both are traced, so neither is collected while this
    // object lives.
    CAssetScriptObject* m_ParentObject = nullptr;
    CBaseScriptObject* m_TimeContextObject = nullptr;
    bool m_TimeContextMade = false;
    std::set<CString> m_ScriptSetNames;
    // The value objects of shared-value parameters, by name; traced.
    std::map<CString, CBaseScriptObject*> m_DynamicObjects;
    // The cached value objects of the class, by the low byte of the tiny id; traced.
    std::map<uint8_t, CBaseScriptObject*> m_CachedValues;
    // The name the parent lists this object under.
    CString m_NameInParent;
    bool m_CollectionsDefined = false;
    // Made by a script's new and not yet given to a parent.
    bool m_OwnsAsset = false;
};
