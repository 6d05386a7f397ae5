// Small questions about the system: its name and whether it is new enough,
// the OpenGL driver's vendor and extensions, and the version of the
// DirectDraw layer.
#pragma once

#include <cstddef>

#include "render/dx7/OSVersion.h"

class CSystemQueries {
public:
    virtual ~CSystemQueries() = default;

    // Writes the system's name into the buffer (capacity bytes, terminator
    // included, cut to fit) and tells whether the system is new enough.
    static bool GetOSName(size_t capacity, char* buffer);
    // The name and verdict for a version: the Windows and NT releases by
    // name, "Unknown" (new enough) for everything else, Linux included.
    static bool ClassifyOSVersion(const OSVersionInfo& version, const char*& name);
    static bool HasGLExtensions(const char* list);
    static bool IsGLVendor(const char* text);
    // "major.minor.build.revision" of the DirectDraw layer when it is
    // installed and its primary display driver can be created; false
    // otherwise, and the buffer then holds nothing of use.
    static bool GetDirectDrawVersion(size_t capacity, char* buffer);
};
