/*
 * Tests the video renderer filter against a recording frame sink, with no real graph behind it. A
 * test first gives the filter a media type, which fixes the frame's size and row length, then
 * hands it samples directly. Whether a sample's bytes go on to the sink depends on the filter
 * being active and on the sample being long enough, while the new-frame event is signalled either
 * way. The refusals are covered too: a missing sink, unsuitable media types and a sample that
 * cannot give its bytes.
 */
#include "media/video/DirectShowFilter.h"

#include <gtest/gtest.h>

#include <vector>

#include "foundation/ThrownCode.h"
#include "media/video/VideoGraph.h"
#include "media/video/VideoTestSupport.h"

namespace {

// A sample of the given size with every byte 7, so a delivered frame can be checked by content.
// GetPointer sets the pointer even when its result is a failure, so the filter has to go by the
// result.
class CTestSample : public IVideoMediaSample {
public:
    CTestSample(int32_t size, int32_t result = kVideoOk) : m_Bytes(static_cast<size_t>(size), 7), m_Result(result) {}
    int32_t GetPointer(const uint8_t** bytes) override
    {
        *bytes = m_Bytes.data();
        return m_Result;
    }
    int32_t GetSize() const override { return static_cast<int32_t>(m_Bytes.size()); }

private:
    std::vector<uint8_t> m_Bytes;
    int32_t m_Result;
};

class DirectShowFilterTest : public testing::Test {
protected:
    DirectShowFilterTest() { filter.SetSubtype(MediaSubtypeRGB32()); }

    // Declared before the filter, which is given its address: the sink is built first and
    // destroyed last.
    CRecordingFrameSink sink;
    DirectShowFilter filter{&sink};
};

TEST_F(DirectShowFilterTest, NeedsAFrameSink)
{
    EXPECT_EQ(ThrownFailure([] { DirectShowFilter none(nullptr); }),
              "0x80004005: a video renderer without a frame sink");
}

TEST_F(DirectShowFilterTest, AcceptsOnlyVideoOfTheChosenSubtypeWithinTheImageCap)
{
    struct Case {
        const char* what;
        CVideoMediaType type;
        int32_t result;
    };
    // Each refused type starts from the accepted 320 by 240 RGB32 shape and departs from it in one
    // respect, so a refusal can be put down to that.
    CVideoMediaType rgb24 = CVideoMediaType::RGB32(320, 240);
    rgb24.subtype = MediaSubtypeRGB24();
    rgb24.bitCount = 24;
    CVideoMediaType notVideo = CVideoMediaType::RGB32(320, 240);
    notVideo.majorType = MediaSubtypeRGB32();
    CVideoMediaType otherFormat = CVideoMediaType::RGB32(320, 240);
    otherFormat.formatType = CGUID();
    const Case cases[] = {
        {"RGB32", CVideoMediaType::RGB32(320, 240), kVideoOk},
        {"top-down RGB32", CVideoMediaType::RGB32(320, -240), kVideoOk},
        {"RGB24", rgb24, kVideoFail},
        {"not video", notVideo, kVideoFail},
        {"no video information header", otherFormat, kVideoFail},
        {"frame past the image cap", CVideoMediaType::RGB32(8193, 8193), kVideoFail},
        {"empty frame", CVideoMediaType::RGB32(0, 240), kVideoFail},
        {"most negative height", CVideoMediaType::RGB32(2, INT32_MIN), kVideoFail},
    };
    // CheckMediaType does more than answer: accepting a type leaves the filter connected. A fresh
    // filter for each case keeps an earlier acceptance from showing in a later refusal.
    for (const Case& c : cases) {
        DirectShowFilter fresh(&sink);
        fresh.SetSubtype(MediaSubtypeRGB32());
        EXPECT_EQ(fresh.CheckMediaType(c.type), c.result) << c.what;
        EXPECT_EQ(fresh.IsConnected(), c.result == kVideoOk) << c.what;
    }
}

TEST_F(DirectShowFilterTest, MediaTypeGivesThePositiveRectangleAndBytesPerRow)
{
    EXPECT_TRUE(filter.GetVideoRect().IsEmpty());
    EXPECT_EQ(filter.SetMediaType(CVideoMediaType::RGB32(320, -240)), kVideoOk);
    EXPECT_EQ(filter.GetVideoRect(), (CVideoRect{0, 0, 320, 240}));
    // 320 pixels of 32 bits take 320 * 4 = 1280 bytes.
    EXPECT_EQ(filter.GetBytesPerRow(), 1280);
    EXPECT_EQ(filter.GetBitsPerPixel(), 32);
    EXPECT_TRUE(filter.IsConnected());

    // A shape over the cap changes nothing.
    EXPECT_EQ(filter.SetMediaType(CVideoMediaType::RGB32(70000, 70000)), kVideoFail);
    EXPECT_EQ(filter.GetVideoRect(), (CVideoRect{0, 0, 320, 240}));
}

TEST_F(DirectShowFilterTest, SamplesReachTheSinkOnlyWhileActiveAndEachSignalsTheNewFrameEvent)
{
    filter.SetMediaType(CVideoMediaType::RGB32(4, 2));
    CTestSample sample(4 * 4 * 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(filter.DoRenderSample(sample), kVideoOk);
        EXPECT_TRUE(filter.WaitForNewFrame(0));
    }
    EXPECT_EQ(sink.GetFrames(), 0);
    // Each successful wait uses up its signal: two samples, two waits, nothing left for a third.
    EXPECT_FALSE(filter.WaitForNewFrame(0));

    filter.SetActive(true);
    EXPECT_EQ(filter.DoRenderSample(sample), kVideoOk);
    EXPECT_TRUE(filter.WaitForNewFrame(0));
    ASSERT_EQ(sink.GetFrames(), 1);
    const CRecordingFrameSink::CFrame frame = sink.GetLastFrame();
    EXPECT_EQ(frame.width, 4);
    EXPECT_EQ(frame.rows, 2);
    EXPECT_EQ(frame.pitch, 16);
    EXPECT_EQ(frame.formatCode, kVideoFrameFormatRGB32);
    // The whole sample arrives: 2 rows of 16 bytes, 32 in all.
    EXPECT_EQ(frame.bytes, std::vector<uint8_t>(32, 7));

    // Too short for the frame: signalled, not delivered.
    CTestSample shortSample(31);
    filter.DoRenderSample(shortSample);
    EXPECT_TRUE(filter.WaitForNewFrame(0));
    EXPECT_EQ(sink.GetFrames(), 1);

    filter.SetActive(false);
    filter.DoRenderSample(sample);
    EXPECT_EQ(sink.GetFrames(), 1);
}

TEST_F(DirectShowFilterTest, ASampleWithoutItsBytesRaisesWithTheResultAsCause)
{
    filter.SetMediaType(CVideoMediaType::RGB32(4, 2));
    filter.SetActive(true);
    // The size is right for a 4 by 2 frame, so the failing result alone causes the raise.
    CTestSample broken(32, kVideoNotImplemented);
    try {
        filter.DoRenderSample(broken);
        FAIL() << "no raise";
    } catch (const CZVExceptionClass& e) {
        EXPECT_EQ(FailureText(e), "0x80004005: a video sample without its bytes");
        EXPECT_EQ(e.GetCause(), kVideoNotImplemented);
    }
    EXPECT_EQ(sink.GetFrames(), 0);
}

}  // namespace
