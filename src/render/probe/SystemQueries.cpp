/*
 * Answers one-off questions about the operating system, the OpenGL driver and the DirectDraw
 * layer, and keeps nothing between calls. Text answers go through one helper that cuts them to the
 * caller's buffer. Each OpenGL question makes a probe window of its own, fills it with a query,
 * reads the answer and only then clears it.
 */
#include "render/probe/SystemQueries.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "render/dx7/DX7System.h"
#include "render/probe/GLProbeWindow.h"

namespace {

// Copies at most capacity - 1 bytes and always terminates: "WINNT40" into 4 bytes becomes "WIN".
// The test for zero also keeps capacity - 1 from wrapping round.
void CopyCut(const char* text, size_t capacity, char* buffer)
{
    if (!buffer || capacity == 0)
        return;
    const size_t length = std::min(std::strlen(text), capacity - 1);
    std::memcpy(buffer, text, length);
    buffer[length] = '\0';
}

}  // namespace

bool CSystemQueries::ClassifyOSVersion(const OSVersionInfo& version, const char*& name)
{
    if (version.platformId == kOSPlatformNT) {
        if (version.majorVersion < 5) {
            name = "WINNT40";
            return false;
        }
        switch (version.minorVersion) {
            case 0:
                name = "WIN2K";
                break;
            case 1:
                name = "WINXP";
                break;
            case 2:
                name = "WIN.NET Server";
                break;
            default:
                name = "Unknown";
                break;
        }
        return true;
    }
    if (version.platformId == kOSPlatformWindows) {
        // Only the minor version counts here: 0 gives WIN95, 10 gives WIN98, 90 gives WINME.
        if (version.minorVersion < 10) {
            name = "WIN95";
            return false;
        }
        name = version.minorVersion < 90 ? "WIN98" : "WINME";
        return true;
    }
    name = "Unknown";
    return true;
}

bool CSystemQueries::GetOSName(size_t capacity, char* buffer)
{
    const char* name = "";
    const bool recent = ClassifyOSVersion(ReadOSVersion(), name);
    CopyCut(name, capacity, buffer);
    return recent;
}

bool CSystemQueries::HasGLExtensions(const char* list)
{
    CGLProbeWindow window;
    window.Query();
    const bool present = window.HasExtensions(list);
    window.Clear();
    return present;
}

bool CSystemQueries::IsGLVendor(const char* text)
{
    CGLProbeWindow window;
    window.Query();
    const bool same = window.IsVendor(text);
    window.Clear();
    return same;
}

bool CSystemQueries::GetDirectDrawVersion(size_t capacity, char* buffer)
{
    const std::shared_ptr<IDX7System> system = GetDX7System();
    if (!system || !system->CanCreateDrivers())
        return false;
    bool primaryCreates = false;
    // The primary driver is the one listed without a GUID; secondary ones cannot make the answer
    // true.
    for (const DX7Driver& driver : system->EnumerateDrivers())
        primaryCreates = primaryCreates || (!driver.hasGuid && !driver.createFails);
    if (!primaryCreates)
        return false;
    uint16_t words[4] = {};
    system->GetVersion(words);
    // Four 16-bit numbers need at most 23 characters with their dots, so 32 bytes hold them.
    char text[32];
    std::snprintf(text, sizeof(text), "%u.%u.%u.%u", words[0], words[1], words[2], words[3]);
    CopyCut(text, capacity, buffer);
    return true;
}
