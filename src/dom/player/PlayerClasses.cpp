/*
 * Enters the window and mouse script classes in the class table, each under its own ClassId with
 * the registration generated from its type.
 */
#include "dom/player/PlayerClasses.h"

#include "dom/player/MouseScriptObject.h"
#include "dom/player/WindowScriptObject.h"
#include "script/engine/ScriptClassTable.h"

void InstallPlayerScriptClasses()
{
    InstallScriptClassRegistration(CWindowScriptObject::ClassId, ScriptClassRegistrationOf<CWindowScriptObject>());
    InstallScriptClassRegistration(CMouseScriptObject::ClassId, ScriptClassRegistrationOf<CMouseScriptObject>());
}
