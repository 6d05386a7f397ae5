/*
 * Turns Qt's key, mouse and wheel events into the view's own input events and passes each to the
 * sink at once, under the view's id. A key press may yield two events and a right button's release
 * also asks for a menu; some events yield none. No state is kept between calls.
 */
#include "platform/window/QtViewInput.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include "platform/window/QtKeyMap.h"

void CQtViewInput::KeyPress(const QKeyEvent& event)
{
    Key(event, CViewInputEvent::EKind::kKeyDown);
    // The text the key typed follows as its own character event.
    const QString text = event.text();
    // An "a" (0x61) sends a key down and then a character; Enter, whose text is 0x0D, sends only
    // the key down.
    if (text.size() == 1 && text.at(0).unicode() >= 0x20) {
        CViewInputEvent character;
        character.kind = CViewInputEvent::EKind::kCharacter;
        character.character = text.at(0).unicode();
        character.virtualKey = QtKeyToVirtualKey(event.key(), (event.modifiers() & Qt::KeypadModifier) != 0);
        Send(character);
    }
}

void CQtViewInput::KeyRelease(const QKeyEvent& event)
{
    // Auto-repeat makes Qt report releases while the key is still held. Dropping them leaves
    // repeated key downs and one key up at the end.
    if (!event.isAutoRepeat())
        Key(event, CViewInputEvent::EKind::kKeyUp);
}

void CQtViewInput::Key(const QKeyEvent& event, CViewInputEvent::EKind kind)
{
    // Held in a local because utf16() points into the string, which must outlive the call below.
    const QString text = event.text();
    Send(MakeQtKeyInput(kind, event.key(), event.nativeVirtualKey(), static_cast<uint32_t>(event.modifiers().toInt()),
                        reinterpret_cast<const char16_t*>(text.utf16()), static_cast<int32_t>(text.size())));
}

void CQtViewInput::Mouse(const QMouseEvent& event, CViewInputEvent::EKind kind)
{
    CViewInputEvent input;
    input.kind = kind;
    const QPoint at = event.position().toPoint();
    input.x = at.x();
    input.y = at.y();
    // Qt names no button for a move, so moves reach the default case and are still sent; a press
    // of a side button ends there.
    switch (event.button()) {
        case Qt::LeftButton:
            input.button = CViewInputEvent::EButton::kLeft;
            break;
        case Qt::RightButton:
            input.button = CViewInputEvent::EButton::kRight;
            break;
        case Qt::MiddleButton:
            input.button = CViewInputEvent::EButton::kMiddle;
            break;
        default:
            // Other buttons are none of the player's.
            if (kind != CViewInputEvent::EKind::kMouseMove)
                return;
    }
    Send(input);
}

void CQtViewInput::MouseRelease(const QMouseEvent& event)
{
    Mouse(event, CViewInputEvent::EKind::kButtonUp);
    // A right button's release asks for the popup menu, after the view has seen it.
    if (event.button() == Qt::RightButton)
        m_Sink.ViewContextClick(m_View, event.globalPosition().toPoint());
}

void CQtViewInput::Wheel(const QWheelEvent& event)
{
    CViewInputEvent input;
    input.kind = CViewInputEvent::EKind::kWheel;
    const QPoint at = event.position().toPoint();
    input.x = at.x();
    input.y = at.y();
    // In eighths of a degree: a common wheel's 15-degree notch gives 120, negative when turned
    // towards the user.
    input.wheelDelta = event.angleDelta().y();
    Send(input);
}
