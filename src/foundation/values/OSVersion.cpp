/*
 * Builds a four-part version string from the kernel release that uname reports and a fixed
 * platform number.
 */
#include "foundation/values/OSVersion.h"

#include <sys/utsname.h>

namespace {
constexpr int32_t kPlatformIdentifier = 2;
}

CString GetOSVersionString()
{
    int32_t major = 0, minor = 0, build = 0;
    utsname name{};
    if (uname(&name) == 0) {
        // A release reads like "6.1.0-18-amd64"; missing numbers stay 0.
        CWideBuffer release(name.release);
        ScanWide(release.GetText(), u"%ld.%ld.%ld", &major, &minor, &build);
    }
    return CString::Formatted(u"%ld.%ld.%ld.%ld", major, minor, build, kPlatformIdentifier);
}
