/*
 * Prints the impossible share count to stderr, then aborts without unwinding the stack.
 */
#include "foundation/values/ZVSharedPtr.h"

#include <cstdio>
#include <cstdlib>

void ReportSharedCountBreach(int32_t count)
{
    std::fprintf(stderr, "ZVSharedPtr: share count fell to %d; a handle was released twice\n", static_cast<int>(count));
    std::abort();
}
