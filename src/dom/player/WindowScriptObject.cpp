/*
 * Reports the presentation's width and height to scripts as floats, reading them from the
 * IPlayerSize given through TakePlayerSources. Both properties are read-only.
 */
#include "dom/player/WindowScriptObject.h"

#include "playback/presentation/PlayerScriptInterfaces.h"
#include "script/engine/ScriptErrors.h"

void CWindowScriptObject::BuildProperties(CScriptPropertyBuilder<CWindowScriptObject>& builder)
{
    builder.Add<float>(1, CString(u"xWidth"), &CWindowScriptObject::GetWidth);
    builder.Add<float>(2, CString(u"yHeight"), &CWindowScriptObject::GetHeight);
}

float CWindowScriptObject::GetWidth(int32_t)
{
    // Until a size source has been handed over, a read raises an error instead of answering 0.
    ZV_CHECK(m_Size != nullptr, kErrorScriptObject, "the window has no view-size source");
    return static_cast<float>(m_Size->GetPresentationWidth());
}

float CWindowScriptObject::GetHeight(int32_t)
{
    ZV_CHECK(m_Size != nullptr, kErrorScriptObject, "the window has no view-size source");
    return static_cast<float>(m_Size->GetPresentationHeight());
}
