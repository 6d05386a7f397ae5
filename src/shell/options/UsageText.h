// The text of the usage box that "-help" asks for.
#pragma once

#include "foundation/text/CString.h"

inline constexpr const char16_t* kUsageCaption = u"ZMPlayer Help";

CString GetUsageText();
