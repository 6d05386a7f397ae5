// The native behind a script object.
//
// The engine object owns its native: it holds the native in a reserved slot
// and deletes it when the collector finalises the object. The native keeps a
// pointer back that the engine updates when the collector moves the object.
#pragma once

#include <cstdint>
#include <memory>

#include "script/engine/ScriptValue.h"

class CAttribute;
class CGlobalScriptObject;

class CBaseScriptObject {
public:
    virtual ~CBaseScriptObject();
    CBaseScriptObject(const CBaseScriptObject&) = delete;
    CBaseScriptObject& operator=(const CBaseScriptObject&) = delete;

    // The class id; all bits set for the global object.
    virtual int32_t GetClassId() const = 0;
    // A new native of this object's class with an engine object of its own,
    // owned by that object; null when the class makes none.
    virtual CBaseScriptObject* CreateInstance(CBaseScriptObject* parent, int32_t mode);
    // Binds a value object to the shared value an attribute holds; false when
    // the class holds no such value.
    virtual bool SetValueFromAttribute(const CAttribute& attribute);

    bool HasScriptObject() const { return m_JSObject != nullptr; }
    // Puts this object's engine object into a value slot (null when it has none).
    void GetScriptValue(CScriptValueRef out) const;
    // The native of an object value; null for any other value.
    static CBaseScriptObject* FromScriptValue(CScriptValueRef value);

    // Keep the engine object alive while native code needs it (counted).
    void AddRoot();
    void RemoveRoot();

protected:
    CBaseScriptObject();
    // Makes this native's engine object, of a plain class, in the realm the
    // thread is in; the object then owns the native.
    void MakeScriptObject();

private:
    friend struct CBaseScriptObjectAccess;
    void* m_JSObject = nullptr;  // the engine object, kept current by the adapter
    int32_t m_RootCount = 0;
    struct Root;
    struct RootDeleter {
        void operator()(Root* root) const;
    };
    std::unique_ptr<Root, RootDeleter> m_Root;
};
