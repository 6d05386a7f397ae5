// Errors of the current GL context are logged, never raised: drawing goes
// on. A broken driver can raise one every call, so a process logs at most
// kMaxLoggedGLErrors of them and afterwards reads one code per frame.
#pragma once

#include <cstdint>

inline constexpr int32_t kMaxLoggedGLErrors = 30;

// Reads and logs the pending GL errors of the current context.
void CheckGLErrors();
// How many GL errors this process has logged.
int32_t GetLoggedGLErrorCount();
