// Reads arbitrary bytes as a crash dump left by an earlier run: the reader
// takes it or turns it down, and a dump it takes gives its sentence and its
// stack text (the saved module map read by libdw) without a crash or a hang.
#include <cstdint>
#include <string>

#include "MemoryFile.h"
#include "shell/crash/CrashDump.h"
#include "shell/crash/CrashDumpFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 65536)
        return 0;
    const std::string path = WriteInputFile(data, size);
    if (path.empty())
        return 0;
    CCrashDump dump;
    if (!ReadCrashDump(path, dump))
        return 0;
    if (dump.frames.size() > static_cast<size_t>(kCrashDumpMaxFrames) || dump.maps.size() > size)
        __builtin_trap();
    const std::string sentence = DescribeCrash(dump);
    if (sentence.find(" Caused ") == std::string::npos)
        __builtin_trap();
    if (MakeCrashStackText(dump).size() >= 64 * 1024)
        __builtin_trap();
    return 0;
}
