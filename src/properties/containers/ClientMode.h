// The process-wide client-mode flag: set while a player runs as the client of
// an authoring host, which then owns the state of the virtual assets, so the
// player neither restores nor links slide states itself. Only bit 0x40 of the
// player's client mode reaches the flag.
#pragma once

#include <cstdint>

constexpr int32_t kClientModeFlagBit = 0x40;

// Keeps whether bit 0x40 of the mode is set; no other bit counts.
void SetClientModeFlag(int32_t clientMode);
bool IsClientModeSet();
// Back to the start-up state (clear); for tests.
void ResetClientModeFlag();
