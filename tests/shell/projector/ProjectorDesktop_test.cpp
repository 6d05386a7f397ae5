// The real thing: a projector copy of the test build's program, started under
// Xvfb with no arguments, finds its presentation through its own file and
// shows it in a window titled with the program's name.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "foundation/ScratchDirectory.h"
#include "foundation/bytes/FileStream.h"
#include "shell/DesktopRun.h"
#include "shell/projector/Projector.h"

namespace {

TEST(ProjectorDesktop, ACopyWithNoArgumentsPlaysItsAppendedPresentation)
{
    if (!ToolsPresent("Xvfb import"))
        GTEST_SKIP() << "Xvfb and ImageMagick's import are needed (packages xvfb, imagemagick)";
    CScratchDirectory directory;
    // A red border (0x00BBGGRR) tells it from the built-in presentation's blue.
    SaveTestScene(directory, "red.zm");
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
    // Screenshots until a tenth of the window is the red border; then the
    // window is closed as a window manager would, and the program must end
    // by itself. "-q" is the only argument a projector needs none of; it is
    // left out, so nothing is written to XDG folders but the scratch
    // folder's.
    directory.Write("run.sh", std::string(DesktopRunFunctions()) +
                                  "\"$1\" 2>program.log & program=$!\n"
                                  "say started\n"
                                  "wait_window Tour\n"
                                  "red=0\n"
                                  "reddened() {\n"
                                  "  red=$(convert shot.png -crop \"$(window_crop Tour)\" +repage "
                                  "-fx 'r>0.6 && g<0.1 && b<0.1' -format '%[fx:int(100*mean)]' info:)\n"
                                  "  [ \"$red\" -gt 10 ]\n"
                                  "}\n"
                                  "wait_shot $patience 'the red border' reddened\n"
                                  "echo \"$red\"\n"
                                  "close_window Tour \"$2\" $program\n");
    // Its settings, crash reports, sockets and XDG folders in the scratch folder.
    const std::string command =
        DesktopRunCommand(directory.Path().string(), std::string("./tour ") + X11_CLOSE_WINDOW_PATH);
    std::string output;
    ASSERT_EQ(RunShell(command, &output), 0) << output << DesktopRunLogs(directory);
    // Percent of the window in the presentation's red border (about half
    // of a 4:3 window).
    EXPECT_GT(std::stoi(output), 10) << output;
    // A projector never offers the association.
    EXPECT_FALSE(std::filesystem::exists(directory.Of("data")));
}

}  // namespace
