// The one registration pattern of every script class: BaseScriptObjectImpl<T>
// joins a native class T to its script class.
//
// T supplies: ClassName, ClassId, Constructible; static
// BuildProperties(CScriptPropertyBuilder<T>&), BuildMethods(ScriptMethodList&)
// and CreateInstance(int32 mode, CScriptCallArgs* args) -> T*. The property
// accessors and the method list are process-wide, built by the first
// registration and emptied when the last one is released, under the class's
// mutex, so control threads of several players may register at once.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include "foundation/errors/ZVException.h"
#include "script/engine/BaseScriptObject.h"
#include "script/engine/ScriptClass.h"
#include "script/engine/ScriptErrors.h"

// One property's value, of the property's type.
struct CScriptPropertyValue {
    // The type a property was registered with decides which field a getter fills and a setter
    // reads; the others keep these defaults. The typed getters do not compare types, so
    // GetLongProperty on a string property succeeds and gives 0.
    CString text;
    float number = 0;
    int32_t integer = 0;
    bool flag = false;
    CBaseScriptObject* object = nullptr;
};

// A property of T with its getter and setter (no setter: read-only).
template <class T>
class CScriptPropertyAccessor : public CScriptPropertyDescriptor {
public:
    using Getter = std::function<void(T&, int32_t tinyId, CScriptPropertyValue&)>;
    using Setter = std::function<void(T&, const CScriptPropertyValue&, int32_t tinyId)>;
    // Object properties whose values are script values of any kind.
    using ValueGetter = std::function<void(T&, int32_t tinyId, CScriptValueRef out)>;
    using ValueSetter = std::function<void(T&, CScriptValueRef in, int32_t tinyId)>;
    // Typed property: the two value functions stay empty, which makes GetValueProperty and
    // SetValueProperty answer false for it. A write is refused because the setter is empty; the
    // flags are not consulted at that point.
    CScriptPropertyAccessor(const CString& name, int32_t type, int32_t flags, Getter getter, Setter setter)
        : CScriptPropertyDescriptor(name, type, flags), m_Getter(std::move(getter)), m_Setter(std::move(setter))
    {
    }
    // Script-value property: its type is fixed as object and the typed pair stays empty, so
    // GetObjectProperty and SetObjectProperty return false for it without asking the base class.
    CScriptPropertyAccessor(const CString& name, int32_t flags, ValueGetter getter, ValueSetter setter)
        : CScriptPropertyDescriptor(name, kScriptPropertyObject, flags),
          m_ValueGetter(std::move(getter)),
          m_ValueSetter(std::move(setter))
    {
    }
    // A constructor fills either this typed pair or the value pair below. Test a function before
    // calling it, since calling an empty std::function throws.
    Getter m_Getter;
    Setter m_Setter;
    ValueGetter m_ValueGetter;
    ValueSetter m_ValueSetter;
};

// The key is the tiny id cut to 8 bits, so ids that differ by a multiple of 256 share one entry.
// The map owns its accessors, and a pointer returned by Find lasts until its entry is removed.
template <class T>
using ScriptAccessorMap = std::map<int8_t, std::unique_ptr<CScriptPropertyAccessor<T>>>;

// What T's property builder adds to: the registration's name table, and the
// class's accessor map while that is being built.
template <class T>
class CScriptPropertyBuilder {
public:
    // A null accessor map means the class's map is already built: Add and AddValue then fill just
    // the name table, which belongs to the current registration.
    CScriptPropertyBuilder(ScriptPropertyMap& names, ScriptAccessorMap<T>* accessors)
        : m_Names(names), m_Accessors(accessors)
    {
    }

    // The name table, for the builders of base classes that keep their own
    // accessors.
    ScriptPropertyMap& Names() { return m_Names; }

    // Getters: V (T::*)(int32_t tinyId); setters: void (T::*)(V, int32_t tinyId) or null.
    template <class V>
    void Add(int32_t tinyId, const CString& name, V (T::*getter)(int32_t), void (T::*setter)(V, int32_t) = nullptr)
    {
        // The type code comes from V, as do the fields that Put and Take use, so the type in the
        // name table and the place of the value cannot drift apart.
        const int32_t type = TypeOf<V>();
        const int32_t flags = setter ? kScriptPropertyReadWrite : kScriptPropertyReadOnly;
        // The name table gets a descriptor of its own instead of sharing the accessor, because the
        // table is made per registration while the accessor map is shared by the whole process.
        AddScriptProperty(m_Names, tinyId, std::make_unique<CScriptPropertyDescriptor>(name, type, flags));
        if (!m_Accessors)
            return;
        // Stays empty for a read-only property. Wrapping a null member pointer in the lambda would
        // make Set see a setter and call through null.
        typename CScriptPropertyAccessor<T>::Setter set;
        if (setter)
            set = [setter](T& object, const CScriptPropertyValue& value, int32_t id) {
                (object.*setter)(Take<V>(value), id);
            };
        // emplace keeps an entry that is already there, so of two properties with the same cut id
        // the first one added answers for both. A tiny id of 130 is stored under -126, and Find
        // makes the same cut.
        m_Accessors->emplace(
            static_cast<int8_t>(tinyId),
            std::make_unique<CScriptPropertyAccessor<T>>(
                name, type, flags,
                [getter](T& object, int32_t id, CScriptPropertyValue& value) { Put(value, (object.*getter)(id)); },
                std::move(set)));
    }

    // An object property whose value is any script value (a function, an
    // array): getter void (T::*)(int32_t tinyId, CScriptValueRef out);
    // setter void (T::*)(CScriptValueRef in, int32_t tinyId) or null.
    void AddValue(int32_t tinyId, const CString& name, void (T::*getter)(int32_t, CScriptValueRef),
                  void (T::*setter)(CScriptValueRef, int32_t) = nullptr)
    {
        // The name table shows this as an ordinary object property, with no sign that the value
        // may be a function or an array; that comes out when GetValueProperty answers true for the
        // id.
        const int32_t flags = setter ? kScriptPropertyReadWrite : kScriptPropertyReadOnly;
        AddScriptProperty(m_Names, tinyId,
                          std::make_unique<CScriptPropertyDescriptor>(name, kScriptPropertyObject, flags));
        if (!m_Accessors)
            return;
        typename CScriptPropertyAccessor<T>::ValueSetter set;
        if (setter)
            set = [setter](T& object, CScriptValueRef value, int32_t id) { (object.*setter)(value, id); };
        // Passing no type code selects the second accessor constructor, so the functions land in
        // the value pair and the script value goes through directly, without a
        // CScriptPropertyValue in between.
        m_Accessors->emplace(
            static_cast<int8_t>(tinyId),
            std::make_unique<CScriptPropertyAccessor<T>>(
                name, flags, [getter](T& object, int32_t id, CScriptValueRef out) { (object.*getter)(id, out); },
                std::move(set)));
    }

private:
    template <class V>
    static constexpr int32_t TypeOf()
    {
        // Types outside these four count as objects, and V must then be CBaseScriptObject*: Add
        // compiles Take<V> even when no setter is passed, and Take returns the base pointer
        // without a cast, so a pointer to a derived class does not compile.
        if constexpr (std::is_same_v<V, CString>)
            return kScriptPropertyString;
        else if constexpr (std::is_same_v<V, float>)
            return kScriptPropertyNumber;
        else if constexpr (std::is_same_v<V, int32_t>)
            return kScriptPropertyLong;
        else if constexpr (std::is_same_v<V, bool>)
            return kScriptPropertyBool;
        else
            return kScriptPropertyObject;
    }
    // The overload follows the getter's return type and must write the field that Take reads for
    // the same V. A new property type therefore needs a field, an overload here and a branch in
    // both TypeOf and Take.
    static void Put(CScriptPropertyValue& out, const CString& v) { out.text = v; }
    static void Put(CScriptPropertyValue& out, float v) { out.number = v; }
    static void Put(CScriptPropertyValue& out, int32_t v) { out.integer = v; }
    static void Put(CScriptPropertyValue& out, bool v) { out.flag = v; }
    static void Put(CScriptPropertyValue& out, CBaseScriptObject* v) { out.object = v; }
    template <class V>
    static V Take(const CScriptPropertyValue& in)
    {
        // if constexpr is required: with a plain if, the returns of the other types would be
        // compiled for V as well and fail to convert.
        if constexpr (std::is_same_v<V, CString>)
            return in.text;
        else if constexpr (std::is_same_v<V, float>)
            return in.number;
        else if constexpr (std::is_same_v<V, int32_t>)
            return in.integer;
        else if constexpr (std::is_same_v<V, bool>)
            return in.flag;
        else
            return in.object;
    }

    // Held by reference, so the table must outlive the builder, as the local one in Init does.
    ScriptPropertyMap& m_Names;
    ScriptAccessorMap<T>* m_Accessors;
};

// A base class of natives with a process-wide accessor map of its own
// (Self::LayerAccessors()): the typed getters and setters answer from it and
// pass the tiny ids it does not know on to Base. A property found without
// the accessor asked for (a write to a read-only one) is refused.
template <class Self, class Base>
class ScriptAccessorLayer : public Base {
public:
    int32_t GetPropertyType(int32_t tinyId) const override
    {
        // A layer that knows the id answers without asking Base, so its property hides a base
        // property with the same tiny id.
        const CScriptPropertyAccessor<Self>* accessor = Find(tinyId);
        return accessor ? accessor->m_Type : Base::GetPropertyType(tinyId);
    }
    bool GetObjectProperty(int32_t tinyId, CBaseScriptObject** out) override
    {
        // Capturing by reference works because Get runs the lambdas before it returns and does not
        // keep them.
        return Get(
            tinyId, [&](const CScriptPropertyValue& v) { *out = v.object; },
            [&] { return Base::GetObjectProperty(tinyId, out); });
    }
    bool GetStringProperty(int32_t tinyId, CString* out) override
    {
        return Get(
            tinyId, [&](const CScriptPropertyValue& v) { *out = v.text; },
            [&] { return Base::GetStringProperty(tinyId, out); });
    }
    bool GetLongProperty(int32_t tinyId, int32_t* out) override
    {
        return Get(
            tinyId, [&](const CScriptPropertyValue& v) { *out = v.integer; },
            [&] { return Base::GetLongProperty(tinyId, out); });
    }
    bool GetNumberProperty(int32_t tinyId, float* out) override
    {
        return Get(
            tinyId, [&](const CScriptPropertyValue& v) { *out = v.number; },
            [&] { return Base::GetNumberProperty(tinyId, out); });
    }
    bool GetBoolProperty(int32_t tinyId, bool* out) override
    {
        return Get(
            tinyId, [&](const CScriptPropertyValue& v) { *out = v.flag; },
            [&] { return Base::GetBoolProperty(tinyId, out); });
    }
    bool SetObjectProperty(int32_t tinyId, CBaseScriptObject* in) override
    {
        CScriptPropertyValue v;
        v.object = in;
        return Set(tinyId, v, [&] { return Base::SetObjectProperty(tinyId, in); });
    }
    bool SetStringProperty(int32_t tinyId, const CString& in) override
    {
        CScriptPropertyValue v;
        v.text = in;
        return Set(tinyId, v, [&] { return Base::SetStringProperty(tinyId, in); });
    }
    bool SetLongProperty(int32_t tinyId, int32_t in) override
    {
        CScriptPropertyValue v;
        v.integer = in;
        return Set(tinyId, v, [&] { return Base::SetLongProperty(tinyId, in); });
    }
    bool SetNumberProperty(int32_t tinyId, float in) override
    {
        CScriptPropertyValue v;
        v.number = in;
        return Set(tinyId, v, [&] { return Base::SetNumberProperty(tinyId, in); });
    }
    bool SetBoolProperty(int32_t tinyId, bool in) override
    {
        CScriptPropertyValue v;
        v.flag = in;
        return Set(tinyId, v, [&] { return Base::SetBoolProperty(tinyId, in); });
    }

private:
    static const CScriptPropertyAccessor<Self>* Find(int32_t tinyId)
    {
        // The map is read here without a lock, so Self must not change it while its natives can
        // still be asked for properties.
        const ScriptAccessorMap<Self>& map = Self::LayerAccessors();
        auto found = map.find(static_cast<int8_t>(tinyId));
        return found == map.end() ? nullptr : found->second.get();
    }
    template <class Store, class Fallback>
    bool Get(int32_t tinyId, Store store, Fallback fallback)
    {
        // An unknown id goes on to Base, a known property without a typed getter gives false at
        // once, and otherwise the getter runs and its result is stored.
        const CScriptPropertyAccessor<Self>* accessor = Find(tinyId);
        if (!accessor)
            return fallback();
        if (!accessor->m_Getter)
            return false;
        CScriptPropertyValue value;
        // The cast needs Self to derive from this very layer. The getter fills a local value
        // first, so the caller's output stays untouched if the getter throws.
        accessor->m_Getter(static_cast<Self&>(*this), tinyId, value);
        store(value);
        return true;
    }
    template <class Fallback>
    bool Set(int32_t tinyId, const CScriptPropertyValue& value, Fallback fallback)
    {
        const CScriptPropertyAccessor<Self>* accessor = Find(tinyId);
        if (!accessor)
            return fallback();
        // A read-only property stops the write here; passing it on could let a base property with
        // the same id take the value.
        if (!accessor->m_Setter)
            return false;
        accessor->m_Setter(static_cast<Self&>(*this), value, tinyId);
        return true;
    }
};

// T derives from this class and names itself as T, which the casts to T& below depend on. Base may
// be a class in between, such as a ScriptAccessorLayer: an id that T does not know moves up that
// chain until a class answers for it.
template <class T, class Base = CBaseScriptObject>
class BaseScriptObjectImpl : public Base {
public:
    // Registers the class in a presentation; the prototype's native, or null
    // when the engine refused the class.
    static T* Init(CScriptContext* context, CGlobalScriptObject* global, CBaseScriptObject* parentPrototype)
    {
        // Checked before the count is raised, so a refused call leaves no registration to give
        // back.
        ZV_CHECK(context != nullptr, kErrorScriptObject, "a class registered without a script context");
        Statics& statics = GetStatics();
        // Filled anew by this call, which is why BuildProperties runs at each registration even
        // when the shared accessors exist.
        ScriptPropertyMap names;
        {
            std::lock_guard<std::mutex> lock(statics.record.mutex);
            // Raised under the same lock as the builds, so a ReleaseStatics on another thread that
            // gives back its own registration cannot bring the count to zero and empty the tables
            // in use here.
            ++statics.record.registrationCount;
            // An empty map stands for "not built". The first player's Init fills it, a second
            // player's Init passes null and fills only the names, and after the last release the
            // next Init fills it again.
            CScriptPropertyBuilder<T> builder(names, statics.accessors.empty() ? &statics.accessors : nullptr);
            T::BuildProperties(builder);
            if (statics.methods.empty())
                T::BuildMethods(statics.methods);
        }
        // The lock is already released here; the count raised above keeps the method list in place
        // while the registry works with it.
        return static_cast<T*>(
            ScriptClassRegistry::Register(statics.record, context, global, parentPrototype, names, statics.methods));
    }

    // A new object of the class for native code; null without a registered prototype.
    static T* NewObject(CScriptContext* context, CBaseScriptObject* parent)
    {
        // The cast holds as long as the registry creates the native through the record's
        // CreateThunk, which hands out what T::CreateInstance returns.
        return static_cast<T*>(ScriptClassRegistry::NewObject(GetStatics().record, context, parent));
    }

    // Goes through the same record as NewObject, so the cast rests on the same condition. A null
    // name or prototype is passed on unchanged for the registry to deal with.
    static T* DefineGlobalInstance(CScriptContext* context, CBaseScriptObject* parent, const char16_t* name = nullptr,
                                   CBaseScriptObject* prototype = nullptr)
    {
        return static_cast<T*>(
            ScriptClassRegistry::DefineInstance(GetStatics().record, context, parent, name, prototype));
    }

    // Gives back one registration; the last empties the class's tables.
    static void ReleaseStatics()
    {
        Statics& statics = GetStatics();
        std::lock_guard<std::mutex> lock(statics.record.mutex);
        // Call once per Init: with two players registered the count goes from 2 to 1 and the
        // tables stay, then from 1 to 0 and they are cleared. A native still in use after that
        // finds no accessor of T and falls back to Base.
        if (--statics.record.registrationCount == 0) {
            statics.accessors.clear();
            statics.methods.clear();
        }
    }

    static int32_t GetRegistrationCount()
    {
        Statics& statics = GetStatics();
        // The lock makes the read itself consistent, but another thread may change the count as
        // soon as it is returned.
        std::lock_guard<std::mutex> lock(statics.record.mutex);
        return statics.record.registrationCount;
    }

    int32_t GetClassId() const override { return T::ClassId; }
    // There is one record per T in the process, so its address identifies the class across
    // presentations.
    CScriptClassRecord* GetClassRecord() const override { return &GetStatics().record; }

    int32_t GetPropertyType(int32_t tinyId) const override
    {
        const CScriptPropertyAccessor<T>* accessor = Find(tinyId);
        return accessor ? accessor->m_Type : Base::GetPropertyType(tinyId);
    }
    bool GetObjectProperty(int32_t tinyId, CBaseScriptObject** out) override
    {
        return Get(
            tinyId, [&](const CScriptPropertyValue& v) { *out = v.object; },
            [&] { return Base::GetObjectProperty(tinyId, out); });
    }
    bool GetStringProperty(int32_t tinyId, CString* out) override
    {
        return Get(
            tinyId, [&](const CScriptPropertyValue& v) { *out = v.text; },
            [&] { return Base::GetStringProperty(tinyId, out); });
    }
    bool GetLongProperty(int32_t tinyId, int32_t* out) override
    {
        return Get(
            tinyId, [&](const CScriptPropertyValue& v) { *out = v.integer; },
            [&] { return Base::GetLongProperty(tinyId, out); });
    }
    bool GetNumberProperty(int32_t tinyId, float* out) override
    {
        return Get(
            tinyId, [&](const CScriptPropertyValue& v) { *out = v.number; },
            [&] { return Base::GetNumberProperty(tinyId, out); });
    }
    bool GetBoolProperty(int32_t tinyId, bool* out) override
    {
        return Get(
            tinyId, [&](const CScriptPropertyValue& v) { *out = v.flag; },
            [&] { return Base::GetBoolProperty(tinyId, out); });
    }
    bool SetObjectProperty(int32_t tinyId, CBaseScriptObject* in) override
    {
        CScriptPropertyValue v;
        v.object = in;
        return Set(tinyId, v, [&] { return Base::SetObjectProperty(tinyId, in); });
    }
    bool SetStringProperty(int32_t tinyId, const CString& in) override
    {
        CScriptPropertyValue v;
        v.text = in;
        return Set(tinyId, v, [&] { return Base::SetStringProperty(tinyId, in); });
    }
    bool SetLongProperty(int32_t tinyId, int32_t in) override
    {
        CScriptPropertyValue v;
        v.integer = in;
        return Set(tinyId, v, [&] { return Base::SetLongProperty(tinyId, in); });
    }
    bool SetNumberProperty(int32_t tinyId, float in) override
    {
        CScriptPropertyValue v;
        v.number = in;
        return Set(tinyId, v, [&] { return Base::SetNumberProperty(tinyId, in); });
    }
    bool SetBoolProperty(int32_t tinyId, bool in) override
    {
        CScriptPropertyValue v;
        v.flag = in;
        return Set(tinyId, v, [&] { return Base::SetBoolProperty(tinyId, in); });
    }

    bool GetValueProperty(int32_t tinyId, CScriptValueRef out) override
    {
        const CScriptPropertyAccessor<T>* accessor = Find(tinyId);
        if (!accessor)
            return Base::GetValueProperty(tinyId, out);
        // A typed property of T: false lets the caller go on to GetObjectProperty.
        if (!accessor->m_ValueGetter)
            return false;
        accessor->m_ValueGetter(static_cast<T&>(*this), tinyId, out);
        return true;
    }
    bool SetValueProperty(int32_t tinyId, CScriptValueRef in) override
    {
        const CScriptPropertyAccessor<T>* accessor = Find(tinyId);
        if (!accessor)
            return Base::SetValueProperty(tinyId, in);
        // For a typed property m_ValueGetter is empty too, so this gives false and the caller can
        // go on to SetObjectProperty. For a read-only value property it gives true, and the write
        // counts as dealt with.
        if (!accessor->m_ValueSetter)
            return accessor->m_ValueGetter != nullptr;  // read-only: the assignment is ignored
        accessor->m_ValueSetter(static_cast<T&>(*this), in, tinyId);
        return true;
    }

private:
    struct Statics {
        // Takes T's constants and sizeof(T), so T must be a complete type where this is
        // instantiated. The record also holds the mutex that guards changes to the two tables
        // below.
        CScriptClassRecord record{T::ClassName, T::ClassId, T::Constructible, &CreateThunk, sizeof(T)};
        ScriptAccessorMap<T> accessors;
        ScriptMethodList methods;
    };
    static Statics& GetStatics()
    {
        // Constructed at first use; the language makes concurrent first calls wait for that one
        // construction, so control threads need no lock to get here.
        static Statics statics;
        return statics;
    }
    // Gives T's factory the common base as its return type, so the record, which is no template,
    // can hold a plain function pointer to it.
    static CBaseScriptObject* CreateThunk(int32_t mode, CScriptCallArgs* args) { return T::CreateInstance(mode, args); }

    // Only the low 8 bits of a tiny id count: 200 and -56 find one entry. The
    // map is not emptied while this class is registered, so reading it needs
    // no lock.
    static const CScriptPropertyAccessor<T>* Find(int32_t tinyId)
    {
        const ScriptAccessorMap<T>& accessors = GetStatics().accessors;
        auto found = accessors.find(static_cast<int8_t>(tinyId));
        return found == accessors.end() ? nullptr : found->second.get();
    }
    template <class Store, class Fallback>
    bool Get(int32_t tinyId, Store store, Fallback fallback)
    {
        const CScriptPropertyAccessor<T>* accessor = Find(tinyId);
        if (!accessor)
            return fallback();
        // A script-value property ends here, since its typed getter is empty and its value is read
        // through GetValueProperty.
        if (!accessor->m_Getter)
            return false;
        CScriptPropertyValue value;
        accessor->m_Getter(static_cast<T&>(*this), tinyId, value);
        store(value);
        return true;
    }
    template <class Fallback>
    bool Set(int32_t tinyId, const CScriptPropertyValue& value, Fallback fallback)
    {
        const CScriptPropertyAccessor<T>* accessor = Find(tinyId);
        if (!accessor)
            return fallback();
        // Reached by read-only properties and by script-value ones; neither is passed on to Base.
        if (!accessor->m_Setter)
            return false;
        // What the setter throws passes through to the caller. True means that the setter
        // returned, not that it accepted the value.
        accessor->m_Setter(static_cast<T&>(*this), value, tinyId);
        return true;
    }
};
