// The real program under Xvfb draws a writer-made presentation with each
// renderer on screen: OpenGL into the view's window, the software rasteriser
// and our Direct3D 7 layer (its GL renderer taken for hardware, a test
// setting) into the view's pixels, and again after the renderer is switched
// with the "Rendering Engine" menu on a machine whose headless EGL is missing.
// Each time the view holds the exact 200 x 150 presentation on its green
// border, pixel for pixel as the presentation checks of the render contexts
// draw it.
#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/ScratchDirectory.h"
#include "playback/player/RenderContext.h"
#include "presentations/SmallerThanView.h"
#include "render/ImageCheck.h"
#include "shell/DesktopRun.h"

namespace {

using imagecheck::CRgbImage;
using imagecheck::Near;

constexpr const char* kTitle = "quad.zm - Zevro Player 3";

struct CRendererRun {
    const char* name;
    // The program's words after the file, and the environment it starts in.
    const char* arguments;
    const char* environment;
    // The renderers that draw, in turn: the first at start, each next one
    // chosen from the popup menu's "Rendering Engine" by the keys that reach it.
    std::vector<std::pair<int32_t, const char*>> renderers;
};

void PrintTo(const CRendererRun& run, std::ostream* out)
{
    *out << run.name;
}

// The keys that open the popup menu, go to its "Rendering Engine" submenu,
// whose first enabled item (OpenGL) is then selected, and choose an item; Up
// from the first wraps to "Software".
constexpr const char* kToOpenGL = "Menu Up Up Right Return";
constexpr const char* kToSoftware = "Menu Up Up Right Up Return";

constexpr int32_t kGL = CRendererInfo::kOpenGL;
constexpr int32_t kSW = CRendererInfo::kSoftware;
const CRendererRun kRuns[] = {
    {"OpenGL", "-fr GL", "", {{kGL, ""}}},
    {"Software", "-fr SW", "", {{kSW, ""}}},
    {"Direct3D7", "-fr DX7", "ZM_TEST_DX7_HARDWARE=1", {{CRendererInfo::kDirect3D7, ""}}},
    {"MenuWithoutHeadlessEgl",
     "",
     "__EGL_VENDOR_LIBRARY_FILENAMES=/nonexistent",
     {{kGL, ""}, {kSW, kToSoftware}, {kGL, kToOpenGL}}},
};

// Where the presentation lies in a screenshot of the window: the box of the
// scene's blue, which reaches its four edges.
bool FindPresentation(const CRgbImage& shot, int32_t x, int32_t y, int32_t w, int32_t h, CPixelRect& found)
{
    found = {INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (int32_t row = y; row < y + h && row < shot.height; ++row)
        for (int32_t column = x; column < x + w && column < shot.width; ++column)
            if (Near(shot.At(column, row), smallertest::kBlue, 3)) {
                found.left = std::min(found.left, column);
                found.top = std::min(found.top, row);
                found.right = std::max(found.right, column + 1);
                found.bottom = std::max(found.bottom, row + 1);
            }
    return found.right > found.left;
}

class DesktopRenderers : public ::testing::TestWithParam<CRendererRun> {};

TEST_P(DesktopRenderers, TheViewShowsThePresentationAsItsChecksDrawIt)
{
    if (!ToolsPresent("Xvfb import"))
        GTEST_SKIP() << "Xvfb and ImageMagick's import are needed (packages xvfb, imagemagick)";
    const CRendererRun& run = GetParam();
    CScratchDirectory directory;
    const std::vector<uint8_t> file = smallertest::WideQuadPresentation(smallertest::kExactScale);
    std::ofstream(directory.Of("quad.zm"), std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));

    // press KEY...: each key pressed and let go; the Menu key once no menu is
    // open, and it and Right (to a submenu) wait for their menu to open, so
    // that the keys after them reach it.
    // drawn N SHOT: waits until the last render context made is renderer N,
    // the window's centre shows the quad's red with blue above it, and the
    // middle of the window is as it was in the shot before; then keeps the
    // screenshot and tells where the window is.
    std::string script =
        std::string(DesktopRunFunctions()) + "keys=\"$3\"\n" + "title='" + kTitle +
        "'\n"
        "press() {\n"
        "  for key; do\n"
        "    [ $key = Menu ] && wait_no_popup\n"
        "    open=$(popup_count); \"$keys\" press $key\n"
        "    case $key in Menu|Right) wait_popups $((open + 1));; esac\n"
        "  done\n"
        "}\n"
        "steady() {\n"
        "  convert shot.png -crop 220x170+$((cx - 110))+$((cy - 85)) +repage middle.png\n"
        "  [ -f last.png ] && compare -metric AE middle.png last.png null: 2>/dev/null && return 0\n"
        "  mv middle.png last.png; return 1\n"
        "}\n"
        "drawn_by() {\n"
        "  kind=$(sed -n 's/.*Render context made for renderer \\([0-9]*\\).*/\\1/p' zm.log | tail -1)\n"
        "  set -- $(window_place \"$title\") $1; x=$1 y=$2 w=$3 h=$4\n"
        "  cx=$((x + w / 2)); cy=$((y + h / 2))\n"
        "  seen=\"$(pixel $cx $cy | cut -d' ' -f1) $(pixel $cx $((cy - 50)) | cut -d' ' -f3)\"\n"
        "  say renderer $kind centre $seen\n"
        "  [ \"$kind\" = \"$5\" ] && [ \"$seen\" = \"255 255\" ] && steady\n"
        "}\n"
        "drawn() {\n"
        "  rm -f last.png\n"
        "  wait_shot $patience \"drawn by $1\" drawn_by $1\n"
        "  cp shot.png \"$2\"; echo SHOT $2 $x $y $w $h\n"
        "}\n"
        "ZM_LOG=\"$PWD/zm.log\" " +
        run.environment + " \"$1\" quad.zm -i -w 640 -h 400 " + run.arguments +
        " 2>program.log & program=$!\n"
        "say started\n"
        "wait_window '" +
        kTitle + "'\n";
    for (size_t i = 0; i < run.renderers.size(); ++i) {
        const auto& [kind, keys] = run.renderers[i];
        if (*keys != '\0')
            script += std::string("press ") + keys + "\n";
        script += "drawn " + std::to_string(kind) + " shot" + std::to_string(i) + ".png\n";
    }
    script += "close_window '" + std::string(kTitle) + "' \"$2\" $program\n";
    directory.Write("run.sh", script);
    const std::string command = DesktopRunCommand(
        directory.Path().string(), std::string(ZMPLAYER_PATH) + " " + X11_CLOSE_WINDOW_PATH + " " + X11_KEY_PATH);
    std::string output;
    ASSERT_EQ(RunShell(command, &output), 0) << output << DesktopRunLogs(directory);

    // Every shot: the presentation at its own size, centred on the border,
    // and the expected picture's presentation within the checks' tolerance.
    const CRgbImage expected =
        imagecheck::Crop(imagecheck::ReadPng("tests/presentations", "ExactInAWiderView.png"), 100, 25, 200, 150);
    ASSERT_EQ(expected.width, 200);
    std::istringstream lines(output);
    size_t shots = 0;
    for (std::string word; lines >> word;) {
        if (word != "SHOT")
            continue;
        std::string name;
        int32_t x = 0, y = 0, w = 0, h = 0;
        lines >> name >> x >> y >> w >> h;
        SCOPED_TRACE(name);
        ++shots;
        const CRgbImage shot = imagecheck::ReadPngFile(directory.Of(name));
        CPixelRect presentation;
        ASSERT_TRUE(FindPresentation(shot, x, y, w, h, presentation));
        EXPECT_EQ(presentation.right - presentation.left, 200);
        EXPECT_EQ(presentation.bottom - presentation.top, 150);
        EXPECT_NEAR((presentation.left + presentation.right) / 2, x + w / 2, 2);
        for (const auto& [px, py] : {std::pair{presentation.left - 1, presentation.top},
                                     {presentation.right, presentation.bottom - 1},
                                     {(presentation.left + presentation.right) / 2, presentation.top - 1},
                                     {(presentation.left + presentation.right) / 2, presentation.bottom}})
            EXPECT_TRUE(Near(shot.At(px, py), smallertest::kBorderRgb, 3))
                << px << "," << py << " " << imagecheck::Show(shot.At(px, py));
        const CRgbImage drawn = imagecheck::Crop(shot, presentation.left, presentation.top, 200, 150);
        EXPECT_TRUE(imagecheck::MatchesImage(drawn, expected, std::string(run.name) + "-" + name, 8, 0.02));
    }
    EXPECT_EQ(shots, run.renderers.size()) << output << DesktopRunLogs(directory);
}

INSTANTIATE_TEST_SUITE_P(Renderers, DesktopRenderers, ::testing::ValuesIn(kRuns),
                         [](const ::testing::TestParamInfo<CRendererRun>& info) { return info.param.name; });

}  // namespace
