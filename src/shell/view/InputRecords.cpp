/*
 * Translates a view's input events into the player's key and mouse messages. InputRecordCode picks
 * the message code, and both makers call it first. An event of the wrong kind yields a message
 * with code 0 rather than an error, so callers have to look at the code.
 */
#include "shell/view/InputRecords.h"

#include "shell/view/KeyTable.h"

namespace {

using EKind = CViewInputEvent::EKind;
using EButton = CViewInputEvent::EButton;

// Down, up and double click of one button, in that order.
int32_t ButtonCode(EButton button, int32_t step)
{
    switch (button) {
        case EButton::kLeft:
            // Relies on each button's three codes being consecutive: step 1 from kLeftDown is the
            // left button's up code, step 2 its double click.
            return IInputMessage::kLeftDown + step;
        case EButton::kRight:
            return IInputMessage::kRightDown + step;
        case EButton::kMiddle:
            return IInputMessage::kMiddleDown + step;
        case EButton::kNone:
            break;
    }
    // No button gives 0 whatever the step, never a bare step number.
    return 0;
}

}  // namespace

int32_t InputRecordCode(const CViewInputEvent& event)
{
    switch (event.kind) {
        case EKind::kKeyDown:
            return IInputMessage::kKeyDown;
        case EKind::kKeyUp:
            return IInputMessage::kKeyUp;
        case EKind::kCharacter:
            return IInputMessage::kCharacter;
        case EKind::kMouseMove:
            return IInputMessage::kMouseMove;
        case EKind::kButtonDown:
            return ButtonCode(event.button, 0);
        case EKind::kButtonUp:
            return ButtonCode(event.button, 1);
        case EKind::kDoubleClick:
            return ButtonCode(event.button, 2);
        case EKind::kWheel:
            return IInputMessage::kWheel;
    }
    return 0;
}

CKeyMessage MakeKeyMessage(const CViewInputEvent& event)
{
    const int32_t code = InputRecordCode(event);
    if (code != IInputMessage::kKeyDown && code != IInputMessage::kKeyUp && code != IInputMessage::kCharacter)
        return CKeyMessage(0, 0, 0, 0);
    // A character without a key on the layout has virtual key 0xFF, as the
    // keyboard layout answers for it.
    const int32_t virtualKey = code == IInputMessage::kCharacter && event.virtualKey == 0 ? 0xFF : event.virtualKey;
    // The key code is looked up from the substituted virtual key, so a character without a key is
    // looked up as 0xFF, not 0.
    CKeyMessage message(code, event.character, virtualKey, VirtualKeyToKeyCode(virtualKey));
    message.SetModifier(IKeyboardMessage::kShift, event.shift);
    message.SetModifier(IKeyboardMessage::kControl, event.control);
    message.SetModifier(IKeyboardMessage::kAlt, event.alt);
    message.SetModifier(IKeyboardMessage::kCapsLock, event.capsLock);
    return message;
}

CMouseMessage MakeMouseMessage(const CViewInputEvent& event)
{
    const int32_t code = InputRecordCode(event);
    // A button event that names no button has code 0, carries no kind bit and so counts as no
    // mouse message.
    const bool mouse = (code & IInputMessage::kKindMouse) != 0;
    // The position is passed on even when the code is 0; the wheel delta goes only with a wheel
    // event.
    return CMouseMessage(mouse ? code : 0, event.x, event.y, code == IInputMessage::kWheel ? event.wheelDelta : 0);
}
