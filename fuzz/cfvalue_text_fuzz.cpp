// Reads arbitrary text (the input taken as UTF-16 units) as every kind of
// canonical-form value, through a STRING's conversions and through each kind's
// own text setter: every outcome must be a value, a refusal or the canonical
// form's own exception, never a crash or an over-read.
#include <cstdint>
#include <cstring>
#include <vector>

#include "zmfile/cf/CFValueHolder.h"
#include "zmfile/cf/CanonicalException.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<char16_t> units(size / 2);
    if (!units.empty())
        std::memcpy(units.data(), data, units.size() * 2);
    CCFWideString text;
    text.Assign(units.data(), static_cast<int32_t>(units.size()));

    const std::unique_ptr<CCFValue> source = CCFValue::NewString(text);
    for (int32_t kind = 0; kind <= 12; ++kind) {
        try {
            if (std::unique_ptr<CCFValue> converted = source->ConvertTo(kind)) {
                CCFWideString back;
                converted->GetString(back);
            }
        } catch (const Zevro::CCanonicalException&) {
        }
    }

    const std::unique_ptr<CCFValue> targets[] = {
        CCFValue::NewFloat(0),
        CCFValue::NewBool(0),
        CCFValue::NewLong(0),
        CCFValue::NewVector2(CVector2()),
        CCFValue::NewVector3(CVector3()),
        CCFValue::NewRotation(CRotation()),
        CCFValue::NewColor(CCFColor()),
        CCFValue::NewGuid(CGUID()),
        CCFValue::NewStringList(CCFWideStringArray()),
    };
    for (const std::unique_ptr<CCFValue>& target : targets) {
        target->SetString(text);
        CCFWideString formatted;
        target->GetString(formatted);
    }
    return 0;
}
