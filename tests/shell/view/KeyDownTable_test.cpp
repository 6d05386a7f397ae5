#include "shell/view/KeyDownTable.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

TEST(KeyDownTable, KeysByVirtualKeyAndByScriptKeyCode)
{
    CKeyDownTable table;
    table.SetDown(0x41, true);
    table.SetDown(0xA1, true);  // right shift
    table.SetDown(300, true);   // no such key: ignored
    table.SetDown(-1, true);
    EXPECT_TRUE(table.IsDown(0x41));
    EXPECT_TRUE(table.IsKeyCodeDown(65));
    EXPECT_TRUE(table.IsKeyCodeDown(158));
    EXPECT_FALSE(table.IsKeyCodeDown(157));
    EXPECT_FALSE(table.IsDown(300));
    EXPECT_FALSE(table.IsDown(-1));
    // Key codes without a virtual key are never down.
    EXPECT_FALSE(table.IsKeyCodeDown(0));
    table.SetDown(0x41, false);
    EXPECT_FALSE(table.IsKeyCodeDown(65));
    table.Clear();
    EXPECT_FALSE(table.IsDown(0xA1));
}

// Each side's key is its own; the plain key is down while either side is,
// the way the desktop keeps them when both Shift keys are held.
TEST(KeyDownTable, LeftAndRightKeysAreTheirOwnAndThePlainKeyFollowsEither)
{
    struct Step {
        int32_t virtualKey;
        bool down;
        bool left, right, plain;
    };
    for (int32_t left : {0xA0, 0xA2, 0xA4}) {
        const int32_t right = left + 1;
        const int32_t plain = 0x10 + (left - 0xA0) / 2;
        const Step steps[] = {
            {left, true, true, false, true},
            {right, true, true, true, true},
            {left, false, false, true, true},
            {right, false, false, false, false},
        };
        CKeyDownTable table;
        for (const Step& step : steps) {
            table.SetDown(step.virtualKey, step.down);
            EXPECT_EQ(table.IsDown(left), step.left) << std::hex << step.virtualKey;
            EXPECT_EQ(table.IsDown(right), step.right) << std::hex << step.virtualKey;
            EXPECT_EQ(table.IsDown(plain), step.plain) << std::hex << step.virtualKey;
        }
    }
    // "lshift" and "shift" by the scripts' key codes, "rshift" not.
    CKeyDownTable table;
    table.SetDown(0xA0, true);
    EXPECT_TRUE(table.IsKeyCodeDown(157));
    EXPECT_FALSE(table.IsKeyCodeDown(158));
    EXPECT_TRUE(table.IsKeyCodeDown(95));
}

// One thread writes as the view does while another reads as the player's
// control thread does; the reader sees the writer's last word.
TEST(KeyDownTable, WrittenOnOneThreadAndReadOnAnother)
{
    CKeyDownTable table;
    std::atomic<bool> done{false};
    std::thread reader([&] {
        while (!done.load())
            static_cast<void>(table.IsKeyCodeDown(65));
    });
    for (int i = 0; i < 1000; ++i)
        table.SetDown(0x41, i % 2 == 0);
    table.SetDown(0x41, true);
    done = true;
    reader.join();
    EXPECT_TRUE(table.IsKeyCodeDown(65));
}
