/*
 * Fills a frame's options from its arguments. CCommandLine groups the arguments, a few options set
 * fields of the frame directly, and the rest go as text into the command-line map, mostly driven
 * by tables that tie spellings to keys. The map checks each value and keeps the last one it
 * accepts, so the order of the Set calls decides which spelling wins. A line given as text is
 * split first and then takes the same path.
 */
#include "shell/options/FrameOptions.h"

#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "foundation/net/SourceName.h"
#include "shell/options/CommandLine.h"

namespace {

struct ValueOption {
    const char* name;  // nullptr: the bare argument
    int32_t key;
    bool isFile;
};

// In this order, so that a later spelling overwrites an earlier one: -width
// wins over -w, -file over -f, and -f over the bare argument.
constexpr ValueOption kValueOptions[] = {
    {nullptr, OPTION_FILE, true},
    {"-f", OPTION_FILE, true},
    {"-file", OPTION_FILE, true},
    {"-coop", OPTION_COOP, false},
    {"-cooperativemode", OPTION_COOP, false},
    {"-w", OPTION_WIDTH, false},
    {"-width", OPTION_WIDTH, false},
    {"-h", OPTION_HEIGHT, false},
    {"-height", OPTION_HEIGHT, false},
    {"-pw", OPTION_PWIDTH, false},
    {"-pwidth", OPTION_PWIDTH, false},
    {"-presentationwidth", OPTION_PWIDTH, false},
    {"-ph", OPTION_PHEIGHT, false},
    {"-pheight", OPTION_PHEIGHT, false},
    {"-presentationheight", OPTION_PHEIGHT, false},
    {"-s", OPTION_SCALE, false},
    {"-scale", OPTION_SCALE, false},
    {"-b", OPTION_BORDERCOLOR, false},
    {"-bordercolor", OPTION_BORDERCOLOR, false},
    {"-v", OPTION_VIEW, false},
    {"-view", OPTION_VIEW, false},
    {"-fr", OPTION_RENDERER, false},
};

// Counts by presence alone: "-q 0" still stores "1" under OPTION_QUIET.
struct Switch {
    const char* name;
    int32_t key;
};

constexpr Switch kSwitches[] = {
    {"-q", OPTION_QUIET},         {"-quiet", OPTION_QUIET},   {"-GL_OFF", OPTION_GL_OFF},
    {"-DX7_OFF", OPTION_DX7_OFF}, {"-SW_OFF", OPTION_SW_OFF},
};

struct DisableWord {
    const char* word;
    int32_t key;
};

constexpr DisableWord kDisableWords[] = {
    {"exit", OPTION_DISABLE_EXIT},       {"switch", OPTION_DISABLE_SWITCH}, {"splash", OPTION_DISABLE_SPLASH},
    {"plugins", OPTION_DISABLE_PLUGINS}, {"pwnds", OPTION_DISABLE_PWNDS},
};

// Each value of the option is matched on its own, without regard to ASCII case: "-d Exit splash"
// sets keys 10 and 12. Words not in the table are ignored, and an absent option has count -1, so
// the loop does not run.
void SetDisableWords(COptionMap& map, const CCommandLine& line, const char* option)
{
    const int32_t count = line.GetCount(option);
    for (int32_t i = 0; i < count; ++i) {
        const std::u16string word = CString::FromAnsi(line.GetValue(option, i).c_str()).ToU16String();
        for (const DisableWord& entry : kDisableWords)
            if (IsOneOfWords(word, {entry.word}))
                map.Set(entry.key, std::string("1"));
    }
}

// atol / atof: the leading number, 0 when there is none.
int32_t LeadingLong(const std::string& text)
{
    return static_cast<int32_t>(std::strtol(text.c_str(), nullptr, 10));
}

void ReadSpeedometer(CSpeedometerSettings& speedometer, const CCommandLine& line)
{
    // With fewer than three values the settings stay as they were. "-speedo 10 200 40" gives
    // startFrame 10, endFrame 200 and frameTimeMs 40; the missing fourth value makes referenceTime
    // 0, not its initial -1.
    if (line.GetCount("-speedo") < 3)
        return;
    speedometer.startFrame = LeadingLong(line.GetValue("-speedo", 0, "-1"));
    speedometer.endFrame = LeadingLong(line.GetValue("-speedo", 1, "-1"));
    speedometer.frameTimeMs = LeadingLong(line.GetValue("-speedo", 2, "-1"));
    speedometer.referenceTime = static_cast<float>(std::strtod(line.GetValue("-speedo", 3, "0").c_str(), nullptr));
}

}  // namespace

CString GetFrameBase()
{
    std::vector<char> buffer(4096);
    // getcwd fails when the path does not fit the buffer, for one; the root stands in then.
    if (getcwd(buffer.data(), buffer.size()) == nullptr)
        return CString(u"/");
    std::string base(buffer.data());
    if (base.empty() || base.back() != '/')
        base.push_back('/');
    return CString::FromAnsi(base.c_str());
}

void ParseCommandLine(CFrameOptions& frame, const std::string& commandLine, const CString& base)
{
    // The frame's stored line is joined again from these tokens, so it can differ from the text
    // given here.
    ParseCommandLine(frame, CCommandLine::Split(commandLine, ' '), base);
}

void ParseCommandLine(CFrameOptions& frame, const std::vector<std::string>& arguments, const CString& base)
{
    frame.commandLine = CCommandLine::Join(arguments);
    frame.arguments = arguments;
    CCommandLine line;
    line.ParseArguments(arguments);
    COptionMap& map = frame.commandLineMap;

    // Later tests overwrite the view state set by earlier ones: "-help -t x" ends in kViewTest and
    // so goes past the usage return below.
    if (line.Has("-help"))
        frame.viewState = kViewUsage;
    for (const char* test : {"-t", "-test"}) {
        if (line.Has(test)) {
            frame.viewState = kViewTest;
            map.Set(OPTION_TEST, line.GetValue(test, 0));
        }
    }
    if (line.Has("-testInfo")) {
        frame.viewState = kViewTestInfo;
        // Stored as written, without CanonicalSourceName; a bare argument or "-f" replaces it in
        // the table loop below.
        map.Set(OPTION_FILE, line.GetValue("-testInfo", 0));
    }
    // The usage box needs nothing more, and a malformed rest cannot matter.
    if (frame.viewState == kViewUsage)
        return;
    if (line.Has("-i") || line.Has("-ignore"))
        frame.ignoreConfig = true;

    // "-w 640 -width 800" ends as 800, but "-w 640 -width abc" stays 640, as the map refuses a
    // width that is not all digits.
    for (const ValueOption& option : kValueOptions) {
        const std::string value = option.name == nullptr ? line.GetBareArgument() : line.GetValue(option.name, 0);
        // Empty means absent or given without a value; either way the key keeps what it had.
        if (value.empty())
            continue;
        if (option.isFile)
            map.Set(option.key, CanonicalSourceName(CString::FromAnsi(value.c_str()), base));
        else
            map.Set(option.key, value);
    }
    for (const Switch& option : kSwitches)
        if (line.Has(option.name))
            map.Set(option.key, std::string("1"));
    SetDisableWords(map, line, "-d");
    SetDisableWords(map, line, "-disable");

    const std::string speedTest = line.GetValue("-speedTest", 0);
    if (!speedTest.empty())
        map.Set(OPTION_SPEEDTEST, speedTest);
    const std::string speedTestURL = line.GetValue("-speedTest", 1);
    if (!speedTestURL.empty())
        map.Set(OPTION_SPEEDTEST_URL, speedTestURL);
    const std::string loadDuration = line.GetValue("-loadDuration", 0);
    if (!loadDuration.empty())
        map.Set(OPTION_LOADDURATION, loadDuration);
    ReadSpeedometer(frame.speedometer, line);
}
