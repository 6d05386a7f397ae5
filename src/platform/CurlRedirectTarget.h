// Where a redirect leads: its Location resolved against the address that
// answered, as libcurl resolves the redirects it follows itself. The
// transport checks this text and then hands this very text to libcurl.
#pragma once

#include <string>

#include "platform/CurlLibrary.h"

// The absolute address; "" when the base or the reference does not parse,
// or the address made of them does not read back.
std::string ResolveRedirectTarget(const CCurlFunctions& curl, const std::string& base, const char* reference);
