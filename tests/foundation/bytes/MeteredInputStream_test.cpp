/*
 * Tests an input stream that hands through another stream's bytes against a budget set with
 * SetRemaining. Reads lower the budget; with truncation on they stop at it, and with it off they
 * may run past. SkipRest uses up what is left, so the underlying stream ends exactly where the
 * section does. The source's own position is checked beside the budget, because both must agree
 * for the next section to start in the right place.
 */
#include "foundation/bytes/MeteredInputStream.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "foundation/StreamDoubles.h"
#include "foundation/ThrownCode.h"
#include "foundation/bytes/DataStream.h"

namespace {

// Byte i holds i modulo 256, so a value that was read also tells which offset it came from.
std::vector<uint8_t> Counting(size_t n)
{
    std::vector<uint8_t> bytes(n);
    std::iota(bytes.begin(), bytes.end(), uint8_t{0});
    return bytes;
}

TEST(MeteredInputStream, TruncatedReadsStopAtTheBudget)
{
    CBytesSource source(Counting(20));
    CMeteredInputStream metered(&source.stream);
    EXPECT_EQ(metered.GetRemaining(), 0u);
    EXPECT_TRUE(metered.GetTruncate());
    metered.SetRemaining(10);
    EXPECT_TRUE(metered.IsOpen());

    uint8_t buffer[16];
    EXPECT_EQ(metered.Read(buffer, 4), 4);
    EXPECT_EQ(metered.GetRemaining(), 6u);
    // Six of the ten bytes remain, so a request for eight returns six. They are bytes 4 to 9,
    // which puts 9 in the last slot.
    EXPECT_EQ(metered.Read(buffer, 8), 6);
    EXPECT_EQ(buffer[5], 9);
    EXPECT_EQ(metered.GetRemaining(), 0u);
    // A spent budget makes the metered stream report itself closed, although the source still has
    // ten bytes.
    EXPECT_FALSE(metered.IsOpen());
    EXPECT_EQ(metered.Read(buffer, 8), 0);
    EXPECT_EQ(source.stream.Tell(), 10);
    EXPECT_THROW(metered.Read(buffer, -1), CIOException);
}

TEST(MeteredInputStream, UntruncatedReadsMayPassTheBudget)
{
    CBytesSource source(Counting(20));
    CMeteredInputStream metered(&source.stream);
    metered.SetTruncate(false);
    metered.SetRemaining(6);
    uint8_t buffer[8];
    EXPECT_EQ(metered.Read(buffer, 8), 8);
    // The remaining count stops at 0. A plain unsigned 6 - 8 would wrap to a huge budget.
    EXPECT_EQ(metered.GetRemaining(), 0u);
}

TEST(MeteredInputStream, SkipRestConsumesExactlyTheBudget)
{
    struct Case {
        uint32_t budget;
        bool trickle;  // the source delivers one byte per read
    };
    // The cases cover an empty budget, a small one, a large one, and a source whose short reads
    // force the skip to keep going until 3000 bytes are gone.
    for (const Case& c : {Case{0, false}, Case{5, false}, Case{200000, false}, Case{3000, true}}) {
        CBytesSource source(Counting(300000));
        CTrickleInputStream trickle(&source.stream);
        // The cast gives both branches of the conditional one common pointer type.
        CMeteredInputStream metered(c.trickle ? static_cast<CInputStream*>(&trickle) : &source.stream);
        metered.SetRemaining(c.budget);
        metered.SkipRest();
        EXPECT_EQ(metered.GetRemaining(), 0u);
        EXPECT_EQ(source.stream.Tell(), static_cast<int32_t>(c.budget)) << c.budget;
    }
}

TEST(MeteredInputStream, SkipRestPastTheEndOfTheDataFails)
{
    CBytesSource source(Counting(10));
    CMeteredInputStream metered(&source.stream);
    metered.SetRemaining(3000000000u);  // a budget from a hostile file
    // The budget is above the int32_t maximum of 2147483647 and the source holds 10 bytes. The
    // skip must raise once the data runs out, not loop on empty reads.
    EXPECT_EQ(ThrownCode([&] { metered.SkipRest(); }), kErrorGeneric);
    EXPECT_EQ(source.stream.Tell(), 10);
}

TEST(MeteredInputStream, TypedReadPastTheBudgetRaisesAndTheStreamsStayUsable)
{
    CBytesSource source(Counting(12));
    CMeteredInputStream section(&source.stream);
    CDataInputStream in(&section);
    section.SetRemaining(6);
    uint32_t value = 0;
    in.Read(value);
    EXPECT_EQ(value, 0x03020100u);
    // Two bytes of the budget are left and the value needs four. The attempt still consumes those
    // two, as the checks below show.
    EXPECT_THROW(in.Read(value), CIOException);

    // The reader's error path: the section is spent, the outer stream stands
    // at its end, and the next section reads normally.
    EXPECT_EQ(section.GetRemaining(), 0u);
    EXPECT_FALSE(section.IsOpen());
    EXPECT_NO_THROW(section.SkipRest());
    EXPECT_EQ(source.stream.Tell(), 6);
    section.SetRemaining(4);
    // The same reader goes on after the new budget. Bytes 6 to 9, lowest first, give 0x09080706.
    in.Read(value);
    EXPECT_EQ(value, 0x09080706u);
}

}  // namespace
