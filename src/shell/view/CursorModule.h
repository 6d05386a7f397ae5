// The process's table of pointer shapes, loaded once, and the current one:
// the player asks for a cursor by index and the frame shows it over its view.
#pragma once

#include <cstdint>
#include <span>

#include "shell/app/WindowBackend.h"

// One entry of the table: a desktop cursor (system set) by its id, or one of
// the program's own; id -1 stores no cursor (the pointer is hidden).
struct CCursorEntry {
    int32_t id = -1;
    bool system = false;
};

class CCursorModule {
public:
    static constexpr int32_t kCursorCount = 15;

    // The frame's fifteen cursors, index by index.
    static std::span<const CCursorEntry> GetFrameCursors();
    // The shape an entry shows (an unknown id shows the arrow).
    static ECursorShape ShapeOf(const CCursorEntry& entry);

    // Only the first call of the process does anything; at most fifteen entries are taken.
    static void LoadCursors(std::span<const CCursorEntry> entries);
    static bool AreLoaded();
    // For 0 <= index < 15 the index becomes current and the view shows its
    // shape; other indices change nothing. Answers the index current before.
    // Raises 0x80004005 before LoadCursors.
    static int32_t SetCursorIndex(IWindowBackend& backend, ViewWindowId view, int32_t index);
    static int32_t GetCursorIndex();

    // The pointer in the view's client pixels, (-1, -1) when unknown.
    static void GetCursorPosition(IWindowBackend& backend, ViewWindowId view, int32_t& x, int32_t& y);
    static void SetCursorPosition(IWindowBackend& backend, ViewWindowId view, int32_t x, int32_t y);

    // Forgets the table (tests).
    static void ResetForTest();
};
