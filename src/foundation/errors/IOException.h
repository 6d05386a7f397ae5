// The exception of streams, byte buffers and connections.
//
// It carries nothing but its text: a catch site learns only that an I/O
// operation failed. It is a sibling of CZVExceptionClass, so a handler for
// that class lets it pass; a handler for CZevroException catches both.
#pragma once

#include "foundation/errors/ZVException.h"

class CIOException : public CZevroException {
public:
    const char16_t* GetText() const override { return u"IOLibrary Exception"; }
};

[[noreturn]] inline void ThrowIOException()
{
    throw CIOException();
}

inline void ThrowIOExceptionIf(bool condition)
{
    if (condition)
        ThrowIOException();
}
