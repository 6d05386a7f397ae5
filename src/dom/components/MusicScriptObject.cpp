/*
 * Describes a streamed music component to the script engine. Settings are read from and written to
 * the component's property container by shared accessors, while the buffered state and the
 * playback calls go to the component through the shared media helpers.
 */
#include "dom/components/MusicScriptObject.h"

#include "dom/components/MediaScriptMethods.h"

void CMusicScriptObject::AddOwnProperties(CScriptPropertyBuilder<CMusicScriptObject>& b)
{
    using M = CMusicScriptObject;
    // Several entries use the same accessor, so the id is what tells them apart. "buffered" and
    // "duration" have no setter.
    b.Add<bool>(222, CString(u"buffered"), &M::GetBuffered);
    b.Add<float>(151, CString(u"duration"), &M::GetFloatFromContainer);
    b.Add<bool>(141, CString(u"loop"), &M::GetBoolFromContainer, &M::SetBoolInContainer);
    b.Add<float>(140, CString(u"volume"), &M::GetFloatFromContainer, &M::SetFloatInContainer);
    b.Add<float>(149, CString(u"balance"), &M::GetFloatFromContainer, &M::SetFloatInContainer);
    b.Add<CString>(200, CString(u"remoteSource"), &M::GetStringFromContainer, &M::SetStringInContainer);
}

void CMusicScriptObject::AddOwnMethods(ScriptMethodList& methods)
{
    using namespace MediaScriptMethods;
    AddPlaybackMethods<CMusicScriptObject, CMusic>(methods);
    ScriptMethodArgs::AddMethod(methods, u"startBuffering", &StartBuffering<CMusicScriptObject, CMusic>, 0);
}

bool CMusicScriptObject::GetBuffered(int32_t /*tinyId*/)
{
    return MediaScriptMethods::IsBuffered(*GetVAsset());
}
