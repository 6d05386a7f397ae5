// What the player offers a presentation's scripts: the script host (messages
// and questions for the user), the cursor, the presentation's size, the
// one-value request and the key state. The player implements them all; a presentation keeps
// them from its initialisation and hands them to its script manager.
#pragma once

#include <cstdint>

#include "foundation/text/CString.h"

// A script's request to open an address, as "navigate" builds it.
struct CNavigateRequest {
    CString url;
    CString target;
    CString extra1;
    CString extra2;
    int32_t value1 = 0;
    int32_t value2 = 0;
};

// A script error as the interpreter reports it.
struct CScriptErrorReport {
    int32_t errorNumber = 0;
    int32_t word = 0;
    CString message;
    CString fileName;
    int32_t secondWord = 0;
    int32_t line = 0;
};

class IPlayerScriptHost {
public:
    static constexpr int32_t kPromptCapacity = 512;

    virtual ~IPlayerScriptHost() = default;
    virtual void Alert(const CString& text) = 0;
    virtual void Output(const CString& text) = 0;
    virtual void Beep() = 0;
    virtual uint8_t Navigate(const CNavigateRequest& request) = 0;
    virtual void ExternalCommand(const CString& command, const CString& parameter) = 0;
    // The user's answer; 0 means no.
    virtual uint8_t Confirm(const CString& text) = 0;
    // Fills the buffer, cut to capacity - 1 characters and terminated.
    virtual void Prompt(const CString& text, const CString& defaultText, int32_t capacity, char16_t* buffer) = 0;
    // Always available: true.
    virtual bool IsAvailable() { return true; }
    virtual void ReportScriptError(const CScriptErrorReport& report) = 0;
};

// Cursor ids as the host knows them; 0 is the host's default.
class IPlayerCursor {
public:
    virtual ~IPlayerCursor() = default;
    // Relative to the presentation's rectangle; a null output is skipped.
    virtual void GetPresentationMousePosition(int32_t* x, int32_t* y) = 0;
    // Moving the pointer is not offered: false.
    virtual bool SetPresentationMousePosition(int32_t /*x*/, int32_t /*y*/) { return false; }
    // The current presentation's effective cursor (0 without one).
    virtual int32_t GetCursor() = 0;
    // Button 0 left, 1 middle, 2 right, as the player's input last saw it.
    virtual bool IsPresentationMouseButtonDown(int32_t /*button*/) { return false; }
    // Sets the script cursor; answers the effective cursor before.
    virtual int32_t SetCursor(int32_t cursor) = 0;
    virtual int32_t GetCursorOverride() = 0;
    // Answers the override before; the host learns the effect next frame.
    virtual int32_t SetCursorOverride(int32_t cursor) = 0;
};

class IPlayerSize {
public:
    virtual ~IPlayerSize() = default;
    virtual int32_t GetPresentationWidth() = 0;
    virtual int32_t GetPresentationHeight() = 0;
};

// Whether a key is held down now, by the key codes the scripts' keyboard
// objects and key events use; asked on the thread that runs the scripts.
class IKeyStateSource {
public:
    virtual ~IKeyStateSource() = default;
    virtual bool IsKeyDown(int32_t keyCode) = 0;
};

class IPlayerRequest {
public:
    virtual ~IPlayerRequest() = default;
    virtual uint8_t Request(int32_t value) = 0;
};
