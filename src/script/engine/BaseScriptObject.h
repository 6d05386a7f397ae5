// The native behind a script object.
//
// The engine object owns its native: it holds the native in a reserved slot
// and deletes it when the collector finalises the object. The native keeps a
// pointer back that the engine updates when the collector moves the object.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "foundation/text/CString.h"
#include "script/engine/ScriptValue.h"

class CAttribute;
class CBaseScriptObject;
class CGlobalScriptObject;
class CMatrix44;
class CVector3;

// A script value a native keeps (a handler function, say). It is no root:
// the native's Mark traces it, so it lives exactly as long as the native's
// own object. Made, read and dropped on the thread that runs the scripts.
class CScriptTracedValue {
public:
    CScriptTracedValue();
    ~CScriptTracedValue();
    CScriptTracedValue(const CScriptTracedValue&) = delete;
    CScriptTracedValue& operator=(const CScriptTracedValue&) = delete;

    bool IsUndefined() const;
    void Set(CScriptValueRef value);
    void Get(CScriptValueRef out) const;

private:
    friend class CScriptTracer;
    struct Cell;
    struct CellDeleter {
        void operator()(Cell* cell) const;
    };
    std::unique_ptr<Cell, CellDeleter> m_Cell;
};

// Handed to a native's Mark during a collection: the natives it holds stay
// alive (and their pointers current) while it does.
class CScriptTracer {
public:
    explicit CScriptTracer(void* tracer) : m_Tracer(tracer) {}
    void Trace(CBaseScriptObject* other);
    void Trace(CScriptTracedValue& value);

private:
    void* m_Tracer;
};
struct CScriptClassRecord;

class CBaseScriptObject {
public:
    virtual ~CBaseScriptObject();
    CBaseScriptObject(const CBaseScriptObject&) = delete;
    CBaseScriptObject& operator=(const CBaseScriptObject&) = delete;

    // The class id; all bits set for the global object.
    virtual int32_t GetClassId() const = 0;
    // The registered class this native belongs to; null for natives made
    // outside the registration.
    virtual CScriptClassRecord* GetClassRecord() const { return nullptr; }
    // The native's own size, which the engine counts against its object
    // from the moment they are joined.
    virtual size_t GetNativeSize() const { return sizeof(CBaseScriptObject); }
    // A new native of this object's class with an engine object of its own,
    // owned by that object, whose prototype is this object's; null when the
    // class makes none.
    virtual CBaseScriptObject* CreateInstance(CBaseScriptObject* parent, int32_t mode);
    // Runs once a script's new has bound the native to its engine object,
    // with the constructor's arguments; what it raises fails the new.
    virtual void OnScriptConstructed(CScriptCallArgs& /*args*/) {}
    // Runs when the collector finalises the engine object, before the native is deleted.
    virtual void OnFinalize() {}
    // A native that holds other natives traces each of them here.
    virtual void Mark(CScriptTracer& /*tracer*/) {}

    // Properties defined at run time (DefineDynamicProperty): those with a
    // tiny id arrive by id, the others by name.
    virtual void GetPropertyById(int32_t id, CScriptValueRef value);
    virtual void GetPropertyByName(const CString& name, CScriptValueRef value);
    virtual void SetPropertyById(int32_t id, CScriptValueRef value);
    virtual void SetPropertyByName(const CString& name, CScriptValueRef value);
    // A script added a property of its own to the object (by assignment or definition).
    virtual void SetNamedPropertyHook(const CString& name, CScriptValueRef value);

    // Properties by tiny id: the type code (0: not a property of the class),
    // then typed getters (false: no value to give) and setters (false: not taken).
    virtual int32_t GetPropertyType(int32_t tinyId) const;
    virtual bool GetObjectProperty(int32_t tinyId, CBaseScriptObject** out);
    virtual bool GetStringProperty(int32_t tinyId, CString* out);
    virtual bool GetLongProperty(int32_t tinyId, int32_t* out);
    virtual bool GetNumberProperty(int32_t tinyId, float* out);
    virtual bool GetBoolProperty(int32_t tinyId, bool* out);
    virtual bool SetObjectProperty(int32_t tinyId, CBaseScriptObject* in);
    virtual bool SetStringProperty(int32_t tinyId, const CString& in);
    virtual bool SetLongProperty(int32_t tinyId, int32_t in);
    virtual bool SetNumberProperty(int32_t tinyId, float in);
    virtual bool SetBoolProperty(int32_t tinyId, bool in);
    // Object properties whose values need not be natives (functions,
    // arrays): tried before GetObjectProperty and SetObjectProperty; false
    // when the tiny id is not such a property. Only object values are set.
    virtual bool GetValueProperty(int32_t tinyId, CScriptValueRef out);
    virtual bool SetValueProperty(int32_t tinyId, CScriptValueRef in);
    // Binds a value object to the shared value an attribute holds; false when
    // the class holds no such value.
    virtual bool SetValueFromAttribute(const CAttribute& attribute);
    // The shared value the object holds, as an attribute that shares it;
    // false when the class holds none.
    virtual bool GetValueAsAttribute(CAttribute* out) const;
    // Views a value that belongs to someone else while the lifetime token
    // lives (a node's transform or box corner); false when the class shows
    // no such value.
    virtual bool ViewMatrix(CMatrix44* /*matrix*/, std::weak_ptr<const void> /*lifetime*/) { return false; }
    virtual bool ViewVector(const CVector3* /*vector*/, std::weak_ptr<const void> /*lifetime*/) { return false; }

    // The global native of the presentation the object belongs to; raises
    // kErrorScriptObject when the object has none.
    CGlobalScriptObject* GetGlobalObject() const;

    // The script class name: that of the registered class, else "Object".
    const char* GetClassName() const;

    // Helpers on this object's engine object; each raises kErrorScriptObject
    // when there is none or the engine refuses. A null name means the other
    // object's class name.
    void DefineObjectProperty(CBaseScriptObject* other, const char16_t* name = nullptr);  // enumerable, read-only
    void DeleteObjectProperty(CBaseScriptObject* other, const char16_t* name = nullptr);
    void SetNamedProperty(const CString& name, CBaseScriptObject* other);
    void DefineStringProperty(const CString& name, const CString& value);  // enumerable
    // The source's value of the property, read and written here as a script
    // would (no set hook is told).
    void CopyPropertyFrom(const CBaseScriptObject& source, const CString& name);
    void DeleteProperty(const CString& name);
    // Whether the object has a property of the name, its own or inherited.
    bool HasProperty(const CString& name) const;
    // The native held by the object's own property of the name; null when
    // there is none or it holds no native.
    CBaseScriptObject* GetOwnObjectProperty(const CString& name) const;
    // An accessor reaching Get/SetPropertyById (with a tiny id) or ByName.
    void DefineDynamicProperty(const CString& name, bool readOnly);
    void DefineDynamicPropertyWithTinyId(const CString& name, bool readOnly, int32_t tinyId);
    // A function of this object alone (not of its class) entering the native.
    void DefineFunction(const CString& name, ScriptNative native, uint16_t arity);
    // An empty array property, items appended at its end, and the first
    // occurrence of an item removed with the later ones moved down; false
    // when the property is not an array.
    void DefineArrayProperty(const CString& name);
    bool AppendToArrayProperty(const CString& name, CBaseScriptObject* item);
    bool RemoveFromArrayProperty(const CString& name, CBaseScriptObject* item);

    // Calls a function value with this object as this and the integers as
    // arguments. A failed call's exception is reported through the script
    // error path; false then.
    bool CallFunctionValue(const CScriptTracedValue& function, std::span<const int32_t> arguments);

    // A new array whose elements are the objects or the texts, each
    // enumerable, read-only and permanent.
    static void MakeReadOnlyArray(std::span<CBaseScriptObject* const> items, CScriptValueRef out);
    static void MakeReadOnlyArray(std::span<const CString> items, CScriptValueRef out);

    bool HasScriptObject() const { return m_JSObject != nullptr; }
    // Puts this object's engine object into a value slot (null when it has none).
    void GetScriptValue(CScriptValueRef out) const;
    // The native of an object value; null for any other value.
    static CBaseScriptObject* FromScriptValue(CScriptValueRef value);
    // The same, only for objects of exactly the given class (0: any class).
    static CBaseScriptObject* FromScriptValueOfType(CScriptValueRef value, int32_t classId);

    // Keep the engine object alive while native code needs it (counted).
    void AddRoot();
    void RemoveRoot();
    // Lets go of every hold at once, for when scripting ends and nothing
    // that took one will give it back.
    void DropRoots();

    // The native memory the object holds beyond its engine object (a
    // document's tree, an image's pixels). The engine counts it against its
    // heap, so a script that makes many such objects has them collected in
    // time, not only when its own small objects fill the heap, and the
    // presentation's memory cap sees it. Each figure replaces the last; it
    // leaves the count with the engine object. Only on the thread that runs
    // the scripts; ignored while there is no object.
    void SetHeldNativeBytes(size_t bytes);
    size_t GetHeldNativeBytes() const { return m_HeldBytes; }
    // What the native itself takes, and what it was made with for a script
    // (a script-made component's asset): counted beside the figure above for
    // as long as the engine object lives. Same thread and object rules.
    void AddOwnNativeBytes(size_t bytes);
    // Everything the engine counts for the object now.
    size_t GetCountedNativeBytes() const { return m_CountedBytes; }

    // String and number properties go through a cache of the last value per
    // tiny id: while the native still reports the same text or number, a read
    // gives back that very value (no new engine value, and exactly what the
    // script assigned, such as 0.1 rather than the float's widening).
    void GetCachedProperty(int32_t tinyId, int32_t type, CScriptValueRef out);
    void SetCachedProperty(int32_t tinyId, int32_t type, CScriptValueRef value);

protected:
    CBaseScriptObject();
    // Makes this native's engine object, of a plain class, in the realm the
    // thread is in; the object then owns the native.
    void MakeScriptObject();

private:
    friend struct CBaseScriptObjectAccess;
    friend class CScriptTracer;
    // Tells the engine the sum of the two figures.
    void CountNativeBytes();
    void* m_JSObject = nullptr;  // the engine object, kept current by the adapter
    size_t m_HeldBytes = 0;      // the figure the native sets
    size_t m_OwnBytes = 0;       // the native's own size and what it was made with
    size_t m_CountedBytes = 0;   // what the engine counts against m_JSObject
    int32_t m_RootCount = 0;
    struct Root;
    struct RootDeleter {
        void operator()(Root* root) const;
    };
    std::unique_ptr<Root, RootDeleter> m_Root;
    struct PropertyCache;
    struct PropertyCacheDeleter {
        void operator()(PropertyCache* cache) const;
    };
    std::unique_ptr<PropertyCache, PropertyCacheDeleter> m_Cache;
};
