/*
 * Describes a positioned sound component to the script engine. Its settings pass through shared
 * accessors to the property container, and its four playback methods are the shared media
 * templates set up for CSound. Unlike music, it offers neither "buffered" nor "startBuffering".
 */
#include "dom/components/SoundScriptObject.h"

#include "components/media/Sound.h"
#include "dom/components/MediaScriptMethods.h"

void CSoundScriptObject::AddOwnProperties(CScriptPropertyBuilder<CSoundScriptObject>& b)
{
    using S = CSoundScriptObject;
    // No setter is given, so a script can read the duration but not set it.
    b.Add<float>(151, CString(u"duration"), &S::GetFloatFromContainer);
    b.Add<float>(140, CString(u"volume"), &S::GetFloatFromContainer, &S::SetFloatInContainer);
    b.Add<float>(149, CString(u"balance"), &S::GetFloatFromContainer, &S::SetFloatInContainer);
    b.Add<bool>(141, CString(u"loop"), &S::GetBoolFromContainer, &S::SetBoolInContainer);
    b.Add<int32_t>(157, CString(u"soundType"), &S::GetLongFromContainer, &S::SetLongInContainer);
}

void CSoundScriptObject::AddOwnMethods(ScriptMethodList& methods)
{
    MediaScriptMethods::AddPlaybackMethods<CSoundScriptObject, CSound>(methods);
}
