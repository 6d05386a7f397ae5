/*
 * Gives an event's parameters typed access. Setters wrap the value in a CAttribute and store it
 * under its name; getters go through ReadParameter, which uses the reader for the wanted kind and
 * falls back to a default. The named pairs below tie one parameter name to one kind and one
 * default, so the code that fills an event and the code that handles it agree. A getter's result
 * does not tell whether the parameter was there.
 */
#include "properties/events/EventParameters.h"

#include "properties/attributes/AttributeReaders.h"

namespace {

// The stored value read through the reader of its kind, else the default.
template <class T>
T ReadParameter(const CEvent& event, const CString& name, const T& defaultValue, bool (*reader)(const CAttribute&, T&))
{
    // Starts as the default because the reader's verdict is not looked at: when a reader refuses
    // the stored kind, the default survives as long as the reader leaves its output alone.
    T value = defaultValue;
    if (const CAttribute* stored = event.FindParameter(name))
        reader(*stored, value);
    return value;
}

}  // namespace

void SetEventLongParameter(CEvent& event, const CString& name, int32_t value)
{
    // The static type of the value picks the CAttribute constructor, and so the kind stored. This
    // holds for all five typed setters; passing another type through here would convert it to
    // int32_t first.
    event.SetParameter(name, CAttribute(value));
}
void SetEventFloatParameter(CEvent& event, const CString& name, float value)
{
    event.SetParameter(name, CAttribute(value));
}
void SetEventBoolParameter(CEvent& event, const CString& name, bool value)
{
    event.SetParameter(name, CAttribute(value));
}
void SetEventStringParameter(CEvent& event, const CString& name, const CString& value)
{
    event.SetParameter(name, CAttribute(value));
}
void SetEventGuidParameter(CEvent& event, const CString& name, const CGUID& value)
{
    event.SetParameter(name, CAttribute(value));
}

int32_t GetEventLongParameter(const CEvent& event, const CString& name, int32_t defaultValue)
{
    // T is deduced from both the default and the reader, so a reader of another type does not
    // compile.
    return ReadParameter(event, name, defaultValue, &TryGetLong);
}
float GetEventFloatParameter(const CEvent& event, const CString& name, float defaultValue)
{
    return ReadParameter(event, name, defaultValue, &TryGetFloat);
}
bool GetEventBoolParameter(const CEvent& event, const CString& name, bool defaultValue)
{
    return ReadParameter(event, name, defaultValue, &TryGetBool);
}
CString GetEventStringParameter(const CEvent& event, const CString& name, const CString& defaultValue)
{
    // The result is a CString of its own, so it stays usable after the event is changed or gone.
    return ReadParameter(event, name, defaultValue, &TryGetString);
}
CGUID GetEventGuidParameter(const CEvent& event, const CString& name, const CGUID& defaultValue)
{
    return ReadParameter(event, name, defaultValue, &TryGetGuid);
}

void SetEventPositionX(CEvent& event, int32_t x)
{
    SetEventLongParameter(event, kEventParamPositionX, x);
}
void SetEventPositionY(CEvent& event, int32_t y)
{
    SetEventLongParameter(event, kEventParamPositionY, y);
}
int32_t GetEventPositionX(const CEvent& event)
{
    // -1 stands for a missing position, because 0 is an ordinary coordinate. A stored -1 reads the
    // same.
    return GetEventLongParameter(event, kEventParamPositionX, -1);
}
int32_t GetEventPositionY(const CEvent& event)
{
    return GetEventLongParameter(event, kEventParamPositionY, -1);
}

void SetEventMouseScroll(CEvent& event, int32_t scroll)
{
    SetEventLongParameter(event, kEventParamMouseScroll, scroll);
}
int32_t GetEventMouseScroll(const CEvent& event)
{
    // A missing scroll reads as 0, the same as no movement.
    return GetEventLongParameter(event, kEventParamMouseScroll, 0);
}

void SetEventObject(CEvent& event, const CGUID& object)
{
    SetEventGuidParameter(event, kEventParamObject, object);
}
CGUID GetEventObject(const CEvent& event)
{
    // A missing object gives a default-constructed CGUID, as does a missing target parameter
    // below.
    return GetEventGuidParameter(event, kEventParamObject, CGUID());
}

void SetEventTargetParameter(CEvent& event, const CGUID& target)
{
    // Writes a named parameter only. The address that DispatchEvent delivers to is the event's own
    // target, set with SetTarget, and it does not change here.
    SetEventGuidParameter(event, kEventParamTarget, target);
}
CGUID GetEventTargetParameter(const CEvent& event)
{
    return GetEventGuidParameter(event, kEventParamTarget, CGUID());
}

void SetEventMouseParameters(CEvent& event, const CGUID& object, int32_t x, int32_t y)
{
    // Replaces these three values and leaves other parameters in place, so an event that is reused
    // keeps whatever else it carried.
    SetEventObject(event, object);
    SetEventPositionX(event, x);
    SetEventPositionY(event, y);
}

void SetEventInternalCommand(CEvent& event, const CString& command, const CString& parameter)
{
    SetEventStringParameter(event, kEventParamCommand, command);
    // Written even when empty, so that a reused event does not keep the parameter of an earlier
    // command.
    SetEventStringParameter(event, kEventParamCommandParam, parameter);
}
CString GetEventInternalCommand(const CEvent& event)
{
    // An absent command and an empty one both read as empty text.
    return GetEventStringParameter(event, kEventParamCommand, CString());
}
CString GetEventInternalCommandParam(const CEvent& event)
{
    return GetEventStringParameter(event, kEventParamCommandParam, CString());
}

void SetEventKeyChar(CEvent& event, const CString& keyChar)
{
    SetEventStringParameter(event, kEventParamKeyChar, keyChar);
}
CString GetEventKeyChar(const CEvent& event)
{
    return GetEventStringParameter(event, kEventParamKeyChar, CString());
}
void SetEventKeyCode(CEvent& event, int32_t keyCode)
{
    SetEventLongParameter(event, kEventParamKeyCode, keyCode);
}
int32_t GetEventKeyCode(const CEvent& event)
{
    // 0 means that no key code was stored, or that 0 was.
    return GetEventLongParameter(event, kEventParamKeyCode, 0);
}
void SetEventShift(CEvent& event, bool shift)
{
    SetEventBoolParameter(event, kEventParamShift, shift);
}
bool GetEventShift(const CEvent& event)
{
    // A missing modifier reads as not pressed; the same goes for Ctrl and Caps Lock, so a sender
    // may leave out those that are up.
    return GetEventBoolParameter(event, kEventParamShift, false);
}
void SetEventCtrl(CEvent& event, bool ctrl)
{
    SetEventBoolParameter(event, kEventParamCtrl, ctrl);
}
bool GetEventCtrl(const CEvent& event)
{
    return GetEventBoolParameter(event, kEventParamCtrl, false);
}
void SetEventCapsLock(CEvent& event, bool capsLock)
{
    SetEventBoolParameter(event, kEventParamCapsLock, capsLock);
}
bool GetEventCapsLock(const CEvent& event)
{
    return GetEventBoolParameter(event, kEventParamCapsLock, false);
}

void SetEventErrorCode(CEvent& event, int32_t errorCode)
{
    SetEventLongParameter(event, kEventParamErrorCode, errorCode);
}
int32_t GetEventErrorCode(const CEvent& event)
{
    // An event without an error code reads as 0, just like one that stored 0.
    return GetEventLongParameter(event, kEventParamErrorCode, 0);
}
void SetEventProgress(CEvent& event, int32_t progress)
{
    // Kept as a whole number, while the percentage below is a float. Each has its own getter, and
    // they should not be mixed, since each getter uses the reader of its own kind.
    SetEventLongParameter(event, kEventParamProgress, progress);
}
int32_t GetEventProgress(const CEvent& event)
{
    return GetEventLongParameter(event, kEventParamProgress, 0);
}

void SetEventPercentDone(CEvent& event, float percentDone)
{
    // Stored as given, without clamping; keeping to a range is up to the caller.
    SetEventFloatParameter(event, kEventParamPercentDone, percentDone);
}
float GetEventPercentDone(const CEvent& event)
{
    return GetEventFloatParameter(event, kEventParamPercentDone, 0.0f);
}
void SetEventDeltaTime(CEvent& event, float deltaTime)
{
    SetEventFloatParameter(event, kEventParamDeltaTime, deltaTime);
}
float GetEventDeltaTime(const CEvent& event)
{
    // A missing delta reads as zero time passed, so a handler that divides by it must check first.
    return GetEventFloatParameter(event, kEventParamDeltaTime, 0.0f);
}
