// How a run of the media-file code ended, as tests compare it: "ok", "io"
// (CIOException), "canonical" (CCanonicalException), or the code of a
// CZVExceptionClass in hexadecimal ("0x80004005").
#pragma once

#include <cstdio>
#include <string>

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
        char text[16];
        std::snprintf(text, sizeof(text), "0x%08X", e.GetCode());
        return text;
    }
}
