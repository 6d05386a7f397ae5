// "Sound": a positioned sound component's script object. Besides the node's
// properties it reads and sets the sound's settings and drives its playback
// ("play", "pause", "stop", "seek"); the component carries out the play
// requests in its own update.
#pragma once

#include "foundation/values/ComponentTypes.h"
#include "script/asset/ComponentScriptClass.h"

class CSoundScriptObject : public CComponentScriptClass<CSoundScriptObject, CNodeScriptObject> {
public:
    static constexpr const char* ClassName = "Sound";
    static constexpr int32_t ClassId = kTypeSound;
    static constexpr bool Constructible = true;

    static void AddOwnProperties(CScriptPropertyBuilder<CSoundScriptObject>& builder);
    static void AddOwnMethods(ScriptMethodList& methods);
};
