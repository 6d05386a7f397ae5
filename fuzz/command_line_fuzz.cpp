// Runs arbitrary arguments through the player's command line: parsed into a
// frame's options as the program gets them and merged into the effective
// map, and joined into the line plug-ins are shown. Every option kept passes
// the map's own check; plain arguments come back from the line's split as
// they went in, and an option of the line is always a whole argument.
//
// Layout: the arguments, separated by NUL bytes.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "shell/config/StartupConfig.h"
#include "shell/options/CommandLine.h"
#include "shell/options/FrameOptions.h"
#include "shell/options/OptionMap.h"

namespace {

bool AllPassTheirCheck(const COptionMap& map)
{
    COptionMap checked;
    for (const auto& [key, value] : map.GetPairs())
        if (!checked.Set(key, value))
            return false;
    return true;
}

// No blank, no quote, not empty: such an argument must be one token.
bool IsPlain(const std::string& argument)
{
    return !argument.empty() && argument.find_first_of(" \"") == std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 16384)
        return 0;
    std::vector<std::string> arguments;
    std::string current;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            arguments.push_back(current);
            current.clear();
        } else {
            current.push_back(static_cast<char>(data[i]));
        }
    }
    if (!current.empty() || arguments.empty())
        arguments.push_back(current);

    bool plain = true;
    for (const std::string& argument : arguments)
        plain = plain && IsPlain(argument);
    const std::string line = CCommandLine::Join(arguments);
    if (plain && line.size() > 0 && CCommandLine::Split(line, ' ') != arguments)
        __builtin_trap();

    CCommandLine parsed;
    parsed.Parse(line);
    for (const auto& [name, values] : parsed.GetOptions()) {
        if (!CCommandLine::IsOptionName(name) || values.empty() || parsed.GetCount(name) < 1)
            __builtin_trap();
        // An option of the line is a whole argument, less its quotes.
        // (clang before 16 cannot capture a structured binding.)
        const std::string& option = name;
        const auto whole = [&option](std::string argument) {
            std::erase(argument, '"');
            return argument == option;
        };
        if (std::none_of(arguments.begin(), arguments.end(), whole))
            __builtin_trap();
    }

    // A base with no "startup.cfg" and no default presentation: only the
    // command line counts.
    const CString base(u"/nonexistent-zm-fuzz/dir/");
    CFrameOptions frame;
    ParseCommandLine(frame, arguments, base);
    if (frame.viewState < kViewNormal || frame.viewState > kViewTestInfo || !AllPassTheirCheck(frame.commandLineMap))
        __builtin_trap();
    const COptionMap effective = BuildEffectiveOptions(frame, base);
    if (!AllPassTheirCheck(effective))
        __builtin_trap();
    return 0;
}
