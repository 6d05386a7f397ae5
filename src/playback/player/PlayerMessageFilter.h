// Turns the view's keyboard and mouse messages into presentation events on
// the global target, posted to the current presentation. It never consumes
// a message: the view goes on with its own handling.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

class CEvent;
class CPlayer;

// One input message as the view wraps it.
class IInputMessage {
public:
    static constexpr int32_t kKindKeyboard = 0x1000000;
    static constexpr int32_t kKindMouse = 0x2000000;

    // Codes.
    static constexpr int32_t kKeyDown = 0x1000001;
    static constexpr int32_t kKeyUp = 0x1000002;
    static constexpr int32_t kCharacter = 0x1000003;
    static constexpr int32_t kMouseMove = 0x2000004;
    static constexpr int32_t kLeftDown = 0x2000005;
    static constexpr int32_t kLeftUp = 0x2000006;
    static constexpr int32_t kLeftDoubleClick = 0x2000007;
    static constexpr int32_t kRightDown = 0x2000008;
    static constexpr int32_t kRightUp = 0x2000009;
    static constexpr int32_t kRightDoubleClick = 0x200000a;
    static constexpr int32_t kMiddleDown = 0x200000b;
    static constexpr int32_t kMiddleUp = 0x200000c;
    static constexpr int32_t kMiddleDoubleClick = 0x200000d;
    static constexpr int32_t kWheel = 0x200000e;

    virtual ~IInputMessage() = default;
    virtual int32_t GetKind() const = 0;
    virtual int32_t GetCode() const = 0;
};

class IKeyboardMessage : public IInputMessage {
public:
    // Which modifier GetModifier reports.
    static constexpr int32_t kShift = 1;
    static constexpr int32_t kControl = 2;
    static constexpr int32_t kAlt = 3;
    static constexpr int32_t kCapsLock = 4;
    static constexpr int32_t kFurtherFlag = 5;

    int32_t GetKind() const override { return kKindKeyboard; }
    virtual char16_t GetCharacter() const = 0;
    // The program's own key code; -1 for a key outside the shell's table.
    virtual int32_t GetKeyCode() const = 0;
    // Above 0 while the modifier is down (or the lock on).
    virtual int32_t GetModifier(int32_t which) const = 0;
};

class IMouseMessage : public IInputMessage {
public:
    int32_t GetKind() const override { return kKindMouse; }
    virtual int32_t GetX() const = 0;
    virtual int32_t GetY() const = 0;
    // Signed; positive away from the user.
    virtual int32_t GetWheelDelta() const = 0;
};

// The messages as the view makes them.
class CKeyboardMessage : public IKeyboardMessage {
public:
    CKeyboardMessage(int32_t code, char16_t character, int32_t keyCode)
        : m_Code(code), m_Character(character), m_KeyCode(keyCode)
    {
    }
    int32_t GetCode() const override { return m_Code; }
    char16_t GetCharacter() const override { return m_Character; }
    int32_t GetKeyCode() const override { return m_KeyCode; }
    int32_t GetModifier(int32_t which) const override
    {
        return which >= kShift && which <= kFurtherFlag ? m_Modifiers[which - 1] : 0;
    }
    void SetModifier(int32_t which, bool on)
    {
        if (which >= kShift && which <= kFurtherFlag)
            m_Modifiers[which - 1] = on ? 1 : 0;
    }

private:
    int32_t m_Code;
    char16_t m_Character;
    int32_t m_KeyCode;
    int32_t m_Modifiers[5] = {};
};

class CMouseMessage : public IMouseMessage {
public:
    CMouseMessage(int32_t code, int32_t x, int32_t y, int32_t wheelDelta = 0)
        : m_Code(code), m_X(x), m_Y(y), m_WheelDelta(wheelDelta)
    {
    }
    int32_t GetCode() const override { return m_Code; }
    int32_t GetX() const override { return m_X; }
    int32_t GetY() const override { return m_Y; }
    int32_t GetWheelDelta() const override { return m_WheelDelta; }

private:
    int32_t m_Code;
    int32_t m_X;
    int32_t m_Y;
    int32_t m_WheelDelta;
};

// Where the filter reads the pointer and sends its events: the player.
class IInputEventOutlet {
public:
    virtual ~IInputEventOutlet() = default;
    // The host's mouse position in window client pixels.
    virtual void GetMousePosition(int32_t& x, int32_t& y) = 0;
    // To the current presentation (0: whichever is current when it arrives).
    virtual void PostEvent(const CEvent& event, int32_t presentationId) = 0;
};

class CPlayerMessageFilter {
public:
    static constexpr uint32_t kErrorNoMessage = 0x800438a4u;

    // Without an outlet the filter checks its input and posts nothing.
    CPlayerMessageFilter() = default;
    // Posts through the player's event poster.
    explicit CPlayerMessageFilter(CPlayer* player);
    explicit CPlayerMessageFilter(IInputEventOutlet* outlet) : m_Outlet(outlet) {}
    CPlayerMessageFilter(const CPlayerMessageFilter&) = delete;
    CPlayerMessageFilter& operator=(const CPlayerMessageFilter&) = delete;
    virtual ~CPlayerMessageFilter();

    // Never consumes the message: false. A null message raises 0x800438a4;
    // a keyboard or mouse code on a message of the other kind raises the
    // generic failure. Mouse moves and unknown codes post nothing.
    bool Filter(const IInputMessage* message);
    void Reset();
    // Whether button 0 (left), 1 (middle) or 2 (right) went down through
    // the filter and has not come up since; read on the control thread.
    bool IsButtonDown(int32_t button) const;

private:
    void RecordButton(int32_t code);

    std::unique_ptr<IInputEventOutlet> m_PlayerOutlet;
    IInputEventOutlet* m_Outlet = nullptr;
    int32_t m_State[2] = {0, 0};
    std::atomic<uint32_t> m_Buttons{0};
};
