// Typed access to event parameters by name, and the names, kinds and
// defaults of the parameters that the built-in events carry.
//
// A setter stores a value of its fixed kind. A getter returns the stored
// value when its kind is usable and the given default otherwise: the long
// getter also reads a float (truncated), the float getter also reads a long;
// the others read their own kind only.
#pragma once

#include <cstdint>

#include "foundation/text/CString.h"
#include "foundation/values/GUID.h"
#include "properties/events/Event.h"

void SetEventLongParameter(CEvent& event, const CString& name, int32_t value);
void SetEventFloatParameter(CEvent& event, const CString& name, float value);
void SetEventBoolParameter(CEvent& event, const CString& name, bool value);
void SetEventStringParameter(CEvent& event, const CString& name, const CString& value);
void SetEventGuidParameter(CEvent& event, const CString& name, const CGUID& value);

int32_t GetEventLongParameter(const CEvent& event, const CString& name, int32_t defaultValue);
float GetEventFloatParameter(const CEvent& event, const CString& name, float defaultValue);
bool GetEventBoolParameter(const CEvent& event, const CString& name, bool defaultValue);
CString GetEventStringParameter(const CEvent& event, const CString& name, const CString& defaultValue);
CGUID GetEventGuidParameter(const CEvent& event, const CString& name, const CGUID& defaultValue);

// Parameter names of the built-in events.
inline constexpr const char16_t* kEventParamPositionX = u"positionX";
inline constexpr const char16_t* kEventParamPositionY = u"positionY";
inline constexpr const char16_t* kEventParamMouseScroll = u"mouseScroll";
inline constexpr const char16_t* kEventParamObject = u"object";
inline constexpr const char16_t* kEventParamTarget = u"target";
inline constexpr const char16_t* kEventParamCommand = u"internalCmdCmd";
inline constexpr const char16_t* kEventParamCommandParam = u"internalCmdParam";
inline constexpr const char16_t* kEventParamKeyChar = u"keyChar";
inline constexpr const char16_t* kEventParamKeyCode = u"keyCode";
inline constexpr const char16_t* kEventParamShift = u"shift";
inline constexpr const char16_t* kEventParamCtrl = u"ctrl";
inline constexpr const char16_t* kEventParamCapsLock = u"capsLock";
inline constexpr const char16_t* kEventParamErrorCode = u"errorCode";
inline constexpr const char16_t* kEventParamProgress = u"progress";
inline constexpr const char16_t* kEventParamPercentDone = u"percentDone";
inline constexpr const char16_t* kEventParamDeltaTime = u"deltaTime";

// Pointer position of mouse events; -1 when absent.
void SetEventPositionX(CEvent& event, int32_t x);
void SetEventPositionY(CEvent& event, int32_t y);
int32_t GetEventPositionX(const CEvent& event);
int32_t GetEventPositionY(const CEvent& event);
void SetEventMouseScroll(CEvent& event, int32_t scroll);
int32_t GetEventMouseScroll(const CEvent& event);
// "object": the asset under the pointer, or the component that raised a media event.
void SetEventObject(CEvent& event, const CGUID& object);
CGUID GetEventObject(const CEvent& event);
// "target": the parent of an attach or detach, or the media component itself.
void SetEventTargetParameter(CEvent& event, const CGUID& target);
CGUID GetEventTargetParameter(const CEvent& event);
// Writes "object", "positionX" and "positionY".
void SetEventMouseParameters(CEvent& event, const CGUID& object, int32_t x, int32_t y);
// Writes "internalCmdCmd" and "internalCmdParam".
void SetEventInternalCommand(CEvent& event, const CString& command, const CString& parameter);
CString GetEventInternalCommand(const CEvent& event);
CString GetEventInternalCommandParam(const CEvent& event);
void SetEventKeyChar(CEvent& event, const CString& keyChar);
CString GetEventKeyChar(const CEvent& event);
void SetEventKeyCode(CEvent& event, int32_t keyCode);
int32_t GetEventKeyCode(const CEvent& event);
void SetEventShift(CEvent& event, bool shift);
bool GetEventShift(const CEvent& event);
void SetEventCtrl(CEvent& event, bool ctrl);
bool GetEventCtrl(const CEvent& event);
void SetEventCapsLock(CEvent& event, bool capsLock);
bool GetEventCapsLock(const CEvent& event);
void SetEventErrorCode(CEvent& event, int32_t errorCode);
int32_t GetEventErrorCode(const CEvent& event);
void SetEventProgress(CEvent& event, int32_t progress);
int32_t GetEventProgress(const CEvent& event);
// Load progress from 0.0 to 1.0.
void SetEventPercentDone(CEvent& event, float percentDone);
float GetEventPercentDone(const CEvent& event);
// The frame's elapsed time in seconds.
void SetEventDeltaTime(CEvent& event, float deltaTime);
float GetEventDeltaTime(const CEvent& event);
