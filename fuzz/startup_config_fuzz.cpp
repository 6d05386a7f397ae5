// Reads arbitrary text as "startup.cfg": the profile reader's lookups keep
// within the caller's buffer sizes, reading the file and reading its text
// agree, and every option the file gives passes the option map's own check.
#include <cstdint>
#include <string>
#include <vector>

#include "MemoryFile.h"
#include "shell/config/ProfileFile.h"
#include "shell/config/StartupConfig.h"
#include "shell/options/OptionMap.h"

namespace {

// The first section's name as the file spells it, so that lookups also hit
// sections the fuzzer invents.
std::string FirstSectionName(const std::string& text)
{
    const size_t open = text.find('[');
    if (open == std::string::npos)
        return "Options";
    const size_t close = text.find(']', open);
    return text.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 65536)
        return 0;
    const std::string path = WriteInputFile(data, size);
    if (path.empty())
        return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);

    CProfileFile fromText;
    fromText.LoadText(text);
    CProfileFile fromFile;
    if (!fromFile.Load(path))
        __builtin_trap();

    for (const std::string& section :
         {std::string("Version"), std::string("Presentation"), std::string("Options"), FirstSectionName(text)}) {
        for (size_t bytes : {size_t{0}, size_t{1}, size_t{2}, size_t{7}, CStartupConfig::kKeyListBytes}) {
            const std::vector<std::string> names = fromText.GetKeyNames(section, bytes);
            if (names != fromFile.GetKeyNames(section, bytes))
                __builtin_trap();
            size_t used = names.empty() ? 0 : 1;
            for (const std::string& name : names) {
                used += name.size() + 1;
                const std::string value = fromText.GetString(section, name, "-", bytes);
                if ((bytes == 0 && !value.empty()) || (bytes > 0 && value.size() > bytes - 1))
                    __builtin_trap();
                fromText.GetInt(section, name, -1);
            }
            if (used > bytes)
                __builtin_trap();
        }
    }

    COptionMap map;
    ReadStartupConfig(path, map);
    COptionMap checked;
    for (const auto& [key, value] : map.GetPairs())
        if (!checked.Set(key, value))
            __builtin_trap();
    return 0;
}
