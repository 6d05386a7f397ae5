// Turns the view's keyboard and mouse messages into presentation events.
// Least form: it checks its input and keeps the two state words that a
// restart or a new presentation clears; building the events comes with the
// input work.
#pragma once

#include <cstdint>

// One input message as the view wraps it.
class IInputMessage {
public:
    static constexpr int32_t kKindKeyboard = 0x1000000;
    static constexpr int32_t kKindMouse = 0x2000000;

    virtual ~IInputMessage() = default;
    virtual int32_t GetKind() const = 0;
    virtual int32_t GetCode() const = 0;
};

class CPlayerMessageFilter {
public:
    static constexpr uint32_t kErrorNoMessage = 0x800438a4u;

    // Never consumes the message: false. A null message raises 0x800438a4.
    bool Filter(const IInputMessage* message);
    void Reset();

private:
    int32_t m_State[2] = {0, 0};
};
