/*
 * Enters six script classes into the class table, each under its component type id with a
 * registration built from the class itself. The id given here has to agree with the class's own
 * ClassId, as kTypeMaterial does for "Material", or the type would lead to another class's
 * registration.
 */
#include "dom/components/SceneSideScriptClasses.h"

#include "dom/components/AnimationTrackScriptObject.h"
#include "dom/components/ImageScriptObject.h"
#include "dom/components/LayerScriptObject.h"
#include "dom/components/LightScriptObject.h"
#include "dom/components/MaterialScriptObject.h"
#include "dom/components/TextScriptObject.h"
#include "script/engine/ScriptClassTable.h"

void InstallSceneSideScriptClasses()
{
    InstallScriptClassRegistration(kTypeImage, ScriptClassRegistrationOf<CImageScriptObject>());
    InstallScriptClassRegistration(kTypeAnimationTrack, ScriptClassRegistrationOf<CAnimationTrackScriptObject>());
    InstallScriptClassRegistration(kTypeLayer, ScriptClassRegistrationOf<CLayerScriptObject>());
    InstallScriptClassRegistration(kTypeLight, ScriptClassRegistrationOf<CLightScriptObject>());
    InstallScriptClassRegistration(kTypeText, ScriptClassRegistrationOf<CTextScriptObject>());
    InstallScriptClassRegistration(kTypeMaterial, ScriptClassRegistrationOf<CMaterialScriptObject>());
}
