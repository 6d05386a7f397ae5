// The view's key and mouse events as the window backend delivers them, and
// the player's input records made from them.
#pragma once

#include <cstdint>

#include "playback/player/PlayerMessageFilter.h"

struct CViewInputEvent {
    enum class EKind : uint8_t {
        kKeyDown,
        kKeyUp,
        kCharacter,
        kMouseMove,
        kButtonDown,
        kButtonUp,
        kDoubleClick,
        kWheel,
    };
    enum class EButton : uint8_t { kNone, kLeft, kRight, kMiddle };

    EKind kind = EKind::kMouseMove;
    // Keys: the Windows virtual key (0 when the desktop key has none) and the
    // text the key produced, one UTF-16 unit or 0.
    int32_t virtualKey = 0;
    char16_t character = 0;
    bool shift = false;
    bool control = false;
    bool alt = false;
    bool capsLock = false;
    // Mouse: view client pixels, negative left of or above the view while a
    // button is held.
    int32_t x = 0;
    int32_t y = 0;
    EButton button = EButton::kNone;
    // Signed, 120 a notch, positive away from the user.
    int32_t wheelDelta = 0;
};

// A key record that also keeps its virtual key.
class CKeyMessage : public CKeyboardMessage {
public:
    CKeyMessage(int32_t code, char16_t character, int32_t virtualKey, int32_t keyCode)
        : CKeyboardMessage(code, character, keyCode), m_VirtualKey(virtualKey)
    {
    }
    int32_t GetVirtualKey() const { return m_VirtualKey; }

private:
    int32_t m_VirtualKey;
};

// The record code of a key or mouse event.
int32_t InputRecordCode(const CViewInputEvent& event);
CKeyMessage MakeKeyMessage(const CViewInputEvent& event);
CMouseMessage MakeMouseMessage(const CViewInputEvent& event);
