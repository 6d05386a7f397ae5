// The mouse events a component raises: the order of its sixteen listener
// flags, the pointer position they carry, and which button an id belongs to.
#pragma once

#include <array>
#include <cstdint>

#include "properties/events/BuiltInEvents.h"

// A pointer position in view pixels.
struct CPointerPosition {
    int32_t x = 0;
    int32_t y = 0;
};

constexpr int32_t kMouseFlagCount = 16;

// The event id of each mouse listener flag, in flag order: the grouped pair,
// each button's down, up, double-click and click, then over and out.
inline constexpr std::array<int32_t, kMouseFlagCount> kMouseFlagEvents = {
    kEventOnGroupedMouseOver,    kEventOnGroupedMouseOut,  kEventOnMouseDown,       kEventOnMouseUp,
    kEventOnMouseDblClick,       kEventOnMouseClick,       kEventOnMiddleMouseDown, kEventOnMiddleMouseUp,
    kEventOnMiddleMouseDblClick, kEventOnMiddleMouseClick, kEventOnRightMouseDown,  kEventOnRightMouseUp,
    kEventOnRightMouseDblClick,  kEventOnRightMouseClick,  kEventOnMouseOver,       kEventOnMouseOut,
};

// The order in which a component registers its mouse event sources.
inline constexpr std::array<int32_t, kMouseFlagCount> kMouseSourceOrder = {
    kEventOnMouseDown,        kEventOnMouseUp,         kEventOnMouseClick,       kEventOnMouseDblClick,
    kEventOnRightMouseDown,   kEventOnRightMouseUp,    kEventOnRightMouseClick,  kEventOnRightMouseDblClick,
    kEventOnMiddleMouseDown,  kEventOnMiddleMouseUp,   kEventOnMiddleMouseClick, kEventOnMiddleMouseDblClick,
    kEventOnGroupedMouseOver, kEventOnGroupedMouseOut, kEventOnMouseOver,        kEventOnMouseOut,
};

// The flag index of a mouse event id; -1 for any other id.
constexpr int32_t MouseFlagIndexOf(int32_t eventId)
{
    for (int32_t i = 0; i < kMouseFlagCount; ++i)
        if (kMouseFlagEvents[static_cast<size_t>(i)] == eventId)
            return i;
    return -1;
}

// The events of one button: down, up, double-click and click ids.
struct CMouseButtonEvents {
    int32_t down;
    int32_t up;
    int32_t doubleClick;
    int32_t click;
};

inline constexpr std::array<CMouseButtonEvents, 3> kMouseButtons = {{
    {kEventOnMouseDown, kEventOnMouseUp, kEventOnMouseDblClick, kEventOnMouseClick},
    {kEventOnMiddleMouseDown, kEventOnMiddleMouseUp, kEventOnMiddleMouseDblClick, kEventOnMiddleMouseClick},
    {kEventOnRightMouseDown, kEventOnRightMouseUp, kEventOnRightMouseDblClick, kEventOnRightMouseClick},
}};

// The button whose down, up, double-click or click id this is; null for others.
constexpr const CMouseButtonEvents* MouseButtonOf(int32_t eventId)
{
    for (const CMouseButtonEvents& button : kMouseButtons)
        if (eventId == button.down || eventId == button.up || eventId == button.doubleClick || eventId == button.click)
            return &button;
    return nullptr;
}
