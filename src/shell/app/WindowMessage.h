// The messages a frame thread's loop carries, and who handles them.
#pragma once

#include <cstdint>

// Window message numbers the shell uses (the Windows values, which the
// system's own texts and tables refer to).
constexpr uint32_t WM_NULL = 0x0000;
constexpr uint32_t WM_DESTROY = 0x0002;
// lParam: the client width in the low word, the height in the high word.
constexpr uint32_t WM_SIZE = 0x0005;
constexpr uint32_t WM_CLOSE = 0x0010;
constexpr uint32_t WM_QUIT = 0x0012;
// wParam 1: the program became active; 0: it lost the input.
constexpr uint32_t WM_ACTIVATEAPP = 0x001C;
constexpr uint32_t WM_PAINT = 0x000F;
constexpr uint32_t WM_NCMOUSEMOVE = 0x00A0;
constexpr uint32_t WM_COMMAND = 0x0111;
constexpr uint32_t WM_TIMER = 0x0113;
constexpr uint32_t WM_SYSTIMER = 0x0118;
constexpr uint32_t WM_MOUSEMOVE = 0x0200;
constexpr uint32_t WM_DROPFILES = 0x0233;
constexpr uint32_t WM_USER = 0x0400;
// Posted to the thread manager: open another frame with an empty command line.
constexpr uint32_t WM_NEW_FRAME = WM_USER + 1500;

// A window as the loop sees it: something that handles its messages on the
// loop's thread.
class IMessageTarget {
public:
    virtual ~IMessageTarget() = default;
    virtual intptr_t HandleMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) = 0;
};

struct CWindowMessage {
    IMessageTarget* target = nullptr;  // nullptr: a thread message
    uint32_t message = WM_NULL;
    uintptr_t wParam = 0;
    intptr_t lParam = 0;
};

// Sees every message before it is dispatched; true when it took the message.
class IMessageFilter {
public:
    virtual ~IMessageFilter() = default;
    virtual bool PreTranslateMessage(CWindowMessage& message) = 0;
};

// Called while the queue is empty with a running count; false ends the
// idle round until the next message arrives.
class IIdleHandler {
public:
    virtual ~IIdleHandler() = default;
    virtual bool OnIdle(int32_t idleCount) = 0;
};
