/*
 * Checks a video buffer against a scripted graph: how a frame size becomes a power-of-two block,
 * how frames are copied into it, what memory a load counts, and how users and client mode decide
 * when the player is unloaded. Load() creates the graph and then loads the clip, which sets the
 * frame size; other tests call SetFrameSize directly and need no graph. Frames are ignored until a
 * size has been set.
 */
#include "media/buffers/VideoBuffer.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "foundation/ThrownCode.h"
#include "media/video/ScriptedVideoGraph.h"
#include "media/video/VideoDirectShow.h"
#include "properties/containers/ClientMode.h"

namespace {

class VideoBufferTest : public testing::Test {
protected:
    // The client mode flag is shared by the whole process, so it is reset on both sides of a test;
    // otherwise a test that sets it would change the ones after it.
    VideoBufferTest() { ResetClientModeFlag(); }
    ~VideoBufferTest() override { ResetClientModeFlag(); }

    // Loads the scripted 320 x 240 clip through the buffer's player.
    void Load()
    {
        // The graph must exist before a load. A failed ASSERT here leaves only Load(), and the
        // calling test runs on.
        ASSERT_TRUE(buffer.GetMedia().CreateGraph());
        ASSERT_TRUE(buffer.GetMedia().LoadAndWait(u"/media/clip.avi"));
    }
    // A frame of width x rows pixels, each byte the row's index.
    static std::vector<uint8_t> Frame(int32_t width, int32_t rows)
    {
        // Four bytes a pixel. The row index is stored in one byte, so rows can be told apart only
        // up to 256 of them; the 240 used here fit.
        std::vector<uint8_t> bytes(static_cast<size_t>(width) * 4 * static_cast<size_t>(rows));
        for (int32_t r = 0; r < rows; ++r)
            std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(r) * width * 4, width * 4, static_cast<uint8_t>(r));
        return bytes;
    }
    uint8_t DisplayByte(int32_t row)
    {
        uint8_t value = 0;
        // Rows are found by the block's pitch, not by the frame's width. A 320-wide frame lies in
        // a 512-wide block with a pitch of 2048 bytes, so row 7 starts at byte 14336.
        buffer.UseRawBuffer([&](const std::vector<uint8_t>& pixels, const ImagePixelFormat& format) {
            value = pixels[static_cast<size_t>(row) * static_cast<size_t>(format.pitch)];
        });
        return value;
    }

    // Order matters: the factory is built from the script and the buffer from the factory.
    std::shared_ptr<CVideoGraphScript> script = std::make_shared<CVideoGraphScript>();
    std::shared_ptr<CScriptedVideoGraphFactory> factory = std::make_shared<CScriptedVideoGraphFactory>(script);
    CVideoBuffer buffer{factory};
};

TEST_F(VideoBufferTest, StartsAsAnEmptyVideoImage)
{
    EXPECT_EQ(buffer.GetKind(), kBufferKindVideo);
    EXPECT_EQ(buffer.GetTextureScaleU(), 1.0f);
    EXPECT_EQ(buffer.GetUserCount(), 0);
    EXPECT_FALSE(buffer.AreFramesReady());
    // Starts at 7 to show that GetData writes a zero count and does not just leave the argument
    // alone.
    int32_t count = 7;
    EXPECT_EQ(buffer.GetData(count), nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(buffer.GetCompressedDataID(), *buffer.GetUniqueID());
}

TEST_F(VideoBufferTest, FrameSizeMakesTheSmallestPowerOfTwoBlock)
{
    struct Case {
        int32_t width, height, blockWidth, blockHeight;
        float scaleU, scaleV;
    };
    // The scale is the part of the block that the frame fills: 320 / 512 = 0.625 and 240 / 256 =
    // 0.9375. Sides that are already powers of two stay as they are, except that 1 becomes 2, the
    // smallest side.
    for (const Case& c : {Case{320, 240, 512, 256, 0.625f, 0.9375f}, Case{1, 1, 2, 2, 0.5f, 0.5f},
                          Case{512, 3, 512, 4, 1.0f, 0.75f}, Case{1 << 20, 2, 1 << 20, 2, 1.0f, 1.0f}}) {
        SCOPED_TRACE(c.width);
        buffer.SetFrameSize(c.width, c.height, kVideoFrameFormatRGB32);
        const ImagePixelFormat format = buffer.GetRawFormat();
        EXPECT_EQ(format.width, c.blockWidth);
        EXPECT_EQ(format.height, c.blockHeight);
        EXPECT_EQ(format.pitch, c.blockWidth * 4);
        EXPECT_EQ(format.formatCode, 3);
        EXPECT_EQ(buffer.GetTextureScaleU(), c.scaleU);
        EXPECT_EQ(buffer.GetTextureScaleV(), c.scaleV);
        EXPECT_EQ(buffer.GetPureWidth(), c.width);
        EXPECT_TRUE(buffer.AreFramesReady());
    }
}

// Sides up to 2^20 pass the side check, but a 2^20 x 2^20 block is 4 TiB.
TEST_F(VideoBufferTest, FrameSizesBeyondTheCapAreRefusedAndChangeNothing)
{
    // A good size is set first, so that each refusal can be seen to leave the block and the video
    // size untouched.
    buffer.SetFrameSize(320, 240, kVideoFrameFormatRGB32);
    // Rounding up can cost far more than the frame itself: 4097 becomes 8192, so 4097 x 4096 asks
    // for 8192 x 4096 x 4 bytes, or 128 MiB.
    for (auto [width, height] :
         {std::pair{1 << 20, 1 << 20}, std::pair{16384, 16384}, std::pair{0, 10}, std::pair{(1 << 20) + 1, 1},
          std::pair{-4, 4}, std::pair{4097, 4096}, std::pair{8000, 8000}}) {
        EXPECT_EQ(ThrownCode([&] { buffer.SetFrameSize(width, height, kVideoFrameFormatRGB32); }), 0x80004005u);
        EXPECT_EQ(buffer.GetRawFormat().width, 512);
        EXPECT_EQ(buffer.GetVideoWidth(), 320);
    }
}

TEST_F(VideoBufferTest, AnOversizedSourceFailsTheLoad)
{
    // The frame is 252,000,000 bytes, but its sides round up to 16384 x 8192, a block of 512 MiB.
    script->mediaType = CVideoMediaType::RGB32(9000, 7000);  // within the frame cap, its texture is not
    script->cueFrames = false;
    ASSERT_TRUE(buffer.GetMedia().CreateGraph());
    EXPECT_FALSE(buffer.GetMedia().LoadAndWait(u"/media/huge.avi"));
    EXPECT_TRUE(buffer.GetMedia().GetBackend().HasFailed());
    EXPECT_FALSE(buffer.AreFramesReady());
}

// The graph's frames count from the renderer's acceptance until the unload,
// the display block until the frame is reset.
TEST_F(VideoBufferTest, ALoadCountsItsGraphAndBlockInTheMediaMemoryUntilLetGo)
{
    auto loads = CMediaLoads::Make();
    // The loads are attached before Load(), so that both the graph and the block are counted.
    buffer.SetMediaLoads(loads);
    Load();
    constexpr int64_t kBlock = 512 * 256 * 4;
    const CMediaMemory& memory = *loads->GetMemory();
    EXPECT_EQ(memory.GetHeld(), CMediaLoads::VideoGraphBytes(320, 240) + kBlock);
    EXPECT_EQ(buffer.GetHeldFrameBytes(), kBlock);
    // Unloading gives back only the graph's share; the 524,288 bytes of the block stay counted
    // until ResetFrame.
    ASSERT_TRUE(buffer.GetMedia().Unload());
    EXPECT_EQ(memory.GetHeld(), kBlock);
    buffer.ResetFrame();
    EXPECT_EQ(memory.GetHeld(), 0);
}

// Room for neither the graph nor the block, then for the graph alone: each
// load fails and holds nothing.
TEST_F(VideoBufferTest, ALoadPastTheMediaMemoryFailsAndHoldsNothing)
{
    // One byte short, the graph itself is refused. With the exact amount the graph fits but leaves
    // no room for the block, so the graph's share must be given back when the load fails.
    for (const int64_t room : {CMediaLoads::VideoGraphBytes(320, 240) - 1, CMediaLoads::VideoGraphBytes(320, 240)}) {
        SCOPED_TRACE(room);
        auto loads = CMediaLoads::Make(room);
        CVideoBuffer tight(factory);
        tight.SetMediaLoads(loads);
        ASSERT_TRUE(tight.GetMedia().CreateGraph());
        EXPECT_FALSE(tight.GetMedia().LoadAndWait(u"/media/clip.avi"));
        EXPECT_TRUE(tight.GetMedia().GetBackend().HasFailed());
        EXPECT_FALSE(tight.AreFramesReady());
        EXPECT_EQ(loads->GetMemory()->GetHeld(), 0);
    }
}

TEST_F(VideoBufferTest, FramesAreCopiedOnlyWhileReadyAndWhenTheyFit)
{
    const std::vector<uint8_t> frame = Frame(320, 240);
    // The flag is cleared before each delivery, so a dirty buffer afterwards can only come from
    // that frame.
    buffer.SetDirty(false);
    buffer.DeliverFrame(320, 240, 320 * 4, frame.data(), 3);  // no frame size yet: ignored
    EXPECT_FALSE(buffer.IsDirty());

    buffer.SetFrameSize(320, 240, kVideoFrameFormatRGB32);
    buffer.SetDirty(false);
    buffer.DeliverFrame(320, 240, 320 * 4, frame.data(), 3);
    EXPECT_TRUE(buffer.IsDirty());
    EXPECT_FALSE(buffer.GetRawFormat().alpha);
    EXPECT_EQ(DisplayByte(7), 7);

    // Flipped, display row 7 takes source row 240 - 1 - 7 = 232, and each row's bytes hold its
    // index.
    buffer.DeliverFrameFlipped(320, 240, 320 * 4, frame.data(), 3);
    EXPECT_EQ(DisplayByte(7), 232);

    buffer.SetDirty(false);
    // 600 pixels do not fit the 512-wide block. The frame is skipped whole, not clipped, so row 7
    // still shows 232.
    const std::vector<uint8_t> large = Frame(600, 240);
    buffer.DeliverFrame(600, 240, 600 * 4, large.data(), 3);
    EXPECT_FALSE(buffer.IsDirty());
    EXPECT_EQ(DisplayByte(7), 232);
}

TEST_F(VideoBufferTest, ReleasingTheLastUserUnloadsAndShowsThePlaceholder)
{
    // A release without a user throws and leaves the count at 0 instead of going negative.
    EXPECT_EQ(ThrownCode([&] { buffer.ReleaseUser(); }), 0x80004005u);
    EXPECT_EQ(buffer.GetUserCount(), 0);

    Load();
    buffer.SetLoadRequested(true);
    EXPECT_EQ(buffer.AddUser(), 1);
    EXPECT_EQ(buffer.AddUser(), 2);
    EXPECT_EQ(buffer.ReleaseUser(), 1);
    EXPECT_EQ(script->GetGraphsAlive(), 1);
    EXPECT_EQ(buffer.ReleaseUser(), 0);
    // The unload goes through the player's queue, so the queue is drained before the live graphs
    // are counted.
    ASSERT_TRUE(buffer.GetMedia().DrainQueue());
    EXPECT_EQ(script->GetGraphsAlive(), 0);
    EXPECT_FALSE(buffer.IsLoadRequested());
    EXPECT_FALSE(buffer.AreFramesReady());
    const ImagePixelFormat format = buffer.GetRawFormat();
    EXPECT_EQ(format.width, 16);
    EXPECT_TRUE(format.alpha);  // the plain placeholder, no gradient
}

TEST_F(VideoBufferTest, InClientModeTheLastUserKeepsThePlayerAndResetShowsTheGradient)
{
    // Set before the load and the release, since it is the mode that makes the last release leave
    // the graph alive.
    SetClientModeFlag(0x40);
    Load();
    buffer.AddUser();
    buffer.ReleaseUser();
    EXPECT_EQ(script->GetGraphsAlive(), 1);
    buffer.ResetFrame();
    EXPECT_FALSE(buffer.GetRawFormat().alpha);  // the opaque gradient
}

TEST_F(VideoBufferTest, OneUpdatePerArming)
{
    Load();
    // The first call counts, as the buffer starts out armed. The second also returns true but does
    // no new update until ArmUpdate is called.
    EXPECT_TRUE(buffer.UpdateOnce());
    EXPECT_TRUE(buffer.UpdateOnce());
    EXPECT_EQ(buffer.GetUpdateCount(), 1);
    buffer.ArmUpdate();
    buffer.UpdateOnce();
    EXPECT_EQ(buffer.GetUpdateCount(), 2);
}

TEST_F(VideoBufferTest, WithoutABackendALoadFails)
{
    CVideoBuffer bare;
    EXPECT_FALSE(bare.HasVideoBackend());
    bare.GetMedia().CreateGraph();
    EXPECT_FALSE(bare.GetMedia().LoadAndWait(u"/media/clip.avi"));
    // A backend can be given later, even after a failed load, but the graph must then be created
    // again before loading.
    bare.SetVideoBackend(factory);
    bare.GetMedia().CreateGraph();
    EXPECT_TRUE(bare.GetMedia().LoadAndWait(u"/media/clip.avi"));
}

}  // namespace
