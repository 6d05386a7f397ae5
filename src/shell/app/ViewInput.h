// A key or mouse event of a player view, as the window backend delivers it:
// desktop keys already turned into Windows virtual keys, the values the
// player's key table and the scripts know.
#pragma once

#include <cstdint>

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
    // Shift, Control and Alt: the side's own virtual key (0xA0 to 0xA5, left
    // then right) when the desktop tells left from right; 0 otherwise.
    int32_t sideKey = 0;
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
