// Which keys of the keyboard are held down, by Windows virtual key: the view
// writes it from the key events it takes (frame thread) and the player reads
// it when a script asks (control thread), so every entry is atomic. It stands
// for the key state a thread's message queue keeps: no copy per frame, and
// never a question to the window system.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

class CKeyDownTable {
public:
    static constexpr int32_t kVirtualKeys = 256;
    static constexpr int32_t kLeftShift = 0xA0;
    static constexpr int32_t kRightMenu = 0xA5;

    // Keys outside 0..255 are ignored. A side's own key (left or right
    // Shift, Control, Alt) also sets the plain one, down while either is.
    void SetDown(int32_t virtualKey, bool down);
    // False for keys outside 0..255.
    bool IsDown(int32_t virtualKey) const;
    // The same by a script key code; false for a code no virtual key has.
    bool IsKeyCodeDown(int32_t keyCode) const;
    // Every key up: the view lost the keyboard, and the releases will not come.
    void Clear();

private:
    std::array<std::atomic<bool>, kVirtualKeys> m_Down{};
};
