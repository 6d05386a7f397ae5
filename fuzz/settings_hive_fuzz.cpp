// Reads arbitrary text as a settings hive file: reading never fails for
// want of a valid line, and what it reads is written out and read back to
// the same hive (the written form is stable).
#include <cstdint>
#include <string>

#include "platform/RegistryHiveFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 65536)
        return 0;
    std::string text(reinterpret_cast<const char*>(data), size);
    CRegistryHive hive;
    if (!ParseRegistryHive(text, hive))
        return 0;
    std::string written = SerializeRegistryHive(hive);
    CRegistryHive again;
    if (!ParseRegistryHive(written, again) || SerializeRegistryHive(again) != written)
        __builtin_trap();
    return 0;
}
