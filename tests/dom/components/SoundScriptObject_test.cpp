#include "dom/components/SoundScriptObject.h"

#include <gtest/gtest.h>

#include "components/media/Sound.h"
#include "dom/components/MediaScriptFixture.h"
#include "foundation/ThrownCode.h"

namespace {

class SoundScriptObjectTest : public MediaScriptTest {
protected:
    void SetUp() override
    {
        MediaScriptTest::SetUp();
        m_Sound = &MakeComponent<CSound>(u"Bell", kTypeSound);
        Attach(*m_Layer, *m_Sound);
        ASSERT_EQ(Run(u"var s = scene.layers[0].sounds[0]; s.name"), u"Bell");
    }
    CSound& Sound() { return ComponentOf<CSound>(*m_Sound); }

    CTestVAsset* m_Sound = nullptr;
};

}  // namespace

// What a script writes is what the sound's own accessors read, and the
// other way round; read-only ones ignore assignments.
TEST_F(SoundScriptObjectTest, PropertiesAreTheSoundsOwn)
{
    Sound().SetDuration(2.5f);
    RunRows<CSound>(
        Sound(),
        {
            {u"s.volume = 40; s.volume", u"40", [](CSound& k) { return double(k.GetVolume()); }, 40},
            {u"s.balance = -0.25; s.balance", u"-0.25", [](CSound& k) { return double(k.GetBalance()); }, -0.25},
            {u"s.loop = true; s.loop", u"true", [](CSound& k) { return double(k.GetLoop()); }, 1},
            {u"s.soundType = 1; s.soundType", u"1", [](CSound& k) { return double(k.GetSoundType()); }, 1},
            {u"s.duration = 9; s.duration", u"2.5", [](CSound& k) { return double(k.GetDuration()); }, 2.5},
        });
    Sound().SetVolume(75);
    Sound().SetLoop(false);
    EXPECT_EQ(Run(u"[s.volume, s.loop].join()"), u"75,false");
    // The node's own properties are there too.
    EXPECT_EQ(Run(u"s.position.x = 4; s.position.x"), u"4");
}

// The methods request the play states the component carries out; wrong
// counts call nothing, and a sound has no "startBuffering".
TEST_F(SoundScriptObjectTest, MethodsRequestThePlayStates)
{
    struct Row {
        const char16_t* script;
        const char16_t* expected;
        int32_t playState;
    };
    const Row rows[] = {
        {u"typeof s.play()", u"undefined", CSound::kPlaying},
        {u"typeof s.pause()", u"undefined", CSound::kPaused},
        {u"s.stop(); 'ok'", u"ok", CSound::kStopped},
        {u"s.play(1)", u"error: Incorrect Number of Arguments", CSound::kStopped},
        {u"s.seek()", u"error: Incorrect Number of Arguments", CSound::kStopped},
        {u"s.seek(1, 2)", u"error: Incorrect Number of Arguments", CSound::kStopped},
        {u"s.seek('3'); 'ok'", u"ok", CSound::kStopped},
        {u"typeof s.startBuffering", u"undefined", CSound::kStopped},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.script, row.script + std::char_traits<char16_t>::length(row.script)));
        EXPECT_EQ(Run(row.script), row.expected);
        EXPECT_EQ(Sound().GetPlayState(), row.playState);
    }
    EXPECT_TRUE(Fails(u"s.startBuffering()"));
}

// Unbound, the methods do nothing and the properties fail; binding to
// another kind is refused after the binding itself.
TEST_F(SoundScriptObjectTest, UnboundAndMisboundObjects)
{
    auto* object = static_cast<CSoundScriptObject*>(m_Sound->GetScriptObject(0));
    object->Bind(nullptr);
    EXPECT_EQ(Run(u"s.play(); s.seek(1); 'ok'"), u"ok");
    EXPECT_EQ(Sound().GetPlayState(), CSound::kStopped);
    EXPECT_TRUE(Fails(u"s.volume"));
    EXPECT_EQ(ThrownCode([&] { object->Bind(m_Layer); }), 0x80004005u);
    EXPECT_EQ(object->GetBoundAsset(), m_Layer);
    object->Bind(m_Sound);
    EXPECT_EQ(Run(u"s.play(); s.volume = 5; s.volume"), u"5");
    EXPECT_EQ(Sound().GetPlayState(), CSound::kPlaying);
}

// A script's new makes a sound of its own, named and under the parent given.
TEST_F(SoundScriptObjectTest, NewMakesASoundUnderTheParentGiven)
{
    EXPECT_EQ(Run(u"var n = new Sound('Chime', scene.layers[0]);"
                  u" [n.name, n instanceof Sound, n.parent === scene.layers[0], n.duration].join()"),
              u"Chime,true,true,0");
    EXPECT_EQ(Run(u"[new Music('Tune').name, new Video('Clip').name].join()"), u"Tune,Clip");
}
