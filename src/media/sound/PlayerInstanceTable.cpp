/*
 * Keeps player records in a fixed array of atomic pointers and looks up services through them. The
 * table owns what CreatePlayerInstanceRecord and ClaimPlayerInstanceSlot allocate, and
 * DestroyPlayerInstanceRecord frees it. Stores release and loads acquire, so a reader that sees a
 * record also sees it constructed. Lookups use a plain pointer, so a record must outlive the calls
 * made for its player.
 */
#include "media/sound/PlayerInstanceTable.h"

#include <array>

#include "media/video/VideoGraph.h"

namespace {

std::array<std::atomic<CPlayerInstanceRecord*>, kPlayerInstanceSlots> g_Slots{};

bool IsSlot(int64_t index)
{
    return index >= 0 && index < kPlayerInstanceSlots;
}

// The slot of a player id, -1 when it has none (wide, so no id overflows).
int32_t SlotOf(int32_t playerId)
{
    const int64_t index = int64_t{playerId} - 1;
    return IsSlot(index) ? static_cast<int32_t>(index) : -1;
}

}  // namespace

int32_t SetPlayerInstanceSlot(int32_t index, CPlayerInstanceRecord* record)
{
    // A record already in the slot is replaced but not freed, unlike in
    // CreatePlayerInstanceRecord.
    if (IsSlot(index))
        g_Slots[static_cast<size_t>(index)].store(record, std::memory_order_release);
    return index;
}

CPlayerInstanceRecord* GetPlayerInstanceSlot(int32_t index)
{
    return IsSlot(index) ? g_Slots[static_cast<size_t>(index)].load(std::memory_order_acquire) : nullptr;
}

CPlayerInstanceRecord* CreatePlayerInstanceRecord(int32_t playerId)
{
    const int32_t slot = SlotOf(playerId);
    if (slot < 0)
        return nullptr;
    auto* record = new CPlayerInstanceRecord;
    // The exchange hands the old record to exactly one caller, so two threads cannot both delete
    // it.
    delete g_Slots[static_cast<size_t>(slot)].exchange(record, std::memory_order_acq_rel);
    return record;
}

int32_t ClaimPlayerInstanceSlot()
{
    auto record = std::make_unique<CPlayerInstanceRecord>();
    for (size_t slot = 0; slot < g_Slots.size(); ++slot) {
        // Reset for each slot, because a failed compare_exchange_strong writes the slot's occupant
        // into it.
        CPlayerInstanceRecord* empty = nullptr;
        if (g_Slots[slot].compare_exchange_strong(empty, record.get(), std::memory_order_acq_rel)) {
            // The table owns the record from here. When every slot is taken, the unique_ptr still
            // holds it and frees it on return.
            static_cast<void>(record.release());
            return static_cast<int32_t>(slot) + 1;
        }
    }
    return 0;
}

void DestroyPlayerInstanceRecord(int32_t playerId)
{
    const int32_t slot = SlotOf(playerId);
    if (slot >= 0)
        delete g_Slots[static_cast<size_t>(slot)].exchange(nullptr, std::memory_order_acq_rel);
}

CSoundSystem* FindPlayerSoundSystem(int32_t playerId)
{
    // An id without a slot becomes -1, which GetPlayerInstanceSlot answers with null.
    CPlayerInstanceRecord* record = GetPlayerInstanceSlot(SlotOf(playerId));
    return record ? record->soundSystem.load(std::memory_order_acquire) : nullptr;
}

void SetPlayerVideoBackend(int32_t playerId, std::shared_ptr<IVideoGraphFactory> backend)
{
    if (CPlayerInstanceRecord* record = GetPlayerInstanceSlot(SlotOf(playerId))) {
        std::lock_guard<std::mutex> lock(record->videoBackendLock);
        record->videoBackend = std::move(backend);
    }
}

std::shared_ptr<IVideoGraphFactory> FindPlayerVideoBackend(int32_t playerId)
{
    CPlayerInstanceRecord* record = GetPlayerInstanceSlot(SlotOf(playerId));
    if (!record)
        return nullptr;
    std::lock_guard<std::mutex> lock(record->videoBackendLock);
    // The copy is made under the lock, so the caller's share keeps the backend alive even if it is
    // replaced right after.
    return record->videoBackend;
}
