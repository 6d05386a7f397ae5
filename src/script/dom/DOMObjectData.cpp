#include "script/dom/DOMObjectData.h"

#include "script/engine/GlobalScriptObject.h"

CDOMObjectData* CDOMObjectData::Current()
{
    CGlobalScriptObject* global = CGlobalScriptObject::Current();
    return global ? global->GetDOMObjectData() : nullptr;
}
