// Qt's keys as the Windows virtual keys the player's key table knows.
#pragma once

#include <cstdint>

#include "shell/app/ViewInput.h"

// 0 for a key with no virtual key. Keypad keys (keypad set) map to the
// numeric pad's own virtual keys.
int32_t QtKeyToVirtualKey(int qtKey, bool keypad);

// The left or right Shift, Control or Alt key (0xA0 to 0xA5) that a native
// key names (the desktop's key symbol, as X and Wayland report it); 0 for
// any other key.
int32_t NativeKeyToSideKey(uint32_t nativeKey);

// A key event of the view: the virtual key, the side of a modifier key, the
// one UTF-16 unit the key typed (0 for none or more than one) and the
// modifier states, from Qt's key, the native key, its modifier bits
// (Qt::KeyboardModifiers) and its text.
CViewInputEvent MakeQtKeyInput(CViewInputEvent::EKind kind, int qtKey, uint32_t nativeKey, uint32_t qtModifiers,
                               const char16_t* text, int32_t textLength);
