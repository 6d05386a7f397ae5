// Qt's keys as the Windows virtual keys the player's key table knows.
#pragma once

#include <cstdint>

// 0 for a key with no virtual key. Keypad keys (keypad set) map to the
// numeric pad's own virtual keys.
int32_t QtKeyToVirtualKey(int qtKey, bool keypad);
