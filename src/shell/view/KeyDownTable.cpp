/*
 * Keeps one held flag per virtual key, where a write to a sided modifier also works out its plain
 * key from both sides, so that letting go of one Shift while the other is held leaves Shift down.
 */
#include "shell/view/KeyDownTable.h"

#include "shell/view/KeyTable.h"

namespace {

bool InRange(int32_t virtualKey)
{
    return virtualKey >= 0 && virtualKey < CKeyDownTable::kVirtualKeys;
}

}  // namespace

void CKeyDownTable::SetDown(int32_t virtualKey, bool down)
{
    if (!InRange(virtualKey))
        return;
    m_Down[static_cast<size_t>(virtualKey)].store(down, std::memory_order_relaxed);
    // 0xA0/0xA1 left and right Shift, 0xA2/0xA3 Control, 0xA4/0xA5 Alt
    // (Menu); the plain keys are 0x10, 0x11 and 0x12.
    if (virtualKey >= kLeftShift && virtualKey <= kRightMenu) {
        // For 0xA3 the halved offset is 1, so left is 0xA2 and plain 0x11.
        const int32_t left = kLeftShift + (virtualKey - kLeftShift) / 2 * 2;
        const int32_t plain = 0x10 + (virtualKey - kLeftShift) / 2;
        m_Down[static_cast<size_t>(plain)].store(IsDown(left) || IsDown(left + 1), std::memory_order_relaxed);
    }
}

bool CKeyDownTable::IsDown(int32_t virtualKey) const
{
    return InRange(virtualKey) && m_Down[static_cast<size_t>(virtualKey)].load(std::memory_order_relaxed);
}

bool CKeyDownTable::IsKeyCodeDown(int32_t keyCode) const
{
    // An unknown code gives -1, which InRange refuses.
    return IsDown(KeyCodeToVirtualKey(keyCode));
}

void CKeyDownTable::Clear()
{
    for (std::atomic<bool>& key : m_Down)
        key.store(false, std::memory_order_relaxed);
}
