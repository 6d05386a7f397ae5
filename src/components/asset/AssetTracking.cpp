#include "components/asset/AssetTracking.h"

#include <string>
#include <unordered_map>

#include "foundation/values/ComponentTypes.h"

namespace {

// Records keep their type name as a static 8-bit text; the table's names are
// UTF-16, so their 8-bit copies are made once and live as long as the process.
const char* TrackedTypeNameOf(int32_t typeCode)
{
    static const std::unordered_map<uint32_t, std::string> names = [] {
        std::unordered_map<uint32_t, std::string> made;
        for (const ComponentTypeInfo& row : GetComponentTypeTable())
            if (row.Name[0] != u'\0')
                made.emplace(row.TypeCode, CString(row.Name).GetNarrowText());
        return made;
    }();
    const auto found = names.find(static_cast<uint32_t>(typeCode));
    return found != names.end() ? found->second.c_str() : "CAsset";
}

}  // namespace

CAssetTracking::CAssetTracking(int32_t typeCode, int32_t size) : CTrackedObjectBase(TrackedTypeNameOf(typeCode), size)
{
}
