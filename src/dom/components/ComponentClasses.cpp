#include "dom/components/ComponentClasses.h"

#include "dom/components/CameraScriptObject.h"
#include "dom/components/GroupScriptObject.h"
#include "dom/components/MusicScriptObject.h"
#include "dom/components/SceneScriptObject.h"
#include "dom/components/SoundScriptObject.h"
#include "dom/components/VideoScriptObject.h"
#include "dom/values/ValueClasses.h"
#include "script/engine/ScriptClassTable.h"

void InstallComponentScriptClasses()
{
    // Component objects hand out colours and vectors.
    InstallValueScriptClasses();
    InstallScriptClassRegistration(kTypeScene, ScriptClassRegistrationOf<CSceneScriptObject>());
    InstallScriptClassRegistration(kTypeCamera, ScriptClassRegistrationOf<CCameraScriptObject>());
    InstallScriptClassRegistration(kTypeGroup, ScriptClassRegistrationOf<CGroupScriptObject>());
    InstallScriptClassRegistration(kTypeMusic, ScriptClassRegistrationOf<CMusicScriptObject>());
    InstallScriptClassRegistration(kTypeSound, ScriptClassRegistrationOf<CSoundScriptObject>());
    InstallScriptClassRegistration(kTypeVideo, ScriptClassRegistrationOf<CVideoScriptObject>());
}
