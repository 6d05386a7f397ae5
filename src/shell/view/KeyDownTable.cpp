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
    if (InRange(virtualKey))
        m_Down[static_cast<size_t>(virtualKey)].store(down, std::memory_order_relaxed);
}

bool CKeyDownTable::IsDown(int32_t virtualKey) const
{
    return InRange(virtualKey) && m_Down[static_cast<size_t>(virtualKey)].load(std::memory_order_relaxed);
}

bool CKeyDownTable::IsKeyCodeDown(int32_t keyCode) const
{
    return IsDown(KeyCodeToVirtualKey(keyCode));
}

void CKeyDownTable::Clear()
{
    for (std::atomic<bool>& key : m_Down)
        key.store(false, std::memory_order_relaxed);
}
