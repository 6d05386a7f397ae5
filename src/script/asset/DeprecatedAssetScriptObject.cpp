#include "script/asset/DeprecatedAssetScriptObject.h"

#include "script/engine/ScriptClass.h"
#include "script/engine/ScriptErrors.h"

CDeprecatedAssetScriptObject* CDeprecatedAssetScriptObject::CreateInstance(int32_t mode, CScriptCallArgs*)
{
    // The registration needs a native behind the prototype; nothing else is
    // ever made.
    if (mode == kConstructPrototype)
        return new CDeprecatedAssetScriptObject();
    throw CScriptErrorException(kScriptErrorAssetDeprecated);
}
