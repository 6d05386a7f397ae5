#include "shell/frame/LaunchGate.h"

#include <gtest/gtest.h>

namespace {

// One launch in flight at a time, one a second at most, and a launcher that
// never ends holds the next one back ten seconds at most.
TEST(LaunchGate, OneInFlightAndNoFasterThanAPersonClicks)
{
    CManualTimeSource time;
    CLaunchGate gate(time);
    const uint64_t first = gate.TryBegin();
    EXPECT_NE(first, 0u);
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(gate.TryBegin(), 0u);

    time.AdvanceMilliseconds(1000);
    EXPECT_EQ(gate.TryBegin(), 0u);  // still in flight
    gate.Land(first);
    // How many were held back since the last launch, for the log's one line.
    uint32_t dropped = 0;
    const uint64_t second = gate.TryBegin(&dropped);
    EXPECT_NE(second, 0u);
    EXPECT_EQ(dropped, 201u);
    EXPECT_EQ(gate.TryBegin(&dropped), 0u);
    EXPECT_EQ(dropped, 1u);
    gate.Land(second);
    time.AdvanceMilliseconds(999);
    EXPECT_EQ(gate.TryBegin(), 0u);  // landed, but within the second
    time.AdvanceMilliseconds(1);
    const uint64_t third = gate.TryBegin();
    EXPECT_NE(third, 0u);

    gate.Land(first);  // an old flight's end does not land the current one
    time.AdvanceMilliseconds(9999);
    EXPECT_EQ(gate.TryBegin(), 0u);
    time.AdvanceMilliseconds(1);
    EXPECT_NE(gate.TryBegin(), 0u);
}

}  // namespace
