// The interpreters' one-value answers (can read, can write, asset type,
// extension count): the value goes into the caller's place and the answer is
// 0; a null place raises the interpreter's own argument code.
#pragma once

#include <cstdint>
#include <type_traits>

#include "foundation/errors/ZVException.h"

template <class T>
int32_t AnswerInto(T* place, std::type_identity_t<T> value, uint32_t argumentError)
{
    ZV_CHECK(place != nullptr, argumentError, "no place for the answer");
    *place = value;
    return 0;
}
