// The real thing: a projector copy of the test build's program, started under
// Xvfb with no arguments, finds its presentation through its own file and
// shows it in a window titled with the program's name.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "BuiltInScene.h"
#include "XvfbRun.h"
#include "foundation/ScratchDirectory.h"
#include "foundation/bytes/FileStream.h"
#include "shell/ShellCommand.h"
#include "shell/projector/Projector.h"
#include "zmfile/writer/MediaFileSave.h"

namespace {

TEST(ProjectorDesktop, ACopyWithNoArgumentsPlaysItsAppendedPresentation)
{
    if (RunShell("command -v xvfb-run >/dev/null 2>&1 && command -v import >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xvfb-run and ImageMagick's import are needed (packages xvfb, imagemagick)";
    CScratchDirectory directory;
    // A red border (0x00BBGGRR) tells it from the built-in presentation's blue.
    SaveMediaFile(*BuildBuiltInScene("test", 0x000000C0u), directory.TextOf("red.zm"), EMediaFileIds::kGuids);
    CProjectorInfo info;
    info.name = u"Tour";
    CProjector writer(CString(ZMPLAYER_PATH), directory.TextOf("tour"), directory.TextOf("red.zm"), info, 0);
    ASSERT_TRUE(writer.LoadSources());
    {
        CFileOutputStream output(directory.TextOf("tour"), false);
        writer.Write(output);
        output.Close();
    }
    std::filesystem::permissions(directory.Of("tour"), std::filesystem::perms::owner_all);
    std::filesystem::remove(directory.Of("red.zm"));
    // Screenshots a second apart until a tenth of the window is the red
    // border; then the window is closed as a window manager would, and the
    // program must end by itself. "-q" is the only argument a projector
    // needs none of; it is left out, so nothing is written to XDG folders
    // but the scratch folder's.
    directory.Write("run.sh",
                    "say() { echo \"$(date +%T.%N | cut -c1-12) $*\" >>phases.log; }\n"
                    "\"$1\" 2>program.log & program=$!\n"
                    "say started\n"
                    "end=$(($(date +%s) + 150))\n"
                    "while [ $(date +%s) -lt $end ]; do xwininfo -name Tour >/dev/null 2>&1 && break; sleep 0.2; done\n"
                    "say window\n"
                    "red=0\n"
                    "for i in $(seq 30); do sleep 1\n"
                    "  crop=$(xwininfo -name Tour | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4} "
                    "/Width/{w=$2} /Height/{h=$2} END{print w \"x\" h \"+\" x \"+\" y}')\n"
                    "  import -window root shot.png\n"
                    "  red=$(convert shot.png -crop \"$crop\" +repage -fx 'r>0.6 && g<0.1 && b<0.1' "
                    "-format '%[fx:int(100*mean)]' info:)\n"
                    "  say red $red\n"
                    "  [ \"$red\" -gt 10 ] && break; done\n"
                    "echo \"$red\"\n"
                    "\"$2\" Tour 30000 || { kill -9 $program; exit 3; }\n"
                    "say closed\n"
                    "for i in $(seq 300); do kill -0 $program 2>/dev/null || break; sleep 0.1; done\n"
                    "say ended\n"
                    "if kill -0 $program 2>/dev/null; then kill -9 $program; exit 4; fi\n"
                    "wait $program\n");
    // Its settings, crash reports, sockets and XDG folders in the scratch folder.
    // A sanitizer build starting on a machine busy with the rest of the suite
    // can take minutes to show its window; the phases are logged for a failure.
    const std::string command = "cd '" + directory.Path().string() + "' && " +
                                PrivateFolders(directory.Path().string()) + SanitizerOptions() +
                                "SDL_AUDIODRIVER=dummy timeout -k 5 420 " + XvfbRun() +
                                "-s '-screen 0 1024x768x24' sh "
                                "run.sh ./tour " +
                                X11_CLOSE_WINDOW_PATH + " 2>/dev/null";
    std::string output;
    ASSERT_EQ(RunShell(command, &output), 0) << output << directory.Read("phases.log") << directory.Read("program.log");
    // Percent of the window in the presentation's red border (about half
    // of a 4:3 window).
    EXPECT_GT(std::stoi(output), 10) << output;
    // A projector never offers the association.
    EXPECT_FALSE(std::filesystem::exists(directory.Of("data")));
}

}  // namespace
