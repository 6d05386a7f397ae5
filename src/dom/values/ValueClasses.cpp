/*
 * Files a registration for each value class in the script class table under that class's own id.
 */
#include "dom/values/ValueClasses.h"

#include "dom/values/ColorScriptObject.h"
#include "dom/values/MatrixScriptObject.h"
#include "dom/values/RotationScriptObject.h"
#include "dom/values/VectorScriptObjects.h"
#include "script/engine/ScriptClassTable.h"

void InstallValueScriptClasses()
{
    // Id and registration must name the same class: the argument helpers compare a native's class
    // id with T::ClassId and then cast without a further check.
    InstallScriptClassRegistration(CColorScriptObject::ClassId, ScriptClassRegistrationOf<CColorScriptObject>());
    InstallScriptClassRegistration(CVector3ScriptObject::ClassId, ScriptClassRegistrationOf<CVector3ScriptObject>());
    InstallScriptClassRegistration(CVector2ScriptObject::ClassId, ScriptClassRegistrationOf<CVector2ScriptObject>());
    InstallScriptClassRegistration(CReadOnlyVectorScriptObject::ClassId,
                                   ScriptClassRegistrationOf<CReadOnlyVectorScriptObject>());
    InstallScriptClassRegistration(CMatrixScriptObject::ClassId, ScriptClassRegistrationOf<CMatrixScriptObject>());
    InstallScriptClassRegistration(CRotationScriptObject::ClassId, ScriptClassRegistrationOf<CRotationScriptObject>());
}
