// A program that makes a player for every file it opens: long after the
// first hundred players have come and gone, a new one still finds its sound
// system and video backend through its instance slot.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "components/asset/Asset.h"
#include "components/media/Video.h"
#include "media/sound/PlayerInstanceTable.h"
#include "media/sound/SoundTestSupport.h"
#include "platform/VideoTestMedia.h"
#include "platform/ffmpeg/FfmpegVideoBackend.h"
#include "playback/player/Player.h"
#include "playback/presentation/Presentation.h"
#include "playback/presentation/PresentationComponentFactory.h"
#include "presentations/SoundPresentation.h"
#include "presentations/TraceDriver.h"
#include "render/RecordingRenderContext.h"
#include "script/asset/TestComponentClasses.h"

namespace {

// Made, started and destroyed, as the desktop program does for a file.
void MakeAndDestroyPlayer()
{
    CPlayerServiceBundle services;
    services.renderContextFactory = [](CRendererInfo& info, const CString& rasterizerPath) {
        return MakeDrawRecordingContext(info, rasterizerPath);
    };
    CPlayer player(services);
    // The id must stay within the slots for each of the 149 players made here, so with fewer slots
    // than players the ids of destroyed ones have to come round again.
    ASSERT_LE(player.GetPlayerId(), kPlayerInstanceSlots);
    ASSERT_TRUE(player.OnCreate(0, nullptr, nullptr));
    player.Destroy();
}

}  // namespace

TEST(ManyPlayers, TheHundredAndFiftiethPlayerPlaysSoundAndOpensAVideo)
{
    // Runs for 1 to 149, one player at a time, which leaves the traced player below as the 150th.
    for (int32_t made = 1; made < 150; ++made) {
        SCOPED_TRACE(made);
        MakeAndDestroyPlayer();
        // A failed ASSERT in the helper returns only from the helper, so the loop has to stop
        // itself.
        if (HasFatalFailure())
            return;
    }

    testclasses::CScopedComponentClasses classes;
    const std::string clip = CVideoTestMedia::Get().Clip();
    std::string trace;
    size_t loud = 0;
    int32_t videoWidth = 0;
    {
        // The sound fixtures live only in this block; what the checks need is copied to the locals
        // above before they go.
        soundtest::CScopedSoundScriptClass sound;
        soundtest::CDiskSoundOutput output;
        tracetest::CTraceOptions options;
        options.frames = 60;
        options.waitAfterFrameMs = 20;
        options.untilTraced = "complete Bell";
        options.videoBackend = CreateFfmpegVideoBackend();
        // Writes to videoWidth by reference. A failed ASSERT leaves only this callback and the
        // trace goes on, with videoWidth still 0.
        options.afterFrames = [&](CPlayer& player) {
            CPresentationManager& presentations = player.GetPresentationManager();
            CPresentation* presentation = presentations.GetPresentation(presentations.GetActivePresentationId());
            ASSERT_NE(presentation, nullptr);
            const CString address = CString::FromAnsi(("file://" + clip).c_str());
            CAsset* made = nullptr;
            ASSERT_GE(CreateViaInterpreterFromPresentation(presentation, kTypeVideo, address.GetText(), &made), 0);
            // Takes ownership at once, so that the early return of the next ASSERT still frees the
            // asset.
            std::unique_ptr<CAsset> video(made);
            auto* asVideo = dynamic_cast<CVideo*>(video.get());
            ASSERT_NE(asVideo, nullptr);
            EXPECT_EQ(asVideo->LoadFrom(CString::FromAnsi(clip.c_str())), 1);
            videoWidth = asVideo->GetVideoWidth();
        };
        const tracetest::CTraceResult result = tracetest::RunTrace(
            soundtest::SoundPresentation(MakeWav(SineFrames(4410, 440.0)), soundtest::kPlayTheBellOnce), options);
        EXPECT_TRUE(result.completed);
        trace = result.text;
        loud = output.LoudFrames();
    }
    EXPECT_NE(trace.find("Output(\"complete Bell\")"), std::string::npos) << trace;
    // The bell has 4410 frames, so just over two thirds of them must be heard; a sine is near zero
    // only briefly at its crossings.
    EXPECT_GT(loud, 3000u);
    EXPECT_EQ(videoWidth, 320);
}
