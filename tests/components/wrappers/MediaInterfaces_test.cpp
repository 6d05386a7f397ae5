/*
 * Tests the sound, music and video wrappers on real components. A table pairs each call with a
 * check of what can be seen afterwards, and the rows run in order on the same three components, so
 * a later row starts from the state an earlier one left. A second test shows that a wrapper can be
 * built around null or another kind of component, and that the refusal comes with the first
 * operation.
 */
#include "components/wrappers/MediaInterfaces.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "../ComponentDoubles.h"
#include "components/media/Music.h"
#include "components/media/Sound.h"
#include "components/media/Video.h"
#include "components/wrappers/InterfaceWrappers.h"
#include "foundation/ThrownCode.h"

namespace {

// Each operation through the wrapper, and what the component shows after it.
struct CForwardCase {
    const char* name;
    std::function<void()> call;
    // Evaluated right after call, before the next row can change the component.
    std::function<bool()> seen;
};

TEST(MediaInterfaces, SoundMusicAndVideoOperationsReachTheirComponents)
{
    CNullHost host;
    CSound sound;
    CMusic music;
    CVideo video;
    // The casts give the braced list one element type; three different pointer types could not be
    // deduced to one.
    for (CAsset* component : {static_cast<CAsset*>(&sound), static_cast<CAsset*>(&music), static_cast<CAsset*>(&video)})
        component->Initialize(&host);
    ISound soundWrapper(&sound);
    IMusic musicWrapper(&music);
    IVideo videoWrapper(&video);
    const uint8_t bytes[] = {1, 2, 3};

    const CForwardCase cases[] = {
        {"sound data in", [&] { soundWrapper.SetSoundData(bytes, 3); },
         [&] { return sound.GetSoundBuffer()->GetSize() == 3; }},
        {"sound data out",
         [&] {
             const uint8_t* out = nullptr;
             int32_t size = 0;
             soundWrapper.GetSoundData(out, size);
             // The checks sit inside the call because the pointer and size are local to it, so
             // this row's own check just answers true. The size of 3 relies on the row before,
             // which stored the three bytes.
             EXPECT_EQ(size, 3);
             EXPECT_EQ(out[2], 3);
         },
         [] { return true; }},
        {"music source", [&] { musicWrapper.SetSource(u"tune.mp3"); },
         [&] { return music.GetRemoteSource() == CString(u"tune.mp3"); }},
        {"video source", [&] { videoWrapper.SetRemoteSource(u"clip.avi"); },
         [&] { return video.GetRemoteSource() == CString(u"clip.avi") && !video.GetConnect(); }},
        {"video connect", [&] { videoWrapper.SetConnect(true); }, [&] { return videoWrapper.GetConnect(); }},
        {"video load from",
         [&] {
             // An earlier row left the video connected. Disconnecting first means that the
             // connection seen afterwards has to come from LoadFrom.
             video.SetConnect(false);
             EXPECT_EQ(videoWrapper.LoadFrom(u"other.avi"), 0);
         },
         [&] { return videoWrapper.GetRemoteSource() == CString(u"other.avi") && video.GetConnect(); }},
        {"null text", [&] { musicWrapper.SetSource(nullptr); }, [&] { return music.GetRemoteSource().IsEmpty(); }},
    };
    for (const CForwardCase& c : cases) {
        SCOPED_TRACE(c.name);
        c.call();
        EXPECT_TRUE(c.seen());
    }
    // No player: no sound system to measure with.
    EXPECT_EQ(ThrownCode([&] { soundWrapper.ComputeDuration(); }), kErrorComponent);
}

TEST(MediaInterfaces, WrappersOfOtherKindsRefuseTheirOperations)
{
    CNullHost host;
    CMusic music;
    music.Initialize(&host);
    IVideo notAVideo(&music);
    IMusic notAMusic(nullptr);
    EXPECT_EQ(ThrownCode([&] { notAVideo.SetConnect(true); }), kErrorGeneric);
    EXPECT_EQ(ThrownCode([&] { notAMusic.SetSource(u"x"); }), kErrorGeneric);
}

}  // namespace
