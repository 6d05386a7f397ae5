/*
 * Finds the text dumps left by crashed processes, parses them and words them for a reader. The
 * folder scan parses each candidate and returns the complete ones oldest first, deleting leftovers
 * whose process no longer runs. Parsing follows a fixed order of lines, so a change in the written
 * format must be matched here. The description and the stack text need only the parsed dump, not
 * the process it came from.
 */
#include "shell/crash/CrashDump.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <sstream>

#include "foundation/errors/StackCapture.h"
#include "foundation/files/WholeFile.h"
#include "shell/crash/CrashDumpFormat.h"

namespace {

// A dump holds a stack and the program's mappings; one far larger is no dump.
constexpr size_t kMaxCrashDumpBytes = size_t{64} << 20;

bool ReadHex(const std::string& text, uint64_t& value)
{
    try {
        size_t used = 0;
        value = std::stoull(text, &used, 16);
        // Text left over after the digits fails: "7f3az" uses 4 of its 5 characters. The
        // conversion throws on no digits or a value too large, hence the catch.
        return used == text.size();
    } catch (const std::exception&) {
        return false;
    }
}

bool ReadField(std::istream& in, const char* name, std::string& value)
{
    std::string line;
    if (!std::getline(in, line))
        return false;
    // The blank belongs to the prefix, so "signal 11" gives "11". Each call uses up a line, even
    // when the name does not match.
    const std::string prefix = std::string(name) + " ";
    if (line.compare(0, prefix.size(), prefix) != 0)
        return false;
    value = line.substr(prefix.size());
    return true;
}

// The phrase of the exception the signal stands for.
std::string CrashPhrase(int32_t signal, int32_t code)
{
    // Each phrase carries its own article, because the description puts it straight after
    // "Caused".
    switch (signal) {
        case SIGSEGV:
            return "an Access Violation";
        case SIGBUS:
            return code == BUS_ADRALN ? "a DataType Misalignment" : "an In Page Error";
        case SIGILL:
            return code == ILL_PRVOPC ? "a Private Instruction" : "an Illegal Instruction";
        case SIGTRAP:
            return "a Breakpoint";
        case SIGABRT:
            return "an Abort";
        case SIGFPE:
            switch (code) {
                case FPE_INTDIV:
                    return "an Integer Divide by Zero";
                case FPE_INTOVF:
                    return "an Integer Overflow";
                case FPE_FLTDIV:
                    return "a Float Divide by Zero";
                case FPE_FLTOVF:
                    return "a Float Overflow";
                case FPE_FLTUND:
                    return "a Float Underflow";
                case FPE_FLTRES:
                    return "a Float Inexact Result";
                case FPE_FLTINV:
                    return "a Float Invalid Operation";
                case FPE_FLTSUB:
                    return "an Array Bounds Exceeded";
                default:
                    break;
            }
            break;
        default:
            break;
    }
    // Reached by signals not listed and by SIGFPE with an unlisted code; signal 8 then reads "an
    // Error:0x8".
    char text[32];
    std::snprintf(text, sizeof text, "an Error:0x%X", static_cast<unsigned>(signal));
    return text;
}

bool IsGone(int pid)
{
    // Signal 0 sends nothing and only tests for the process. Any error other than ESRCH, such as
    // lacking permission, means it may still run. Zero and negative numbers are kept out because
    // kill takes them for groups of processes.
    return pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH;
}

bool ProcessIsGone(const std::string& fileName)
{
    int pid = 0;
    // "crash-1234.dump" gives 1234; a name without a number there is never reported as gone.
    return std::sscanf(fileName.c_str(), "crash-%d", &pid) == 1 && IsGone(pid);
}

// A dump whose offer never ended (its process crashed or was killed while
// offering it): not offered again, so that an offer that crashes cannot come
// back at every start.
bool IsAbandonedOffer(const std::string& fileName)
{
    const size_t mark = fileName.rfind(kCrashDumpOfferingMark);
    if (fileName.rfind("crash-", 0) != 0 || mark == std::string::npos)
        return false;
    int pid = 0;
    // The number after the mark is that of the offering process, not of the one that crashed,
    // which stands after "crash-".
    return std::sscanf(fileName.c_str() + mark + std::strlen(kCrashDumpOfferingMark), "%d", &pid) == 1 && IsGone(pid);
}

}  // namespace

bool ReadCrashDump(const std::string& path, CCrashDump& dump)
{
    const std::optional<std::string> text = ReadWholeTextFile(path, kMaxCrashDumpBytes);
    std::istringstream in(text.value_or(std::string()));
    std::string line;
    // Up to here the caller's dump is untouched; a later failure may leave it partly filled, so it
    // is usable only when the result is true.
    if (!text || !std::getline(in, line) || line != kCrashDumpMagic)
        return false;
    dump = CCrashDump{};
    dump.path = path;
    std::string signal, code, address, pc, frames;
    if (!ReadField(in, "signal", signal) || !ReadField(in, "code", code) || !ReadField(in, "address", address) ||
        !ReadField(in, "pc", pc) || !ReadField(in, "exe", dump.executable) || !ReadField(in, "frames", frames))
        return false;
    try {
        dump.signal = std::stoi(signal);
        dump.code = std::stoi(code);
    } catch (const std::exception&) {
        return false;
    }
    if (!ReadHex(address, dump.faultAddress) || !ReadHex(pc, dump.programCounter))
        return false;
    int count = 0;
    try {
        count = std::stoi(frames);
    } catch (const std::exception&) {
        return false;
    }
    // Checked before the loop, so a damaged count cannot make it run on or go past the format's
    // limit.
    if (count < 0 || count > kCrashDumpMaxFrames)
        return false;
    for (int i = 0; i < count; ++i) {
        uint64_t frame = 0;
        if (!std::getline(in, line) || !ReadHex(line, frame))
            return false;
        dump.frames.push_back(frame);
    }
    if (!std::getline(in, line) || line != kCrashDumpMapsLine)
        return false;
    std::ostringstream maps;
    // Only the end line makes a dump complete. A file cut off among the mappings is otherwise well
    // formed and would pass unnoticed.
    bool complete = false;
    while (std::getline(in, line)) {
        if (line == kCrashDumpEndLine) {
            complete = true;
            break;
        }
        maps << line << '\n';
    }
    dump.maps = maps.str();
    return complete;
}

std::vector<CCrashDump> FindCrashDumps(const std::string& folder)
{
    std::vector<std::pair<std::filesystem::file_time_type, CCrashDump>> found;
    std::error_code error;
    // With the error argument, a folder that cannot be opened gives an empty walk and so an empty
    // list, not an exception.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        // A link is never followed: only files the handler wrote are read.
        if (!entry.is_regular_file(error) || entry.is_symlink(error))
            continue;
        // Tested before the extension, so an abandoned offer is removed whatever its name ends
        // with.
        if (IsAbandonedOffer(name)) {
            std::filesystem::remove(entry.path(), error);
            continue;
        }
        if (name.rfind("crash-", 0) != 0 || entry.path().extension() != ".dump")
            continue;
        CCrashDump dump;
        if (ReadCrashDump(entry.path().string(), dump))
            found.emplace_back(entry.last_write_time(error), std::move(dump));
        else if (ProcessIsGone(name))  // ended normally, or its dump was cut short
            std::filesystem::remove(entry.path(), error);
    }
    // Only the times are compared, so dumps with equal times come in no fixed order.
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<CCrashDump> dumps;
    for (auto& [time, dump] : found)
        dumps.push_back(std::move(dump));
    return dumps;
}

std::string DescribeCrash(const CCrashDump& dump)
{
    char address[32];
    // This is the address of the instruction, not the memory address it failed on, which is held
    // in faultAddress.
    std::snprintf(address, sizeof address, " at 0x%llX", static_cast<unsigned long long>(dump.programCounter));
    return dump.executable + " Caused " + CrashPhrase(dump.signal, dump.code) + address;
}

std::string MakeCrashStackText(const CCrashDump& dump)
{
    std::vector<void*> frames;
    // The addresses belong to another process and mean nothing in this one. They are passed on
    // only as values, to be matched with the dump's own mappings.
    for (uint64_t frame : dump.frames)
        frames.push_back(reinterpret_cast<void*>(static_cast<uintptr_t>(frame)));
    std::string text(64 * 1024, '\0');
    FormatStackTextFromMaps(frames.data(), static_cast<int>(frames.size()), dump.maps.c_str(), text.data(),
                            text.size());
    // The buffer starts as 64 KiB of zeros, so the text is cut at its first terminator to drop the
    // unused rest.
    text.resize(std::char_traits<char>::length(text.c_str()));
    return text;
}
