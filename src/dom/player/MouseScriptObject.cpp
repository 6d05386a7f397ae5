/*
 * Answers the script's mouse properties by forwarding each read and write to the IPlayerCursor
 * received through TakePlayerSources. No position, button or cursor value is kept here. Every
 * accessor goes through Source(), so using a property before a source has been supplied raises a
 * script-object error.
 */
#include "dom/player/MouseScriptObject.h"

#include "playback/presentation/PlayerScriptInterfaces.h"
#include "script/engine/ScriptErrors.h"

namespace {

// These ids must stay consecutive and in this order, because GetButton derives the button number
// from them.
constexpr int32_t kLeftDown = 5;
constexpr int32_t kMiddleDown = 6;
constexpr int32_t kRightDown = 7;

}  // namespace

void CMouseScriptObject::BuildProperties(CScriptPropertyBuilder<CMouseScriptObject>& builder)
{
    builder.Add<float>(1, CString(u"x"), &CMouseScriptObject::GetX);
    builder.Add<float>(2, CString(u"y"), &CMouseScriptObject::GetY);
    builder.Add<int32_t>(3, CString(u"cursor"), &CMouseScriptObject::GetCursor, &CMouseScriptObject::SetCursor);
    builder.Add<int32_t>(4, CString(u"cursorOverride"), &CMouseScriptObject::GetCursorOverride,
                         &CMouseScriptObject::SetCursorOverride);
    builder.Add<bool>(kLeftDown, CString(u"leftMouseDown"), &CMouseScriptObject::GetButton);
    builder.Add<bool>(kMiddleDown, CString(u"middleMouseDown"), &CMouseScriptObject::GetButton);
    builder.Add<bool>(kRightDown, CString(u"rightMouseDown"), &CMouseScriptObject::GetButton);
}

IPlayerCursor& CMouseScriptObject::Source() const
{
    ZV_CHECK(m_Mouse != nullptr, kErrorScriptObject, "the mouse has no mouse source");
    return *m_Mouse;
}

float CMouseScriptObject::GetX(int32_t)
{
    int32_t x = 0;
    // The position call fills two outputs, and null is passed for the coordinate that is not
    // wanted.
    Source().GetPresentationMousePosition(&x, nullptr);
    return static_cast<float>(x);
}

float CMouseScriptObject::GetY(int32_t)
{
    int32_t y = 0;
    Source().GetPresentationMousePosition(nullptr, &y);
    return static_cast<float>(y);
}

int32_t CMouseScriptObject::GetCursor(int32_t)
{
    return Source().GetCursor();
}

void CMouseScriptObject::SetCursor(int32_t value, int32_t)
{
    Source().SetCursor(value);
}

int32_t CMouseScriptObject::GetCursorOverride(int32_t)
{
    return Source().GetCursorOverride();
}

void CMouseScriptObject::SetCursorOverride(int32_t value, int32_t)
{
    Source().SetCursorOverride(value);
}

bool CMouseScriptObject::GetButton(int32_t tinyId)
{
    // Turns the property id into a zero-based button number: left 5 becomes 0, middle 6 becomes 1
    // and right 7 becomes 2.
    return Source().IsPresentationMouseButtonDown(tinyId - kLeftDown);
}
