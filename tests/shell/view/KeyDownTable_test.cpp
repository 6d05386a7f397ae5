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
