/*
 * Feeds short byte arrays to the scanner and checks the MPEG audio header it finds, or that it
 * finds none. Each case has a scanner of its own, so an earlier header cannot answer for a later
 * one.
 */
#include "media/stream/AudioHeaderScanner.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(AudioHeaderScanner, ReadsTheBitRateOfTheFirstMpegHeader)
{
    // Bits 4-3 of the second byte hold the version and bits 2-1 the layer: 0xFB ends in 11011, so
    // MPEG-1, layer III. The high half of the third byte picks the rate. In "after other bytes"
    // the first 0xFF starts no header, since 0x12 lacks the top three bits.
    struct {
        const char* name;
        std::vector<uint8_t> bytes;
        double bitRate;  // 0: nothing found
    } cases[] = {
        {"MPEG-1 layer III 128", {0xFF, 0xFB, 0x90, 0x00}, 128 * 1024.0},
        {"MPEG-1 layer II 160", {0xFF, 0xFD, 0x90, 0x00}, 160 * 1024.0},
        {"MPEG-1 layer I 288", {0xFF, 0xFF, 0x90, 0x00}, 288 * 1024.0},
        {"MPEG-2 layer III 80", {0xFF, 0xF3, 0x90, 0x00}, 80 * 1024.0},
        {"MPEG-2.5 layer III 80", {0xFF, 0xE3, 0x90, 0x00}, 80 * 1024.0},
        {"after other bytes", {0x00, 0xFF, 0x12, 0xFF, 0xFB, 0x50, 0x00}, 64 * 1024.0},
        {"reserved version", {0xFF, 0xEB, 0x90, 0x00}, 0},
        {"reserved layer", {0xFF, 0xF9, 0x90, 0x00}, 0},
        {"free bit rate", {0xFF, 0xFB, 0x00, 0x00}, 0},
        {"bad bit rate", {0xFF, 0xFB, 0xF0, 0x00}, 0},
        {"reserved sampling rate", {0xFF, 0xFB, 0x9C, 0x00}, 0},
        {"reserved emphasis", {0xFF, 0xFB, 0x90, 0x02}, 0},
        {"cut after three bytes", {0x00, 0xFF, 0xFB, 0x90}, 0},
        {"nothing", {}, 0},
    };
    for (const auto& c : cases) {
        CAudioHeaderScanner scanner;
        scanner.Scan(c.bytes.data(), static_cast<int32_t>(c.bytes.size()));
        EXPECT_EQ(scanner.IsFound(), c.bitRate > 0) << c.name;
        EXPECT_EQ(scanner.GetBitRate(), c.bitRate) << c.name;
    }
}

TEST(AudioHeaderScanner, LayerThree128NeedsSixteenKilobytesASecond)
{
    const uint8_t header[] = {0xFF, 0xFB, 0x90, 0x64};
    CAudioHeaderScanner scanner;
    scanner.Scan(header, 4);
    EXPECT_EQ(scanner.GetKind(), CAudioHeaderScanner::kKindMpegAudio);
    EXPECT_EQ(scanner.GetLastHeader(), 0xFFFB9064u);
    // A kilobit counts as 1024 bits here: 128 x 1024 / 8 = 16,384, exact in a double.
    EXPECT_EQ(scanner.GetBitRate() * 0.125, 16384.0);
}

}  // namespace
