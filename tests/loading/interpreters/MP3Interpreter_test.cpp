/*
 * Checks an interpreter that decodes nothing: Interpret hands the local path to the music
 * component as its source and leaves the stream unread. The other tests cover its answers about
 * what it can do, the arguments it refuses by throwing, and the extension list that its instances
 * share. That list must last until the last instance is gone.
 */
#include "loading/interpreters/MP3Interpreter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "components/ComponentDoubles.h"
#include "components/asset/ComponentFactory.h"
#include "components/media/Music.h"
#include "components/wrappers/InterfaceWrappers.h"
#include "components/wrappers/MediaInterfaces.h"
#include "foundation/ThrownCode.h"
#include "foundation/bytes/DataStream.h"
#include "foundation/values/ComponentTypes.h"

namespace {

// A source that counts every attempt to read it.
class CCountingInput : public CInputStream {
public:
    // The comma expression counts the call and then reports 0 bytes, so a reader would meet the
    // end of the stream at once.
    int32_t Read(void*, int32_t) override { return ++m_Reads, 0; }
    void Close() override {}
    bool IsOpen() override { return true; }
    CString GetContentType() override { return CString(); }
    CString GetPath() override { return CString(); }
    int32_t m_Reads = 0;
};

TEST(MP3Interpreter, PointsTheMusicAtTheLocalPathWithoutReadingTheStream)
{
    CNullHost host;
    CMusic music;
    music.Initialize(&host);
    IMusic wrapper(&music);
    CCountingInput bytes;
    CDataInputStream source(&bytes);
    CMP3Interpreter interpreter;
    EXPECT_EQ(interpreter.Interpret(&source, u"audio/mpeg", u"/media/theme.mp2", &wrapper, nullptr), 0);
    EXPECT_EQ(music.GetRemoteSource().ToU16String(), u"/media/theme.mp2");
    EXPECT_EQ(bytes.m_Reads, 0);
}

TEST(MP3Interpreter, ReadsOnlyAndRefusesMissingArguments)
{
    CMP3Interpreter interpreter;
    // Neither 0 nor 1, so the check below proves that CanRead wrote its answer.
    uint8_t flag = 9;
    EXPECT_EQ(interpreter.CanRead(&flag), 0);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(interpreter.CanWrite(&flag), 0);
    EXPECT_EQ(flag, 0);
    int32_t type = 0;
    EXPECT_EQ(interpreter.GetAssetType(&type), 0);
    EXPECT_EQ(type, kTypeMusic);
    // Writing is answered with the standard code for "not implemented", returned and not thrown.
    // The cast is needed because the value does not fit a signed 32-bit number and turns negative.
    EXPECT_EQ(interpreter.Write(nullptr, u"audio/mpeg", nullptr, nullptr), static_cast<int32_t>(0x80004001u));

    CNullHost host;
    CMusic music;
    music.Initialize(&host);
    IMusic wrapper(&music);
    CAsset* made = nullptr;
    ASSERT_EQ(CComponentFactory::Instance().CreateComponent(&host, kTypeVideo, &made), 0);
    // The factory gives out a plain pointer, and from here the component is freed even if a later
    // check ends the test.
    std::unique_ptr<CAsset> videoComponent(made);
    IVideo video(videoComponent.get());  // a wrapper of another kind
    // The three calls fail in turn for a missing path, a missing wrapper and a wrapper around a
    // video; all of them throw the same code.
    EXPECT_EQ(ThrownCode([&] { interpreter.Interpret(nullptr, u"audio/mpeg", nullptr, &wrapper, nullptr); }),
              kErrorMP3Argument);
    EXPECT_EQ(ThrownCode([&] { interpreter.Interpret(nullptr, u"audio/mpeg", u"/a.mp3", nullptr, nullptr); }),
              kErrorMP3Argument);
    EXPECT_EQ(ThrownCode([&] { interpreter.Interpret(nullptr, u"audio/mpeg", u"/a.mp3", &video, nullptr); }),
              kErrorMP3Argument);
    EXPECT_EQ(ThrownCode([&] { interpreter.CanRead(nullptr); }), kErrorMP3Argument);
    EXPECT_EQ(ThrownCode([&] { interpreter.GetExtensionCount(nullptr); }), kErrorMP3Argument);
    EXPECT_EQ(ThrownCode([&] { interpreter.GetExtension(0, nullptr, 4); }), kErrorMP3Argument);
}

TEST(MP3Interpreter, ExtensionListLastsAsLongAsAnyInstance)
{
    auto first = std::make_unique<CMP3Interpreter>();
    auto second = std::make_unique<CMP3Interpreter>();
    // Destroying one of two instances must leave the list filled for the other.
    first.reset();
    int32_t count = 0;
    EXPECT_EQ(second->GetExtensionCount(&count), 0);
    EXPECT_EQ(count, 2);
    // Exactly enough for the three letters of MP2 and the terminator.
    char16_t text[4] = {};
    EXPECT_EQ(second->GetExtension(1, text, 4), 0);
    EXPECT_EQ(std::u16string(text), u"MP2");
    second.reset();
    // The count belongs to the class, so an instance left alive by another test in the same run
    // would also make this fail.
    EXPECT_EQ(CMP3Interpreter::GetLiveCount(), 0);
}

}  // namespace
