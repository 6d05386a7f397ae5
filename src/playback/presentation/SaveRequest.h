// What a save asks for: which presentation, where, with which writer and
// which part of its tree. The manager picks the presentation and the
// destination; the transmogrifier reads the rest.
#pragma once

#include <cstdint>
#include <optional>

#include "foundation/text/CString.h"
#include "foundation/values/GUID.h"

struct CSaveRequest {
    int32_t presentationId = 0;
    // The destination of a save to a URL, taken as it stands (not against
    // the manager's base).
    CString url;
    // 1: numbered object ids (ZMFileWriter), images give their display
    // pixels; 0: ids as their 16 bytes (ZMWriter), images their pure pixels.
    uint8_t fileWriter = 0;
    // Object references inside behaviour parameters are rewritten as paths.
    uint8_t resolveReferences = 0;
    // Only the instance tree from the root, without the library's sources.
    uint8_t instanceOnly = 0;
    uint8_t includeFonts = 0;
    // The asset the saved tree starts at; none: the presentation's top asset,
    // and the root node names no presentation id.
    std::optional<CGUID> rootId;
    int32_t rootIndex = -1;
    // No settings node and no library sources: a part to be loaded into a
    // running presentation.
    uint8_t subtree = 0;
};
