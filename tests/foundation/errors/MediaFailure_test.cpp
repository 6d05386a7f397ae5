/*
 * Tests how a media failure becomes one readable log line. ReasonOf and IsCancel raise an
 * exception and question it from inside the handler, since the functions under test take no
 * argument and work on the exception being handled. The remaining tests cover reasons built from
 * plain values, such as an error number or a file's first bytes, and the finished line as the log
 * receives it.
 */
#include "foundation/errors/MediaFailure.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <memory>

#include "foundation/RecordingLog.h"
#include "foundation/errors/IOException.h"
#include "foundation/errors/ZVException.h"
#include "foundation/threads/Cancellation.h"

namespace {

// Returns an empty string when nothing was thrown. No row below expects one, so a missing throw
// shows up as a mismatch.
CString ReasonOf(const std::function<void()>& fail)
{
    try {
        fail();
    } catch (...) {
        return MediaReasonOfCurrentFailure();
    }
    return CString();
}

// The reason is what went wrong underneath, without the wrapping class's words.
TEST(MediaFailure, AFailureGivesTheReasonItCarries)
{
    // A detail is joined to its text with a colon. Without a detail, the error code follows in
    // brackets. An exception of a foreign type gets a fixed phrase.
    const struct {
        std::function<void()> fail;
        const char16_t* reason;
    } rows[] = {
        {[] { ThrowIOException("No such file or directory"); }, u"No such file or directory"},
        {[] { ThrowIOException(); }, u"a read failed"},
        {[] { ZV_THROW_DETAIL(kErrorGeneric, "the address could not be opened", "HTTP status 404"); },
         u"the address could not be opened: HTTP status 404"},
        {[] { ZV_THROW(kErrorGeneric, "remote image above the size cap"); },
         u"remote image above the size cap (0x80004005)"},
        {[] { throw 7; }, u"an unknown failure"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(ReasonOf(row.fail), CString(row.reason)) << CString(row.reason).ToUtf8();
}

bool IsCancel(const std::function<void()>& fail)
{
    try {
        fail();
    } catch (...) {
        return IsCancelledFailure();
    }
    return false;
}

// A cancel is told by what was raised, or by the thread's cancellation
// having ended whatever failed.
TEST(MediaFailure, ACancelIsToldFromAFailure)
{
    // The cancel marker arrives as the whole message here and as the detail behind another text in
    // the next case; both must be recognised.
    const auto cancelledRead = [] { ThrowIOException(kCancelled); };
    const auto cancelledOpen = [] { ZV_THROW_DETAIL(kErrorGeneric, "the address could not be opened", kCancelled); };
    const auto failedRead = [] { ThrowIOException("the transfer broke off"); };
    const auto failedOpen = [] {
        ZV_THROW_DETAIL(kErrorGeneric, "the address could not be opened", "HTTP status 404");
    };
    EXPECT_TRUE(IsCancel(cancelledRead));
    EXPECT_TRUE(IsCancel(cancelledOpen));
    EXPECT_FALSE(IsCancel(failedRead));
    EXPECT_FALSE(IsCancel(failedOpen));
    EXPECT_FALSE(IsCancel([] { throw 7; }));

    const std::shared_ptr<CCancellation> run = CCancellation::MakeChild(nullptr);
    // Makes the run this thread's current cancellation until the test ends. It comes after the
    // expectations above because they must hold with no run in place.
    const CCancellationScope scope(run);
    EXPECT_FALSE(IsCancel(failedOpen)) << "a run under way fails as ever";
    run->Cancel();
    EXPECT_TRUE(IsCancel(failedOpen)) << "an ended run's failures are its cancel's";
    EXPECT_TRUE(IsCancel([] { throw 7; }));
}

TEST(MediaFailure, TheReasonsOfCausesWithoutAnException)
{
    EXPECT_EQ(MediaReasonOfError(EISDIR), CString(u"Is a directory"));
    EXPECT_EQ(MediaReasonOfHttpStatus(503), CString(u"HTTP status 503"));
    // 33 MiB needed on top of 100 MiB in use makes 133 MiB, over the bound of 128 MiB. The message
    // gives the same figures in bytes: 33 << 20 is 34603008.
    EXPECT_EQ(MediaReasonOfBound(int64_t{33} << 20, int64_t{100} << 20, int64_t{128} << 20),
              CString(u"over the presentation's media bound: needs 34603008 bytes, 104857600 of 134217728 in use"));
    const uint8_t text[] = "line one\r\n\tline two, caf\xc3\xa9";
    const uint8_t binary[] = {0x1A, 0x45, 0xDF, 0xA3, 0x00};
    // One byte less than the array, which leaves out the terminating zero of the literal. Line
    // breaks, a tab and a two-byte UTF-8 letter still count as text.
    EXPECT_EQ(MediaReasonOfHead(text, sizeof text - 1), CString(u"a format it does not read: text"));
    EXPECT_EQ(MediaReasonOfHead(binary, sizeof binary),
              CString(u"a format it does not read: data of no kind it knows"));
    EXPECT_EQ(MediaReasonOfHead(binary, 0), CString(u"an empty file"));
}

TEST(MediaFailure, TheLineNamesWhoTheSourceAndTheReason)
{
    CScopedRecordingLog log;
    LogMediaFailure(LOG_SCENE, u"CMediaStream::Open", CString(u"file:///show/song.mp3"),
                    CString(u"No such file or directory"));
    ASSERT_EQ(log.GetEntries().size(), 1u);
    EXPECT_EQ(log.GetEntries()[0].text, u"CMediaStream::Open ( file:///show/song.mp3 ): No such file or directory");
    EXPECT_EQ(log.GetEntries()[0].category, static_cast<uint32_t>(LOG_SCENE));
}

}  // namespace
