/*
 * Gathers facts about the machine into the fields of a CSystemInfo and writes them out as an XML
 * tree. Collect() has to run first, using one helper for each kind of source; WriteXml() then only
 * reads the stored fields. The helpers that read files put root in front of absolute paths, so an
 * empty root means the running system. A file that gives no text is treated as empty, and its
 * helper then finds no value. Host name, kernel and locale come from the running system whatever
 * root is.
 */
#include "shell/crash/SystemInfo.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <optional>
#include <sstream>

#include "foundation/files/WholeFile.h"
#include "shell/crash/XmlText.h"

namespace {

// The system's own small text files; one far larger is not read.
constexpr size_t kMaxInfoBytes = size_t{16} << 20;

std::string Trim(const std::string& text)
{
    // Once first is found, the second search must succeed too: "  ab " gives 2 and 3, and 3 - 2 +
    // 1 keeps the two letters.
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// "key: value" lines (/proc) or "KEY=value" lines (os-release) of one file.
bool SplitLine(const std::string& line, char separator, std::string& key, std::string& value)
{
    // Splits at the first separator only, so a value may hold more of them; without one, key and
    // value are left untouched.
    const size_t at = line.find(separator);
    if (at == std::string::npos)
        return false;
    key = Trim(line.substr(0, at));
    value = Trim(line.substr(at + 1));
    return true;
}

std::string Unquote(const std::string& value)
{
    // The size test keeps a lone quote from counting as both the opening and the closing mark.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

std::string ReadOsName(const std::string& root)
{
    std::optional<std::string> text = ReadWholeTextFile(root + "/etc/os-release", kMaxInfoBytes);
    if (!text)
        text = ReadWholeTextFile(root + "/usr/lib/os-release", kMaxInfoBytes);
    std::istringstream file(text.value_or(std::string()));
    std::string line, key, value, name, pretty;
    while (std::getline(file, line)) {
        if (!SplitLine(line, '=', key, value))
            continue;
        if (key == "PRETTY_NAME")
            pretty = Unquote(value);
        else if (key == "NAME")
            name = Unquote(value);
    }
    // Chosen after the loop, since the two keys may come in either order.
    return pretty.empty() ? name : pretty;
}

std::string ReadMemTotal(const std::string& root)
{
    std::istringstream file(ReadWholeTextFile(root + "/proc/meminfo", kMaxInfoBytes).value_or(std::string()));
    std::string line, key, value;
    while (std::getline(file, line))
        if (SplitLine(line, ':', key, value) && key == "MemTotal") {
            // For a value like "16314512 kB" the extraction stops at the blank, so only the number
            // is kept.
            std::istringstream number(value);
            std::string kilobytes;
            number >> kilobytes;
            return kilobytes;
        }
    return std::string();
}

std::string ReadMaxClock(const std::string& root, size_t index)
{
    std::istringstream file(
        ReadWholeTextFile(root + "/sys/devices/system/cpu/cpu" + std::to_string(index) + "/cpufreq/cpuinfo_max_freq",
                          kMaxInfoBytes)
            .value_or(std::string()));
    long kilohertz = 0;
    // The read also fails on an empty stream, so a missing file gives an empty string. The file
    // counts in kHz: 3600000 becomes "3600".
    if (!(file >> kilohertz) || kilohertz <= 0)
        return std::string();
    return std::to_string(kilohertz / 1000);
}

std::vector<CProcessorInfo> ReadProcessors(const std::string& root)
{
    std::vector<CProcessorInfo> processors;
    std::istringstream file(ReadWholeTextFile(root + "/proc/cpuinfo", kMaxInfoBytes).value_or(std::string()));
    std::string line, key, value, family, model, stepping;
    // The version's parts arrive on separate lines, so they are held until the processor's block
    // ends and then joined. Clearing them keeps one processor's numbers out of the next; without a
    // family no version is set.
    auto finish = [&] {
        if (processors.empty())
            return;
        CProcessorInfo& last = processors.back();
        if (!family.empty())
            last.version = "Family " + family + " Model " + model + " Stepping " + stepping;
        family.clear();
        model.clear();
        stepping.clear();
    };
    while (std::getline(file, line)) {
        if (!SplitLine(line, ':', key, value))
            continue;
        if (key == "processor") {
            // Must come before emplace_back(), because finish() writes to the last element, which
            // is still the previous processor.
            finish();
            processors.emplace_back();
            processors.back().deviceId = "CPU" + value;
            continue;
        }
        if (processors.empty())
            continue;
        // Taken anew for each line, since emplace_back() may move the elements. A clock of
        // "2400.123" is stored as "2400".
        CProcessorInfo& p = processors.back();
        if (key == "vendor_id" || key == "CPU implementer")
            p.manufacturer = value;
        else if (key == "model name" || key == "Model name")
            p.name = value;
        else if (key == "cpu MHz")
            p.currentClockSpeed = value.substr(0, value.find('.'));
        else if (key == "cpu family")
            family = value;
        else if (key == "model")
            model = value;
        else if (key == "stepping")
            stepping = value;
    }
    finish();
    for (size_t i = 0; i < processors.size(); ++i)
        processors[i].maxClockSpeed = ReadMaxClock(root, i);
    // Without /proc the count still comes from the system.
    if (processors.empty() && root.empty()) {
        // Not reached with a root given, so a test does not pick up the processors of its own
        // machine. If sysconf() fails it returns -1 and the loop adds nothing.
        const long online = sysconf(_SC_NPROCESSORS_ONLN);
        for (long i = 0; i < online; ++i)
            processors.push_back({"", "CPU" + std::to_string(i), "", "", "", ""});
    }
    return processors;
}

// "en_US.UTF-8" gives the locale and "US".
void ReadLocale(std::string& locale, std::string& country)
{
    // The first variable that is set and not empty wins, so LC_ALL overrides the other two.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value) {
            locale = value;
            break;
        }
    }
    // In "en_US.UTF-8" the underscore is at 2 and the dot at 5, so 5 - 2 - 1 characters are taken.
    // Without "." or "@" the length is huge and substr() stops at the end. "C" has no underscore
    // and leaves country unchanged.
    const size_t underscore = locale.find('_');
    if (underscore != std::string::npos)
        country = locale.substr(underscore + 1, locale.find_first_of(".@", underscore) - underscore - 1);
}

}  // namespace

void CSystemInfo::Collect(const std::vector<CScreenInfo>& screenList, const GLStringsSource& glStrings,
                          const std::string& root)
{
    // Zero-filled and passed one byte short, so the name stays terminated even if it was cut.
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) == 0)
        computerName = host;
    visibleMemory = ReadMemTotal(root);
    ReadLocale(locale, countryCode);
    osName = ReadOsName(root);
    utsname names{};
    if (uname(&names) == 0)
        osVersion = std::string(names.sysname) + " " + names.release + " " + names.version + " " + names.machine;
    processors = ReadProcessors(root);
    screens = screenList;
    // Calling an empty function would throw, so without a source gl is left alone.
    if (glStrings)
        gl = glStrings();
}

// level is the depth of Config2 itself; the elements inside sit one to three tabs deeper.
// AppendXmlAttribute() escapes the values, so the stored text needs no preparation.
void CSystemInfo::WriteXml(std::u16string& out, int level) const
{
    AppendTabs(out, level);
    out += u"<Config2";
    AppendXmlAttribute(out, u"Name", computerName);
    AppendXmlAttribute(out, u"VisibleMemory", visibleMemory);
    out += u">\n";

    AppendTabs(out, level + 1);
    out += u"<OS2";
    AppendXmlAttribute(out, u"CountryCode", countryCode);
    AppendXmlAttribute(out, u"Locale", locale);
    AppendXmlAttribute(out, u"Name", osName);
    AppendXmlAttribute(out, u"Version", osVersion);
    out += u"></OS2>\n";

    AppendTabs(out, level + 1);
    out += u"<ProcessorConfig";
    AppendXmlAttribute(out, u"NumProcs", std::to_string(processors.size()));
    out += u">\n";
    for (const CProcessorInfo& p : processors) {
        AppendTabs(out, level + 2);
        out += u"<Processor2";
        AppendXmlAttribute(out, u"CurrentClockSpeed", p.currentClockSpeed);
        AppendXmlAttribute(out, u"Manufacturer", p.manufacturer);
        AppendXmlAttribute(out, u"MaxClockSpeed", p.maxClockSpeed);
        AppendXmlAttribute(out, u"Name", p.name);
        AppendXmlAttribute(out, u"Version", p.version);
        out += u"></Processor2>\n";
    }
    AppendTabs(out, level + 1);
    out += u"</ProcessorConfig>\n";

    AppendTabs(out, level + 1);
    out += u"<VideoConfig>\n";
    for (const CScreenInfo& screen : screens) {
        AppendTabs(out, level + 2);
        out += u"<DisplayConfig";
        AppendXmlAttribute(out, u"Name", screen.name);
        AppendXmlAttribute(out, u"ColorDepth", std::to_string(screen.colorDepth));
        AppendXmlAttribute(out, u"HResolution", std::to_string(screen.width));
        // Rounds to the nearest whole number: 59.94 + 0.5 is cut to 60.
        AppendXmlAttribute(out, u"RefreshRate", std::to_string(static_cast<long>(screen.refreshRate + 0.5)));
        AppendXmlAttribute(out, u"VResolution", std::to_string(screen.height));
        out += u"></DisplayConfig>\n";
    }
    AppendTabs(out, level + 2);
    out += u"<VideoAdapter>\n";
    AppendTabs(out, level + 3);
    out += u"<VideoChipsets";
    AppendXmlAttribute(out, u"DriverVersion", gl.version);
    AppendXmlAttribute(out, u"VideoProcessor", gl.renderer);
    AppendXmlAttribute(out, u"Vendor", gl.vendor);
    out += u"></VideoChipsets>\n";
    AppendTabs(out, level + 2);
    out += u"</VideoAdapter>\n";
    AppendTabs(out, level + 1);
    out += u"</VideoConfig>\n";
    AppendTabs(out, level);
    out += u"</Config2>\n";
}
