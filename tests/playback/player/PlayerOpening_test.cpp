#include <gtest/gtest.h>

#include "playback/LoadDoubles.h"
#include "playback/player/Player.h"
#include "playback/player/PlayerDoubles.h"
#include "playback/presentation/Presentation.h"

namespace {

struct CCreatedPlayer {
    CCallLog log;
    CRecordingHost host{log};
    CPlayer player{RecordingServices(log, host)};
    CPresentationManager& Manager() { return player.GetPresentationManager(); }
};

}  // namespace

TEST(PlayerOpening, TheBuiltInStreamIsLoadedAndActiveOnceCreated)
{
    CCreatedPlayer f;
    loadtest::CMemoryInput builtIn(loadtest::WriteFile(*playtest::SizedPresentation()));
    ASSERT_TRUE(f.player.OnCreate(0, nullptr, builtIn.Get()));
    const int32_t active = f.Manager().GetActivePresentationId();
    ASSERT_NE(active, 0);
    EXPECT_TRUE(f.Manager().GetPresentation(active)->IsReady());
    f.player.Destroy();
}

TEST(PlayerOpening, ASynchronousStreamOpensActiveAndAnUnopenableAddressGivesZero)
{
    CCreatedPlayer f;
    ASSERT_TRUE(f.player.OnCreate(0, nullptr, nullptr));
    loadtest::CMemoryInput input(loadtest::WriteFile(*playtest::SizedPresentation()));
    const int32_t id = f.player.OpenStream(input.Get(), CString(u"file:///shown.zm"), 1);
    ASSERT_NE(id, 0);
    EXPECT_EQ(f.Manager().GetActivePresentationId(), id);
    EXPECT_EQ(f.Manager().GetPresentation(id)->GetFrameRect().right, 800);

    EXPECT_EQ(f.player.OpenURL(CString(u"file:///no/such/folder/missing.zm"), 1), 0);
    EXPECT_EQ(f.player.OpenURL(CString(u"file:///no/such/folder/missing.zm"), 0), 0);
    EXPECT_NE(f.player.GetPlayState(), CPlayer::kFailed);
    EXPECT_EQ(f.Manager().GetActivePresentationId(), id);

    // A stream that is no presentation fails the open and leaves no
    // presentation behind; the one shown stays.
    const int32_t before = f.Manager().GetPresentationCount();
    for (const std::vector<uint8_t>& bytes : {std::vector<uint8_t>(), std::vector<uint8_t>(64, 0x5a)}) {
        loadtest::CMemoryInput junk(bytes);
        EXPECT_EQ(f.player.OpenStream(junk.Get(), CString(u"file:///junk.zm"), 1), 0);
    }
    EXPECT_EQ(f.Manager().GetPresentationCount(), before);
    EXPECT_EQ(f.Manager().GetActivePresentationId(), id);
    f.player.Destroy();
}
