// "Music": a streamed music component's script object: its settings by
// property, whether its stream has been buffered, and its playback ("play",
// "pause", "stop", "seek", "startBuffering"); the component carries out the
// play requests in its own update.
#pragma once

#include "foundation/values/ComponentTypes.h"
#include "script/asset/ComponentScriptClass.h"

class CMusicScriptObject : public CComponentScriptClass<CMusicScriptObject, CAssetScriptObject> {
public:
    static constexpr const char* ClassName = "Music";
    static constexpr int32_t ClassId = kTypeMusic;
    static constexpr bool Constructible = true;

    static void AddOwnProperties(CScriptPropertyBuilder<CMusicScriptObject>& builder);
    static void AddOwnMethods(ScriptMethodList& methods);

    bool GetBuffered(int32_t tinyId);
};
