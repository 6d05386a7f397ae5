// Reads arbitrary text (the input taken as UTF-16 units) as the value of a
// behaviour parameter of every type, then writes it back: every outcome must
// be a value or the generic failure, never a crash or an over-read.
#include <cstdint>
#include <cstring>
#include <vector>

#include "foundation/errors/ZVException.h"
#include "properties/containers/BVSParam.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<char16_t> units(size / 2);
    if (!units.empty())
        std::memcpy(units.data(), data, units.size() * 2);
    const CString text(units.data(), static_cast<int32_t>(units.size()));

    for (int32_t type = 0; type <= 19; ++type) {
        CBVSParam parameter;
        try {
            parameter.SetType(type);
        } catch (const CZVExceptionClass&) {
        }
        try {
            parameter.SetValueFromText(text);
            parameter.SetValueFromText(parameter.GetValueText());
            parameter.GetValueAsText();
        } catch (const CZVExceptionClass&) {
        }
    }
    return 0;
}
