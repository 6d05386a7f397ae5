/*
 * Fills the script class table with a registration for each component kind, keyed by type code.
 * Some classes are registered directly and others by the install functions of their own groups,
 * all in one pass that begins with the value classes. A new component class needs a registration
 * here or in one of those functions.
 */
#include "dom/components/ComponentClasses.h"

#include "dom/components/CameraScriptObject.h"
#include "dom/components/GroupScriptObject.h"
#include "dom/components/ModelScriptObject.h"
#include "dom/components/MusicScriptObject.h"
#include "dom/components/SceneScriptObject.h"
#include "dom/components/SceneSideScriptClasses.h"
#include "dom/components/SoundScriptObject.h"
#include "dom/components/VertexScriptObject.h"
#include "dom/components/VideoScriptObject.h"
#include "dom/player/PlayerClasses.h"
#include "dom/values/ValueClasses.h"
#include "script/engine/ScriptClassTable.h"

void InstallComponentScriptClasses()
{
    // Component objects hand out colours and vectors.
    InstallValueScriptClasses();
    // The key is written apart from the class, so the two have to agree: kTypeCamera, for example,
    // is also CCameraScriptObject's ClassId.
    InstallScriptClassRegistration(kTypeScene, ScriptClassRegistrationOf<CSceneScriptObject>());
    InstallScriptClassRegistration(kTypeCamera, ScriptClassRegistrationOf<CCameraScriptObject>());
    InstallScriptClassRegistration(kTypeGroup, ScriptClassRegistrationOf<CGroupScriptObject>());
    InstallPlayerScriptClasses();
    // Taking the key from the class itself keeps the two from drifting apart.
    InstallScriptClassRegistration(CVertexScriptObject::ClassId, ScriptClassRegistrationOf<CVertexScriptObject>());
    InstallScriptClassRegistration(CModelScriptObject::ClassId, ScriptClassRegistrationOf<CModelScriptObject>());
    InstallSceneSideScriptClasses();
    InstallScriptClassRegistration(kTypeMusic, ScriptClassRegistrationOf<CMusicScriptObject>());
    InstallScriptClassRegistration(kTypeSound, ScriptClassRegistrationOf<CSoundScriptObject>());
    InstallScriptClassRegistration(kTypeVideo, ScriptClassRegistrationOf<CVideoScriptObject>());
}
