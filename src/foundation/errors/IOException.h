// The exception of streams, byte buffers and connections.
//
// Its text is always the same: a catch site learns that an I/O operation
// failed, and from the reason, where one was given, why (for logs). It is a
// sibling of CZVExceptionClass, so a handler for
// that class lets it pass; a handler for CZevroException catches both.
#pragma once

#include "foundation/errors/ZVException.h"

class CIOException : public CZevroException {
public:
    // The reason is static text ("" for none).
    explicit CIOException(const char* reason = nullptr) : m_Reason(reason ? reason : "") {}
    const char16_t* GetText() const override { return u"IOLibrary Exception"; }
    const char* GetReason() const { return m_Reason; }

private:
    const char* m_Reason;
};

// The reason of a read that found fewer bytes than the data promised.
inline constexpr const char* kEndsEarly = "The data ends early";
// The reason of an operation ended because what it belonged to was
// cancelled (a player's run that ended): no failure of its own.
inline constexpr const char* kCancelled = "cancelled";

[[noreturn]] inline void ThrowIOException(const char* reason = nullptr)
{
    throw CIOException(reason);
}

inline void ThrowIOExceptionIf(bool condition, const char* reason = nullptr)
{
    if (condition)
        ThrowIOException(reason);
}
