/*
 * Checks the interpreter for video files, which passes the local path on to the video component
 * and needs no source stream for it. It reads but does not write, and it throws when the path or
 * the wrapper is missing. The second test fixes how its extension list answers for indices out of
 * range and for buffers that are too small.
 */
#include "loading/interpreters/VideoFileInterpreter.h"

#include <gtest/gtest.h>

#include <string>

#include "components/ComponentDoubles.h"
#include "components/asset/ComponentFactory.h"
#include "components/media/Video.h"
#include "components/wrappers/InterfaceWrappers.h"
#include "foundation/ThrownCode.h"
#include "foundation/values/ComponentTypes.h"

namespace {

TEST(VideoFileInterpreter, HandsTheLocalPathToTheVideo)
{
    CNullHost host;
    CAsset* made = nullptr;
    ASSERT_EQ(CComponentFactory::Instance().CreateComponent(&host, kTypeVideo, &made), 0);
    std::unique_ptr<CAsset> video(made);
    IVideo wrapper(video.get());
    CVideoFileInterpreter interpreter;
    EXPECT_EQ(interpreter.Interpret(nullptr, u"video/x-ms-wmv", u"/clips/intro.wmv", &wrapper, nullptr), 0);
    // The cast is unchecked and relies on the factory having been asked for kTypeVideo.
    EXPECT_EQ(static_cast<CVideo&>(*video).GetRemoteSource().ToU16String(), u"/clips/intro.wmv");

    int32_t type = 0;
    EXPECT_EQ(interpreter.GetAssetType(&type), 0);
    EXPECT_EQ(type, kTypeVideo);
    // Starts as 1, so the 0 below must have been written by CanWrite.
    uint8_t writable = 1;
    EXPECT_EQ(interpreter.CanWrite(&writable), 0);
    EXPECT_EQ(writable, 0);
    EXPECT_EQ(interpreter.Write(nullptr, u"video/avi", &wrapper, nullptr), static_cast<int32_t>(0x80004001u));
    EXPECT_EQ(ThrownCode([&] { interpreter.Interpret(nullptr, u"video/avi", nullptr, &wrapper, nullptr); }),
              kErrorVideoFileArgument);
    EXPECT_EQ(ThrownCode([&] { interpreter.Interpret(nullptr, u"video/avi", u"/a.avi", nullptr, nullptr); }),
              kErrorVideoFileArgument);
}

TEST(VideoFileInterpreter, ExtensionListAnswersInsideItsNineEntriesOnly)
{
    CVideoFileInterpreter interpreter;
    int32_t count = 0;
    EXPECT_EQ(interpreter.GetExtensionCount(&count), 0);
    EXPECT_EQ(count, 9);
    char16_t text[8] = u"#######";
    EXPECT_EQ(interpreter.GetExtension(4, text, 8), 0);
    EXPECT_EQ(std::u16string(text), u"MPEG");
    char16_t untouched[8] = u"#######";
    // One past the end and one before the start: both calls return 0 and leave the buffer alone,
    // so a caller cannot tell from the result whether a text was written.
    for (int32_t index : {9, -1})
        EXPECT_EQ(interpreter.GetExtension(index, untouched, 8), 0);
    EXPECT_EQ(std::u16string(untouched), u"#######");
    // At most capacity characters, unterminated when the entry fills them.
    char16_t cut[3] = {u'#', u'#', u'#'};
    EXPECT_EQ(interpreter.GetExtension(4, cut, 2), 0);
    // The length is given because cut may hold no terminator. With a capacity of 2, MPEG is cut to
    // MP, and the third character must stay as it was.
    EXPECT_EQ(std::u16string(cut, 3), u"MP#");
}

}  // namespace
