// The real program under Xvfb restarts, with Ctrl+R, presentations whose
// file holds its own media (not made by a script): a large local video; a
// small looping local video with a looping local music; web videos, one
// trickling in and one answered late, with a web music. Ctrl+R comes from
// 0.05 s to 3 s into each run, then ten times in a burst: every restart
// brings the script's first frame back, and the program ends at its close
// without giving its control thread up.
//
// A restart that never shows its first frame within a minute is a frozen
// program: the run writes every thread's stack (gdb, when there is one) for
// the failure's report and ends.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "foundation/ScratchDirectory.h"
#include "platform/LoopbackHttpServer.h"
#include "platform/VideoTestMedia.h"
#include "presentations/FileMediaPresentation.h"
#include "shell/DesktopRun.h"

namespace {

using namespace std::chrono_literals;

std::u16string FileAddress(const std::string& path)
{
    return CString::FromAnsi(("file://" + path).c_str()).ToU16String();
}

// Runs the presentation in the real program in the folder and restarts it.
// The output of the run and its logs when it failed; empty when it held.
std::string RestartAgainAndAgain(const CScratchDirectory& directory, const filemedia::CFileMedia& media)
{
    const std::vector<uint8_t> show = filemedia::FileMediaPresentation(media);
    std::ofstream(directory.Of("show.zm"), std::ios::binary)
        .write(reinterpret_cast<const char*>(show.data()), static_cast<std::streamsize>(show.size()));
    directory.Write(
        "run.sh",
        std::string(DesktopRunFunctions()) +
            "player=$1; closer=$2; keytool=$3\n"
            "title='show.zm - Zevro Player 3'\n"
            // A frozen program's threads for the report, then the end of the run.
            "frozen() {\n"
            "  command -v gdb >/dev/null && timeout -k 5 300 gdb -p $program -batch -ex 'thread apply all bt' "
            ">stacks.txt 2>&1\n"
            "  fail \"$*\"\n"
            "}\n"
            "first_frames() { has_lines zm.log 'first frame' $1 0; }\n"
            "restarted() {\n"
            "  try_for 60 \"first frame of run $1\" first_frames $1 || frozen \"run $1 never showed its first frame\"\n"
            "}\n"
            "start_window_manager 60\n"
            "ZM_LOG=\"$PWD/zm.log\" ASAN_OPTIONS=\"$ASAN_OPTIONS:verify_asan_link_order=0\" "
            "\"$player\" \"$PWD/show.zm\" -i -coop 0 -w 640 -h 400 2>>program.log & program=$!\n"
            "wait_window \"$title\" 150\n"
            "restarted 1\n"
            "activate \"$title\" 60\n"
            "runs=1\n"
            // Into each run by as long as a user might wait: its media loading, playing or trickling.
            "for delay in 0.05 0.3 1 3 0.1 2 0.5 0.05; do\n"
            "  sleep $delay\n"
            "  \"$keytool\" press Control_L r\n"
            "  runs=$((runs + 1))\n"
            "  restarted $runs\n"
            "done\n"
            // As fast as a user presses: the last press still ends in a first frame.
            "for press in 1 2 3 4 5 6 7 8 9 10; do \"$keytool\" press Control_L r; sleep 0.1; done\n"
            "sleep 1; runs=$(grep -c 'first frame' zm.log)\n"
            "\"$keytool\" press Control_L r\n"
            "restarted $((runs + 1))\n"
            "sleep 0.5\n"
            "close_window \"$title\" \"$closer\" $program\n"
            "kill $manager\n");
    std::string output;
    const std::string command = DesktopRunCommand(
        directory.Path().string(), std::string(ZMPLAYER_PATH) + " " + X11_CLOSE_WINDOW_PATH + " " + X11_KEY_PATH);
    const int status = RunShell(command, &output);
    const std::string log = directory.Read("zm.log");
    size_t runs = 0;
    for (size_t at = log.find("first frame"); at != std::string::npos; at = log.find("first frame", at + 1))
        ++runs;
    std::fprintf(stderr, "runs that showed their first frame: %zu\n", runs);
    if (status == 0 && log.find("given up") == std::string::npos &&
        directory.Read("program.log").find("Sanitizer") == std::string::npos)
        return std::string();
    return output + DesktopRunLogs(directory) + "--- stacks.txt\n" + directory.Read("stacks.txt") + "--- zm.log\n" +
           directory.Read("zm.log");
}

class DesktopRestartingFileMedia : public testing::Test {
protected:
    void SetUp() override
    {
        if (!ToolsPresent("Xvfb openbox xdotool xprop"))
            GTEST_SKIP() << "Xvfb, openbox, xdotool and xprop are needed (packages xvfb, openbox, xdotool, x11-utils)";
    }
};

TEST_F(DesktopRestartingFileMedia, ALargeLocalVideo)
{
    CScratchDirectory directory;
    const std::string large =
        CVideoTestMedia::Get().Make("large.avi", "-f lavfi -i testsrc=s=4096x2160:r=25:d=2", "-c:v mpeg4 -q:v 8");
    filemedia::CFileMedia media;
    media.videos = {{u"Large", FileAddress(large)}};
    media.script = filemedia::MediaEventsReport();
    const std::string failed = RestartAgainAndAgain(directory, media);
    EXPECT_TRUE(failed.empty()) << failed;
}

TEST_F(DesktopRestartingFileMedia, ASmallLoopingLocalVideoAndALocalMusic)
{
    CScratchDirectory directory;
    directory.Write("tune.mp3", [] {
        const CSoundBytes tone = MakeTone(ETone::Mp3, 3);
        return std::string(tone.begin(), tone.end());
    }());
    filemedia::CFileMedia media;
    media.videos = {{u"Clip", FileAddress(CVideoTestMedia::Get().Clip()), true, true}};
    media.music = {{u"Tune", FileAddress(directory.Of("tune.mp3")), true, true}};
    media.script = filemedia::MediaEventsReport();
    const std::string failed = RestartAgainAndAgain(directory, media);
    EXPECT_TRUE(failed.empty()) << failed;
}

TEST_F(DesktopRestartingFileMedia, WebVideosTricklingAndLateAndAWebMusic)
{
    const std::string clip = CVideoTestMedia::Get().Read(CVideoTestMedia::Get().Clip());
    const CSoundBytes tone = MakeTone(ETone::Mp3, 3);
    std::atomic<bool> stopping{false};
    CLoopbackHttpServer server(true);  // each run asks again while the last one's answers go on
    // 3,000 bytes a second, for as long as the program reads.
    server.Route("/trickle.avi", [&](const CReceivedRequest&, CReplyChannel& reply) {
        reply.SendHead(200, {"Content-Type: video/x-msvideo", "Content-Length: " + std::to_string(clip.size())});
        for (size_t at = 0; at < clip.size() && !stopping && reply.Send(clip.substr(at, 300)); at += 300)
            std::this_thread::sleep_for(100ms);
    });
    // Whole, but only 3 s after the request.
    server.Route("/late.avi", [&](const CReceivedRequest&, CReplyChannel& reply) {
        for (int waited = 0; waited < 30 && !stopping; ++waited)
            std::this_thread::sleep_for(100ms);
        reply.SendHead(200, {"Content-Type: video/x-msvideo", "Content-Length: " + std::to_string(clip.size())});
        reply.Send(clip);
    });
    server.AnswerWithRanges("/tune.mp3", std::string(tone.begin(), tone.end()));
    const auto address = [&](const char* target) {
        return CString::FromAnsi(server.URL(target).c_str()).ToU16String();
    };
    CScratchDirectory directory;
    filemedia::CFileMedia media;
    media.videos = {{u"Trickle", address("/trickle.avi")}, {u"Late", address("/late.avi")}};
    media.music = {{u"Tune", address("/tune.mp3")}};
    media.script = filemedia::MediaEventsReport();
    const std::string failed = RestartAgainAndAgain(directory, media);
    EXPECT_TRUE(failed.empty()) << failed;
    stopping = true;
}

}  // namespace
