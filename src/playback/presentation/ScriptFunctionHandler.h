// What a behaviour's virtual asset calls to run one of its script functions:
// the script engine implements it for the behaviour's script object.
#pragma once

#include <cstdint>

#include "foundation/text/CString.h"

class CAttribute;

class IScriptFunctionHandler {
public:
    virtual ~IScriptFunctionHandler() = default;
    // Runs the named script function with count arguments. cancel, when
    // given, lets the function ask its caller to stop what it was doing.
    // True when the function ran and answered true.
    virtual bool CallHandler(const CString& function, const CAttribute* arguments, int32_t count, bool* cancel) = 0;
};
