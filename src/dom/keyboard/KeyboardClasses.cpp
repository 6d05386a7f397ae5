/*
 * Enters both keyboard script classes in the class table, each under its own ClassId with the
 * registration generated from its type.
 */
#include "dom/keyboard/KeyboardClasses.h"

#include "dom/keyboard/KeyBoardScriptObject.h"
#include "dom/keyboard/KeyScriptObject.h"
#include "script/engine/ScriptClassTable.h"

void InstallKeyboardScriptClasses()
{
    InstallScriptClassRegistration(CKeyScriptObject::ClassId, ScriptClassRegistrationOf<CKeyScriptObject>());
    InstallScriptClassRegistration(CKeyBoardScriptObject::ClassId, ScriptClassRegistrationOf<CKeyBoardScriptObject>());
}
