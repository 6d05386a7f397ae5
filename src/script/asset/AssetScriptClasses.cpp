/*
 * Registers the collection, time context and deprecated asset classes for scripts, each one only
 * if its class id has no init function in the class table yet. A second call, or a call after
 * another installer, therefore leaves those registrations as they are. The event classes are
 * registered through their own installer, called between the others.
 */
#include "script/asset/AssetScriptClasses.h"

#include "script/asset/AssetCollectionScriptObject.h"
#include "script/asset/DeprecatedAssetScriptObject.h"
#include "script/asset/EventScriptObjects.h"
#include "script/asset/TimeContextScriptObject.h"
#include "script/engine/ScriptClassTable.h"

void InstallAssetScriptClasses()
{
    // A collection class installed by someone else stays.
    if (!GetScriptClassRegistration(CAssetCollectionScriptObject::ClassId).init)
        InstallScriptClassRegistration(CAssetCollectionScriptObject::ClassId,
                                       ScriptClassRegistrationOf<CAssetCollectionScriptObject>());
    if (!GetScriptClassRegistration(CTimeContextScriptObject::ClassId).init)
        InstallScriptClassRegistration(CTimeContextScriptObject::ClassId,
                                       ScriptClassRegistrationOf<CTimeContextScriptObject>());
    InstallEventScriptClasses();
    if (!GetScriptClassRegistration(CDeprecatedAssetScriptObject::ClassId).init)
        InstallScriptClassRegistration(CDeprecatedAssetScriptObject::ClassId,
                                       ScriptClassRegistrationOf<CDeprecatedAssetScriptObject>());
}
