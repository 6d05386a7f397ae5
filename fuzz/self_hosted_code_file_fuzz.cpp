// Drives the reader of the script engine's kept code with arbitrary file
// contents: what it accepts is exactly what the writer makes of the code it
// gives back, and anything else gives no code.
#include <cstdint>
#include <string>
#include <vector>

#include "script/engine/CodeCacheFile.h"

namespace {

const std::string kBuild = "fuzz";
// The seed corpus's signed file was made with this key.
const CCodeCacheKey kKey = {'z', 'm', '-', 'f', 'u', 'z', 'z', '-', 'k', 'e', 'y', '-', '0', '1', '2', '3',
                            '4', '5', '6', '7', '8', '9', 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j'};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> file(data, data + size);
    const std::vector<uint8_t> code = CodeOfCodeCacheFile(file, kBuild, kKey);
    if (!code.empty() && CodeCacheFileBytes(code, kBuild, kKey) != file)
        __builtin_trap();
    // A file the writer made reads back as its code.
    const std::vector<uint8_t> written = CodeCacheFileBytes(file, kBuild, kKey);
    if (!written.empty() && !file.empty() && CodeOfCodeCacheFile(written, kBuild, kKey) != file)
        __builtin_trap();
    return 0;
}
