// Drives the reader of the script engine's kept self-hosted code with
// arbitrary file contents: what it accepts is exactly what the writer makes
// of the code it gives back, and anything else gives no code.
#include <cstdint>
#include <vector>

#include "script/engine/SelfHostedCodeCache.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> file(data, data + size);
    const std::vector<uint8_t> code = SelfHostedCodeOfFile(file);
    if (!code.empty() && SelfHostedCodeFileBytes(code) != file)
        __builtin_trap();
    // A file the writer made reads back as its code.
    const std::vector<uint8_t> written = SelfHostedCodeFileBytes(file);
    if (!written.empty() && !file.empty() && SelfHostedCodeOfFile(written) != file)
        __builtin_trap();
    return 0;
}
