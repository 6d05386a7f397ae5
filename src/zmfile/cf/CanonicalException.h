// The failure of a canonical-form access: an empty value holder, a value that
// neither gives nor takes the requested kind, an index at or beyond a count,
// an absent property. It carries nothing: catch sites only learn that the
// access failed. It derives from CZevroException so that a generic handler
// catches it too.
#pragma once

#include "foundation/errors/ZVException.h"

namespace Zevro {

class CCanonicalException : public CZevroException {
public:
    const char16_t* GetText() const override { return u""; }
};

[[noreturn]] inline void ThrowCanonicalException()
{
    throw CCanonicalException();
}

}  // namespace Zevro
