// The player's input records made from the view's key and mouse events.
#pragma once

#include <cstdint>

#include "playback/player/PlayerMessageFilter.h"
#include "shell/app/ViewInput.h"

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
