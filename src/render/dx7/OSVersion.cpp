/*
 * Builds the version record from uname: the numbers come from the kernel's release text, the
 * service text from its version string.
 */
#include "render/dx7/OSVersion.h"

#include <sys/utsname.h>

#include <cstring>

void ParseReleaseNumbers(const char* release, uint32_t& major, uint32_t& minor, uint32_t& build)
{
    uint32_t* const fields[3] = {&major, &minor, &build};
    // Zeroed up front, so an early return leaves the rest at 0: "6.1" gives 6, 1, 0.
    for (uint32_t* field : fields)
        *field = 0;
    const char* at = release;
    for (uint32_t* field : fields) {
        if (!at || *at < '0' || *at > '9')
            return;
        uint64_t value = 0;
        while (*at >= '0' && *at <= '9') {
            // Clamped so an absurd release text cannot wrap.
            value = value * 10 + static_cast<uint64_t>(*at - '0');
            if (value > UINT32_MAX)
                value = UINT32_MAX;
            ++at;
        }
        *field = static_cast<uint32_t>(value);
        if (*at != '.')
            return;
        ++at;
    }
}

OSVersionInfo ReadOSVersion()
{
    OSVersionInfo info;
    info.platformId = kOSPlatformLinux;
    utsname names{};
    if (uname(&names) != 0)
        return info;
    ParseReleaseNumbers(names.release, info.majorVersion, info.minorVersion, info.buildNumber);
    // The record starts zeroed and its last byte is held back, so a longer text is cut but still
    // terminated.
    std::strncpy(info.csdVersion, names.version, sizeof(info.csdVersion) - 1);
    return info;
}
