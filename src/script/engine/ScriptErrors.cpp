/*
 * Constant script error texts; including the header matters, since its extern declarations give
 * these const definitions external linkage.
 */
#include "script/engine/ScriptErrors.h"

// Position is the code: kScriptErrorProtocol (8) picks the ninth text, so an insertion midway
// shifts every later one.
const char16_t* const kScriptErrorTexts[] = {
    u"General Script Error",
    u"Incorrect Number of Arguments",
    u"Invalid Type Assignment",
    u"Invalid Argument",
    u"Object Initialization Failure",
    u"The Asset script object has been deprecated. Please refer to the documentation for more information.",
    u"An empty Image Asset is not valid. Please create an Image from a base library Asset.",
    u"An empty Behavior Asset is not valid. Please create an Behavior from a base library Asset.",
    u"The specified protocol is not supported.",
};
// Counted here, giving 9, because the header declares the array without a bound.
const uint32_t kScriptErrorTextCount = sizeof(kScriptErrorTexts) / sizeof(kScriptErrorTexts[0]);
const char16_t kUnknownScriptErrorText[] = u"Unknown Error";
const char16_t kScriptTimeLimitText[] = u"The script ran longer than the time limit and was stopped.";
