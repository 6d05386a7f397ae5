// The real program under Xvfb is heard: SDL's disk driver writes what it
// plays to a file, and a presentation whose script plays a one-second 440 Hz
// tone, given on the command line or named by "startup.cfg", leaves that
// tone in the file, as long and as high as it was made, measured from the
// samples.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/ScratchDirectory.h"
#include "media/sound/SoundTestSupport.h"
#include "presentations/SoundPresentation.h"
#include "shell/DesktopRun.h"

namespace {

constexpr const char* kLog = "state/zmplayer/zmplayer.log";
constexpr const char* kTitle = "bell.zm - Zevro Player 3";
constexpr int32_t kRate = 44100;
constexpr double kToneSeconds = 1.0;
constexpr double kToneHertz = 440.0;

struct CWayIn {
    const char* name;
    // "startup.cfg" in the folder the program starts in, when not empty.
    const char* startupConfig;
    const char* arguments;
};

void PrintTo(const CWayIn& way, std::ostream* out)
{
    *out << way.name;
}

const CWayIn kWays[] = {
    {"CommandLine", "", "\"$PWD/bell.zm\" -i -w 640 -h 400"},
    {"StartupConfig", "[Version]\nFileVersion=1\n[Presentation]\nFile=bell.zm\n[Options]\nWidth=640\nHeight=400\n", ""},
};

// The tone in the left channel of what was written: from its first loud
// sample to its last, and its frequency from the rising zero crossings
// between them.
struct CHeardTone {
    double seconds = 0.0;
    double hertz = 0.0;
};

CHeardTone HearTone(const std::string& bytes)
{
    constexpr int32_t kLoud = 1000;
    std::vector<int16_t> left;
    for (size_t at = 0; at + 4 <= bytes.size(); at += 4) {
        int16_t sample = 0;
        std::memcpy(&sample, bytes.data() + at, 2);
        left.push_back(sample);
    }
    size_t first = left.size();
    size_t last = 0;
    for (size_t i = 0; i < left.size(); ++i)
        if (std::abs(left[i]) > kLoud) {
            first = std::min(first, i);
            last = i;
        }
    CHeardTone tone;
    if (first >= left.size())
        return tone;
    tone.seconds = static_cast<double>(last - first + 1) / kRate;
    size_t firstCrossing = 0;
    size_t lastCrossing = 0;
    int32_t crossings = 0;
    for (size_t i = first + 1; i <= last; ++i)
        if (left[i - 1] < 0 && left[i] >= 0) {
            if (crossings++ == 0)
                firstCrossing = i;
            lastCrossing = i;
        }
    if (crossings > 1)
        tone.hertz = (crossings - 1) * static_cast<double>(kRate) / static_cast<double>(lastCrossing - firstCrossing);
    return tone;
}

class DesktopSound : public ::testing::TestWithParam<CWayIn> {};

TEST_P(DesktopSound, APresentationPlayedAtStartIsHeardWhole)
{
    if (!ToolsPresent("Xvfb import"))
        GTEST_SKIP() << "Xvfb and ImageMagick's import are needed (packages xvfb, imagemagick)";
    const CWayIn& way = GetParam();
    CScratchDirectory directory;
    const std::vector<uint8_t> bell = soundtest::SoundPresentation(
        MakeWav(SineFrames(static_cast<int32_t>(kToneSeconds * kRate), kToneHertz)), soundtest::kPlayTheBellOnce);
    directory.Write("bell.zm", std::string(bell.begin(), bell.end()));
    if (*way.startupConfig != '\0')
        directory.Write("startup.cfg", way.startupConfig);
    // The sound's end comes a second after it starts once anything is heard;
    // without a device it never comes.
    directory.Write("run.sh", std::string(DesktopRunFunctions()) + "player=$1; closer=$2; log=" + kLog +
                                  "\n"
                                  "export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=\"$PWD/sound.raw\"\n"
                                  "\"$player\" " +
                                  way.arguments +
                                  " 2>program.log & program=$!\n"
                                  "wait_window '" +
                                  kTitle +
                                  "' || { kill -9 $program; exit 5; }\n"
                                  "wait_line $log 'playing Bell' || echo 'not played'\n"
                                  "wait_line $log 'complete Bell' 120 || echo 'no end heard'\n"
                                  "close_window '" +
                                  kTitle + "' \"$closer\" $program\n");
    const std::string command =
        DesktopRunCommand(directory.Path().string(), std::string(ZMPLAYER_PATH) + " " + X11_CLOSE_WINDOW_PATH);
    std::string output;
    ASSERT_EQ(RunShell(command, &output), 0) << output << DesktopRunLogs(directory);
    EXPECT_EQ(output, "") << DesktopRunLogs(directory);
    const std::string written = directory.Read("sound.raw");
    const CHeardTone tone = HearTone(written);
    EXPECT_NEAR(tone.seconds, kToneSeconds, 0.03 * kToneSeconds) << written.size() << " bytes written\n"
                                                                 << DesktopRunLogs(directory);
    EXPECT_NEAR(tone.hertz, kToneHertz, 0.03 * kToneHertz);
}

INSTANTIATE_TEST_SUITE_P(WaysIn, DesktopSound, ::testing::ValuesIn(kWays),
                         [](const ::testing::TestParamInfo<CWayIn>& info) { return info.param.name; });

}  // namespace
