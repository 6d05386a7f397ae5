// The operating-system version as device records and the capability report
// keep it: platform id, major, minor and build numbers and a service text.
#pragma once

#include <cstdint>

struct OSVersionInfo {
    uint32_t size = 148;
    uint32_t majorVersion = 0;
    uint32_t minorVersion = 0;
    uint32_t buildNumber = 0;
    uint32_t platformId = 0;
    char csdVersion[128] = {};
};

// The platform ids the name table knows; Linux is none of them.
inline constexpr uint32_t kOSPlatformWindows = 1;
inline constexpr uint32_t kOSPlatformNT = 2;
inline constexpr uint32_t kOSPlatformLinux = 0x100;

// The running kernel: its release numbers ("6.1.0-18-amd64" gives 6, 1, 0)
// and its version text.
OSVersionInfo ReadOSVersion();

// Reads up to three dot-separated numbers from the front of a release text;
// missing ones are 0.
void ParseReleaseNumbers(const char* release, uint32_t& major, uint32_t& minor, uint32_t& build);
