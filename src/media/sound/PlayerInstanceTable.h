// The process-wide table of per-player records, indexed by player id - 1.
// Components that belong to no player object find their player's services
// through it: the sound and music components their player's sound system.
//
// Slots and the record's words are atomic: players are made and destroyed on
// their windows' threads while components of other players read the table.
#pragma once

#include <atomic>
#include <cstdint>

class CSoundSystem;

struct CPlayerInstanceRecord {
    // The player's sound system; null before the player made it and after it went.
    std::atomic<CSoundSystem*> soundSystem{nullptr};
};

constexpr int32_t kPlayerInstanceSlots = 100;

// Stores the record for 0 <= index <= 99 and ignores other indexes; returns the index.
int32_t SetPlayerInstanceSlot(int32_t index, CPlayerInstanceRecord* record);
// The record of the slot; null outside 0..99.
CPlayerInstanceRecord* GetPlayerInstanceSlot(int32_t index);
// A new empty record in slot id - 1 (freeing one left there). A player id
// without a slot gets none: null, and nothing is allocated.
CPlayerInstanceRecord* CreatePlayerInstanceRecord(int32_t playerId);
// Empties slot id - 1 and frees its record.
void DestroyPlayerInstanceRecord(int32_t playerId);
// The sound system recorded for the player id; null when there is none.
CSoundSystem* FindPlayerSoundSystem(int32_t playerId);
