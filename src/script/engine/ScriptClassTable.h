// Every script class of the scripting interface, in registration order: its
// script name, class id and whether scripts may create it with new. The
// classes themselves live with the DOM; each hands its registration to the
// table when the program starts, and the DOM manager registers the table in
// every presentation's engine and releases it when scripting stops.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

class CBaseScriptObject;
class CGlobalScriptObject;
class CScriptContext;

struct CScriptClassRow {
    const char* name;
    int32_t classId;
    bool constructible;
};

// The 35 rows, in registration order.
std::span<const CScriptClassRow> GetScriptClassRows();
// The row of a class id; null when no class has it.
const CScriptClassRow* FindScriptClassRow(int32_t classId);

// How one class registers in a presentation and gives the registration back.
struct CScriptClassRegistration {
    CBaseScriptObject* (*init)(CScriptContext* context, CGlobalScriptObject* global, CBaseScriptObject* parent);
    void (*release)();
};

// Installs a class's registration under its class id; false when the table
// has no such class.
bool InstallScriptClassRegistration(int32_t classId, CScriptClassRegistration registration);
// The registration installed under a class id (empty when none is).
CScriptClassRegistration GetScriptClassRegistration(int32_t classId);
// Registers every installed class in table order; returns how many.
size_t RegisterScriptClasses(CScriptContext* context, CGlobalScriptObject* global);
// Gives back one registration of every installed class, in table order.
void ReleaseScriptClasses();

// The registration of a class made through BaseScriptObjectImpl.
template <class T>
CScriptClassRegistration ScriptClassRegistrationOf()
{
    return {[](CScriptContext* c, CGlobalScriptObject* g, CBaseScriptObject* p) -> CBaseScriptObject* {
                return T::Init(c, g, p);
            },
            &T::ReleaseStatics};
}
