// The process-wide table of per-player records, indexed by player id - 1.
// Components that belong to no player object find their player's services
// through it: the sound and music components their player's sound system,
// the videos their player's video backend.
//
// Slots and the record's words are atomic: players are made and destroyed on
// their windows' threads while components of other players read the table.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

class CSoundSystem;
class IVideoGraphFactory;

struct CPlayerInstanceRecord {
    // The player's sound system; null before the player made it and after it went.
    std::atomic<CSoundSystem*> soundSystem{nullptr};
    // The player's video backend, shared with the videos that made graphs
    // through it (so it outlives them); under the lock.
    std::mutex videoBackendLock;
    std::shared_ptr<IVideoGraphFactory> videoBackend;
};

constexpr int32_t kPlayerInstanceSlots = 100;

// Stores the record for 0 <= index <= 99 and ignores other indexes; returns the index.
int32_t SetPlayerInstanceSlot(int32_t index, CPlayerInstanceRecord* record);
// The record of the slot; null outside 0..99.
CPlayerInstanceRecord* GetPlayerInstanceSlot(int32_t index);
// A new empty record in slot id - 1 (freeing one left there). A player id
// without a slot gets none: null, and nothing is allocated.
CPlayerInstanceRecord* CreatePlayerInstanceRecord(int32_t playerId);
// Takes the lowest empty slot for a new player with a new empty record, and
// answers the player id that names it (slot + 1); 0 when every slot is
// taken. Safe from any thread: two players never get the same slot.
int32_t ClaimPlayerInstanceSlot();
// Empties slot id - 1 and frees its record; the slot is free for the next
// player that claims one.
void DestroyPlayerInstanceRecord(int32_t playerId);
// The sound system recorded for the player id; null when there is none.
CSoundSystem* FindPlayerSoundSystem(int32_t playerId);
// Records the player's video backend (null: none); nothing without a record.
void SetPlayerVideoBackend(int32_t playerId, std::shared_ptr<IVideoGraphFactory> backend);
// The video backend recorded for the player id; null when there is none.
std::shared_ptr<IVideoGraphFactory> FindPlayerVideoBackend(int32_t playerId);
