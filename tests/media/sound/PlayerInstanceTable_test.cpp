#include "media/sound/PlayerInstanceTable.h"

#include <gtest/gtest.h>

#include <cstdint>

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

}  // namespace
