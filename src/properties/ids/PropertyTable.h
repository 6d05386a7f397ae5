// The property identifiers as compile-time records: number, name, kind,
// default and group of each, generated from PropertyTable.def. The default
// attributes, the per-class lists and the typed accessors are all built from
// these records.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "properties/attributes/Attribute.h"

// The runs of identifiers that are generated together.
enum class EPropertyGroup : uint8_t {
    Parent,
    Object,
    Buffer,
    PresentationSettings,
    Timing,
    Priority,
    Asset,
    Scene,
    AnimationTrack,
    Node,
    Group,
    Camera,
    Light,
    Layer,
    Material,
    TextureMapping,
    Image,
    Playable,
    Connect,
    Audio,
    Music,
    Sound,
    TimeContextSettings,
    Text,
    Opacity,
    Remote,
};

// A default value as written in the table; `form` is the kind it was written
// for, so that the table cannot give a property a default of another kind.
struct CPropertyDefaultValue {
    int32_t form = EEMPTY;
    int32_t longValue = 0;
    float values[4] = {};
    const char16_t* text = nullptr;
};

constexpr CPropertyDefaultValue DefLong(int32_t v)
{
    return {ELONG, v, {}, nullptr};
}
constexpr CPropertyDefaultValue DefFloat(float v)
{
    return {EFLOAT, 0, {v, 0, 0, 0}, nullptr};
}
constexpr CPropertyDefaultValue DefBool(bool v)
{
    return {EBOOLEAN, v ? 1 : 0, {}, nullptr};
}
constexpr CPropertyDefaultValue DefText(const char16_t* v)
{
    return {ESTRING, 0, {}, v};
}
constexpr CPropertyDefaultValue DefGuid()
{
    return {EGUID, 0, {}, nullptr};
}
constexpr CPropertyDefaultValue DefColor(float r, float g, float b, float a)
{
    return {ESHAREDCOLOR, 0, {r, g, b, a}, nullptr};
}
constexpr CPropertyDefaultValue DefVector(float x, float y, float z)
{
    return {ESHAREDVECTOR3, 0, {x, y, z, 0}, nullptr};
}
constexpr CPropertyDefaultValue DefRotation(float x, float y, float z)
{
    return {ESHAREDROTATION, 0, {x, y, z, 0}, nullptr};
}

struct CPropertyInfo {
    int32_t id;
    const char16_t* name;      // as lookups return it
    const char16_t* accessor;  // the name its generated accessors carry
    int32_t kind;
    CPropertyDefaultValue defaultValue;
    EPropertyGroup group;
};

// kProperty<accessor name>: kPropertyPosition = 50, kPropertyAssetName = 36 ...
enum EPropertyId : int32_t {
#define ZM_PROPERTY(id, name, accessor, kind, def, group) kProperty##accessor = id,
#include "properties/ids/PropertyTable.def"
};

inline constexpr CPropertyInfo kPropertyTable[] = {
#define ZM_PROPERTY(id, name, accessor, kind, def, group) \
    {id, u"" #name, u"" #accessor, kind, def, EPropertyGroup::group},
#include "properties/ids/PropertyTable.def"
};

inline constexpr int32_t kPropertyCount = static_cast<int32_t>(std::size(kPropertyTable));
inline constexpr int32_t kLastPropertyId = 201;  // numbers above belong to the script layer

namespace PropertyTableChecks {
// Every default is of its property's kind, and identifiers ascend within 1..201.
consteval bool IsConsistent()
{
    int32_t previous = 0;
    for (const CPropertyInfo& info : kPropertyTable) {
        if (info.defaultValue.form != info.kind || info.id <= previous || info.id > kLastPropertyId)
            return false;
        previous = info.id;
    }
    return true;
}
static_assert(IsConsistent(), "the property table lists each identifier once, in order, with a default of its kind");
}  // namespace PropertyTableChecks

// The record of an identifier; null for a number that names no property.
const CPropertyInfo* FindPropertyInfo(int32_t id);
// The records of one group, in ascending order.
std::span<const CPropertyInfo> GetGroupProperties(EPropertyGroup group);
