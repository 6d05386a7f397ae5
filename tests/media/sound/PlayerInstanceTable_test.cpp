#include "media/sound/PlayerInstanceTable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <thread>
#include <vector>

namespace {

// Ids far above any player a test makes, so the slots used here are free.
constexpr int32_t kId = 97;

TEST(PlayerInstanceTable, SlotsOutsideTheTableReadNullAndIgnoreWrites)
{
    CPlayerInstanceRecord record;
    for (int32_t index : {-1, 100, INT32_MIN, INT32_MAX}) {
        EXPECT_EQ(SetPlayerInstanceSlot(index, &record), index);
        EXPECT_EQ(GetPlayerInstanceSlot(index), nullptr) << index;
    }
    for (int32_t playerId : {0, 101, INT32_MIN}) {
        EXPECT_EQ(CreatePlayerInstanceRecord(playerId), nullptr) << playerId;
        EXPECT_EQ(FindPlayerSoundSystem(playerId), nullptr);
        DestroyPlayerInstanceRecord(playerId);
    }
}

TEST(PlayerInstanceTable, ARecordLivesInSlotIdMinusOneUntilDestroyed)
{
    CPlayerInstanceRecord* record = CreatePlayerInstanceRecord(kId);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(GetPlayerInstanceSlot(kId - 1), record);
    EXPECT_EQ(FindPlayerSoundSystem(kId), nullptr);

    auto* soundSystem = reinterpret_cast<CSoundSystem*>(uintptr_t{0x1000});  // only compared
    record->soundSystem = soundSystem;
    EXPECT_EQ(FindPlayerSoundSystem(kId), soundSystem);

    // A second record for the id replaces (and frees) the first.
    CPlayerInstanceRecord* second = CreatePlayerInstanceRecord(kId);
    EXPECT_EQ(GetPlayerInstanceSlot(kId - 1), second);
    EXPECT_EQ(FindPlayerSoundSystem(kId), nullptr);

    DestroyPlayerInstanceRecord(kId);
    EXPECT_EQ(GetPlayerInstanceSlot(kId - 1), nullptr);
    DestroyPlayerInstanceRecord(kId);  // nothing left to free
}

// Players are made on their windows' threads: claims at the same time never
// share a slot, and a freed slot is claimed again, lowest first.
TEST(PlayerInstanceTable, ClaimsTakeDistinctFreeSlotsFromAnyThread)
{
    constexpr int32_t kThreads = 4;
    constexpr int32_t kEach = 20;
    std::vector<std::vector<int32_t>> claimed(kThreads);
    std::vector<std::thread> threads;
    for (int32_t t = 0; t < kThreads; ++t)
        threads.emplace_back([&claimed, t] {
            for (int32_t i = 0; i < kEach; ++i)
                claimed[static_cast<size_t>(t)].push_back(ClaimPlayerInstanceSlot());
        });
    for (std::thread& thread : threads)
        thread.join();
    std::set<int32_t> ids;
    for (const auto& list : claimed)
        ids.insert(list.begin(), list.end());
    EXPECT_EQ(ids.size(), size_t{kThreads * kEach});
    EXPECT_EQ(*ids.begin(), 1);
    EXPECT_EQ(*ids.rbegin(), kThreads * kEach);
    for (int32_t id : ids)
        EXPECT_NE(GetPlayerInstanceSlot(id - 1), nullptr) << id;

    DestroyPlayerInstanceRecord(5);
    DestroyPlayerInstanceRecord(3);
    EXPECT_EQ(ClaimPlayerInstanceSlot(), 3);
    EXPECT_EQ(ClaimPlayerInstanceSlot(), 5);
    // The rest of the table, then none.
    for (int32_t id = kThreads * kEach + 1; id <= kPlayerInstanceSlots; ++id)
        EXPECT_EQ(ClaimPlayerInstanceSlot(), id);
    EXPECT_EQ(ClaimPlayerInstanceSlot(), 0);
    for (int32_t id = 1; id <= kPlayerInstanceSlots; ++id)
        DestroyPlayerInstanceRecord(id);
}

}  // namespace
