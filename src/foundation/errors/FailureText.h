// What a failure says, for a log line that reports it: the reason and code
// of the system's own exceptions, the text of any other. The system's
// exceptions carry no message text of their own (ZVException.h), so a line
// built from GetText alone said nothing.
#pragma once

#include "foundation/errors/IOException.h"
#include "foundation/errors/ZVException.h"
#include "foundation/text/CString.h"

// "reason: detail (0x80044xxx)", leaving out what the thrower did not give.
CString FailureTextOf(const CZVExceptionClass& failure);

// "IOLibrary Exception: reason", or the text alone without a reason.
CString FailureTextOf(const CIOException& failure);

// The failure being handled; call only inside a catch block.
CString CurrentFailureText();
