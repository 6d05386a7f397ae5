// The pointer shapes a player view can show.
#pragma once

#include <cstdint>

enum class ECursorShape : int32_t {
    kArrow,
    kHidden,
    kCross,
    kPointingHand,
    kClosedHand,
    kWhatsThis,
    kIBeam,
    kForbidden,
    kSizeAll,
    kSizeNeSw,
    kSizeNS,
    kSizeNwSe,
    kSizeWE,
    kWait,
};
