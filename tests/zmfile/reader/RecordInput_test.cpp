#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "foundation/StreamDoubles.h"
#include "zmfile/reader/RecordInput.h"

namespace {

// Counts what the reader asks of its source, and hands out at most a fixed
// number of bytes per read.
class CCountingSource : public CInputStream {
public:
    CCountingSource(const std::vector<uint8_t>& bytes, int32_t piece) : m_Bytes(bytes), m_Piece(piece) {}
    int32_t Read(void* buffer, int32_t count) override
    {
        int32_t n = std::min({count, m_Piece, static_cast<int32_t>(m_Bytes.size() - m_Position)});
        std::copy_n(m_Bytes.begin() + m_Position, n, static_cast<uint8_t*>(buffer));
        m_Position += static_cast<size_t>(n);
        return n;
    }
    void Close() override {}
    bool IsOpen() override { return true; }
    CString GetContentType() override { return CString(); }
    CString GetPath() override { return CString(); }
    size_t Position() const { return m_Position; }

private:
    const std::vector<uint8_t>& m_Bytes;
    int32_t m_Piece;
    size_t m_Position = 0;
};

std::vector<uint8_t> Pattern(size_t size)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
    return bytes;
}

TEST(RecordInput, MixedReadsMatchTheBytesWhateverTheSourceDelivers)
{
    const std::vector<uint8_t> bytes = Pattern(600000);
    for (int32_t piece : {1, 7, 4096, 1 << 20}) {
        SCOPED_TRACE(piece);
        CCountingSource source(bytes, piece);
        CRecordInput in(&source);
        in.SetBudget(bytes.size());
        std::mt19937 random(piece);
        size_t at = 0;
        while (at + 100000 < bytes.size()) {
            switch (random() % 5) {
                case 0:
                    ASSERT_EQ(in.Get<uint16_t>(), bytes[at] | bytes[at + 1] << 8);
                    at += 2;
                    break;
                case 1: {
                    uint32_t expected =
                        bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | uint32_t(bytes[at + 3]) << 24;
                    ASSERT_EQ(in.Get<uint32_t>(), expected);
                    at += 4;
                    break;
                }
                case 2: {
                    // Sizes on both sides of the direct-read threshold.
                    size_t n = random() % 3 == 0 ? random() % 70000 : random() % 300;
                    std::vector<uint8_t> got(n);
                    in.GetBytes(got.data(), n);
                    ASSERT_TRUE(std::equal(got.begin(), got.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at)));
                    at += n;
                    break;
                }
                case 3: {
                    size_t n = random() % 5000;
                    in.Skip(n);
                    at += n;
                    break;
                }
                case 4: {
                    std::vector<uint8_t> got(random() % 2000);
                    int32_t n = in.Read(got.data(), static_cast<int32_t>(got.size()));
                    ASSERT_EQ(n, static_cast<int32_t>(got.size()));
                    ASSERT_TRUE(std::equal(got.begin(), got.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at)));
                    at += got.size();
                    break;
                }
            }
            ASSERT_EQ(in.GetConsumed(), at);
            ASSERT_EQ(in.GetBudget(), bytes.size() - at);
        }
    }
}

TEST(RecordInput, NeverAsksTheSourceForMoreThanTheBudget)
{
    const std::vector<uint8_t> bytes = Pattern(1000);
    CCountingSource source(bytes, 1 << 20);
    CRecordInput in(&source);
    in.SetBudget(6);
    in.Get<uint16_t>();
    in.Get<uint32_t>();
    EXPECT_EQ(source.Position(), 6u);
    in.SetBudget(100);
    in.Skip(10);
    in.Get<uint8_t>();
    EXPECT_EQ(source.Position(), 106u);
    // Within the budget, a nested smaller budget reads from what is buffered.
    in.SetBudget(4);
    in.Get<int32_t>();
    EXPECT_EQ(source.Position(), 106u);
    EXPECT_EQ(in.GetConsumed(), 21u);
}

TEST(RecordInput, BudgetAndSourceEndsAreEnforced)
{
    const std::vector<uint8_t> bytes = Pattern(100);
    CCountingSource source(bytes, 3);
    CRecordInput in(&source);
    in.SetBudget(10);
    uint8_t block[64];

    // Past the budget: exact reads fail before reading anything.
    EXPECT_THROW(in.GetBytes(block, 11), CIOException);
    EXPECT_THROW(in.Skip(11), CIOException);
    EXPECT_EQ(in.GetConsumed(), 0u);

    // The plain read is a metered section: at most the budget, and the
    // budget falls by what was asked.
    EXPECT_EQ(in.Read(block, 4), 4);
    EXPECT_EQ(in.GetBudget(), 6u);
    EXPECT_EQ(in.Read(block, 50), 6);
    EXPECT_EQ(in.GetBudget(), 0u);
    EXPECT_FALSE(in.IsOpen());
    EXPECT_EQ(in.Read(block, 5), 0);
    EXPECT_THROW(in.Read(block, -1), CIOException);

    // Past the source's end: exact reads fail, the plain read gives what is there.
    in.SetBudget(1000);
    in.Skip(80);
    EXPECT_THROW(in.GetBytes(block, 30), CIOException);
    in.SetBudget(1000);
    EXPECT_EQ(in.Read(block, 50), 0);

    int64_t wide = 0;
    EXPECT_THROW(in.Read(wide), CIOException);
}

TEST(RecordInput, UnitsGrowOnlyWithWhatArrives)
{
    std::vector<uint8_t> bytes = {'a', 0, 'b', 0, 0x3A, 0x26};
    CCountingSource source(bytes, 1);
    CRecordInput in(&source);
    in.SetBudget(6);
    std::u16string text;
    in.GetUnits(text, 3);
    EXPECT_EQ(text, u"ab\u263A");

    // A count beyond the budget fails at once; one within a budget that the
    // source cannot fill fails when the data ends.
    CCountingSource again(bytes, 1);
    CRecordInput second(&again);
    second.SetBudget(6);
    EXPECT_THROW(second.GetUnits(text, 4), CIOException);
    second.SetBudget(0xFFFFFFFF);
    text.clear();
    EXPECT_THROW(second.GetUnits(text, 0x7FFFFFFF), CIOException);
    EXPECT_LE(text.capacity(), 4096u);
}

}  // namespace
