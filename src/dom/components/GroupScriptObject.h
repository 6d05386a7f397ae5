// "Group": a group component's script object. Besides the node's
// properties it carries the distance fade, and answers "Component" for
// `type` when the group runs a timeline of its own.
#pragma once

#include "foundation/values/ComponentTypes.h"
#include "script/asset/ComponentScriptClass.h"

class CGroupScriptObject : public CComponentScriptClass<CGroupScriptObject, CNodeScriptObject> {
public:
    static constexpr const char* ClassName = "Group";
    static constexpr int32_t ClassId = kTypeGroup;
    static constexpr bool Constructible = true;

    static void AddOwnProperties(CScriptPropertyBuilder<CGroupScriptObject>& builder);

    CString GetGroupType(int32_t tinyId);
};
