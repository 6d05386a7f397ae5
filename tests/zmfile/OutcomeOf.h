// How a run of the media-file code ended, as tests compare it: "ok", "io"
// (CIOException), "canonical" (CCanonicalException), or the code of a
// CZVExceptionClass in hexadecimal with its reason when it has one
// ("0x80004005: a name outside a parameter group").
#pragma once

#include <string>
#include <utility>

#include "foundation/ThrownCode.h"
#include "foundation/errors/IOException.h"
#include "foundation/errors/ZVException.h"
#include "zmfile/cf/CanonicalException.h"

template <class Run>
std::string OutcomeOf(Run&& run)
{
    try {
        run();
        return "ok";
    } catch (const CIOException&) {
        return "io";
    } catch (const Zevro::CCanonicalException&) {
        return "canonical";
    } catch (const CZVExceptionClass& e) {
        return FailureText(e);
    }
}

// Whether the run ends in the canonical-form exception.
template <class Run>
bool RaisesCanonical(Run&& run)
{
    return OutcomeOf(std::forward<Run>(run)) == "canonical";
}
