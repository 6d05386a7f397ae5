// A crash dump written by the crash handler, read back at a later start:
// the signal, the frames and the crashed process's module map, from which
// the stack text (symbols, files, lines) and the exception sentence are made.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct CCrashDump {
    std::string path;
    int32_t signal = 0;
    int32_t code = 0;
    uint64_t faultAddress = 0;
    uint64_t programCounter = 0;
    std::string executable;
    std::vector<uint64_t> frames;
    std::string maps;
};

// False for a file that is not a complete dump (empty: a run still going or
// one that ended normally; cut short; something else).
bool ReadCrashDump(const std::string& path, CCrashDump& dump);
// The complete dumps in folder, oldest first; links are never followed.
// Other dump files of processes that are gone (empty, or cut short) are
// removed on the way, and so are dumps whose offering process ended before
// the user answered (an offer that crashed is not made again).
std::vector<CCrashDump> FindCrashDumps(const std::string& folder);

// "<executable> Caused <what> at 0x<instruction address>".
std::string DescribeCrash(const CCrashDump& dump);
// One line per frame with module, symbol, file and line, innermost first.
std::string MakeCrashStackText(const CCrashDump& dump);
