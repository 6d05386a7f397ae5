// The tables of a script class and its registration in a presentation's
// engine: properties by tiny id, methods, the class's engine record and its
// registration count. The tables are process-wide, shared by every
// presentation and player; a class's mutex guards them.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "foundation/text/CString.h"
#include "script/engine/ScriptValue.h"

class CBaseScriptObject;
class CGlobalScriptObject;
class CScriptContext;

// Type codes of a property.
enum EScriptPropertyType : int32_t {
    kScriptPropertyNone = 0,
    kScriptPropertyString = 1,
    kScriptPropertyLong = 2,
    kScriptPropertyNumber = 3,
    kScriptPropertyBool = 4,
    kScriptPropertyObject = 5,
};
// Attribute flags: enumerable and permanent, read-only besides.
constexpr int32_t kScriptPropertyReadWrite = 5;
constexpr int32_t kScriptPropertyReadOnly = 7;

class CScriptPropertyDescriptor {
public:
    CScriptPropertyDescriptor(const CString& name, int32_t type, int32_t flags)
        : m_Name(name), m_Type(type), m_Flags(flags)
    {
    }
    virtual ~CScriptPropertyDescriptor() = default;

    CString m_Name;
    int32_t m_Type;
    int32_t m_Flags;
};

// Tiny ids are signed 8-bit: 128..255 reach accessors as -128..-1 and sort
// before 0..127. Inserting a tiny id already present keeps the first entry.
using ScriptPropertyMap = std::map<int8_t, std::unique_ptr<CScriptPropertyDescriptor>>;
inline bool AddScriptProperty(ScriptPropertyMap& map, int32_t tinyId, std::unique_ptr<CScriptPropertyDescriptor> d)
{
    return map.emplace(static_cast<int8_t>(tinyId), std::move(d)).second;
}

struct CScriptMethodSpec {
    CString m_Name;
    ScriptNative m_Native;
    int32_t m_ArgCount;
};
using ScriptMethodList = std::vector<std::unique_ptr<CScriptMethodSpec>>;
// Lists a method under its name with the argument count the engine reports.
inline void AddMethod(ScriptMethodList& methods, const char16_t* name, ScriptNative native, int32_t declared)
{
    methods.push_back(std::make_unique<CScriptMethodSpec>(CScriptMethodSpec{CString(name), native, declared}));
}

// What a native's constructor is told about why it runs.
enum EScriptConstructMode : int32_t {
    kConstructByScript = 0,   // a script's new
    kConstructPrototype = 1,  // the class prototype
    kConstructGlobalInstance = 2,
    kConstructByNative = 3,
};

// The process-wide record of one script class.
struct CScriptClassRecord {
    using Factory = CBaseScriptObject* (*)(int32_t mode, CScriptCallArgs* args);
    CScriptClassRecord(const char* name_, int32_t classId_, bool constructible_, Factory createInstance_,
                       size_t nativeBytes_ = 0)
        : name(name_),
          classId(classId_),
          constructible(constructible_),
          createInstance(createInstance_),
          nativeBytes(nativeBytes_)
    {
    }
    CScriptClassRecord(const CScriptClassRecord&) = delete;
    CScriptClassRecord& operator=(const CScriptClassRecord&) = delete;

    const char* name;
    int32_t classId;
    bool constructible;
    // Makes the native for a new engine object (the script's arguments in mode 0).
    Factory createInstance;
    // What one native of the class takes: counted with each object made for
    // a script (by its new, or by natives it calls) against the script memory.
    size_t nativeBytes;

    std::mutex mutex;
    int32_t registrationCount = 0;
    void* engineClass = nullptr;  // made once, kept for the process
};

namespace ScriptClassRegistry {

// Creates the class in the context's presentation: its prototype (constructed
// in mode 1), the properties of the name table with their tiny ids, the
// methods; records the prototype under the class id. Null when the engine
// refused the class.
CBaseScriptObject* Register(CScriptClassRecord& record, CScriptContext* context, CGlobalScriptObject* global,
                            CBaseScriptObject* parentPrototype, const ScriptPropertyMap& names,
                            const ScriptMethodList& methods);
// A new object of the class for native code (mode 3); null without a
// registered prototype in the current presentation.
CBaseScriptObject* NewObject(CScriptClassRecord& record, CScriptContext* context, CBaseScriptObject* parent);
// A named instance of the class (construct mode 2) as an enumerable,
// permanent property of the parent; the class name when no name is given,
// the registered prototype when none is given. Failures are reported as
// script errors and give null.
CBaseScriptObject* DefineInstance(CScriptClassRecord& record, CScriptContext* context, CBaseScriptObject* parent,
                                  const char16_t* name, CBaseScriptObject* prototype);

}  // namespace ScriptClassRegistry
