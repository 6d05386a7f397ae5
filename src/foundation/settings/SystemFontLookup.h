// Finding the file of an installed font by its face name. The platform layer
// installs the lookup (over the system's font configuration); without one no
// face is found.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/text/CString.h"

class ISystemFontLookup {
public:
    virtual ~ISystemFontLookup() = default;
    // faceName is a family ("Arial") or a family and a style ("Arial Bold"),
    // in UTF-8, matched without regard to the case of A to Z. True with the
    // font file's path and the face's index inside it when such a face is
    // installed; a stand-in face is never reported.
    virtual bool FindFontFile(const std::string& faceName, std::string& path, int32_t& faceIndex) = 0;
};

// Installs the lookup (null removes it); callable from any thread.
void SetSystemFontLookup(std::shared_ptr<ISystemFontLookup> lookup);

// True with the file and face index of an installed face; else false with an
// empty path and index 0.
bool FindSystemFontFile(const CString& faceName, CString& path, int32_t& faceIndex);
