// The keyboard's virtual keys (the Windows values, which the view's key
// events carry) and the key codes the scripts' keyboard objects use.
#pragma once

#include <cstdint>

// -1 for a virtual key outside the table (Menu, 0x12, among others).
int32_t VirtualKeyToKeyCode(int32_t virtualKey);
// -1 for a key code outside the table.
int32_t KeyCodeToVirtualKey(int32_t keyCode);
