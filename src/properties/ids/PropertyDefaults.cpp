/*
 * Builds one default attribute per record of the property table, plus two class-specific ones, and
 * hands out pointers and references to them. The first lookup that needs a value constructs the
 * whole set through Defaults(); later ones read it. Table slots share their index with
 * kPropertyTable, which lets a record be turned into its default without a second search.
 */
#include "properties/ids/PropertyDefaults.h"

#include <array>

#include "properties/ids/PropertyTable.h"

namespace {

// The kind decides which field of the record counts: longValue for integers and flags (nonzero is
// true), values for floats and the shared kinds, text for strings. A GUID ignores the record and
// becomes CGUID().
CAttribute MakeDefault(int32_t kind, const CPropertyDefaultValue& v)
{
    CAttribute a;
    switch (kind) {
        case ELONG:
            a.SetLong(v.longValue);
            break;
        case EFLOAT:
            a.SetFloat(v.values[0]);
            break;
        case EBOOLEAN:
            a.SetBool(v.longValue != 0);
            break;
        case ESTRING:
            a.SetString(CString(v.text));
            break;
        case EGUID:
            a.SetGuid(CGUID());
            break;
        case ESHAREDCOLOR:
            a.SetSharedColor(CSharedColor::Make(v.values[0], v.values[1], v.values[2], v.values[3]));
            break;
        case ESHAREDVECTOR3:
            a.SetSharedVector3(CSharedVector3::Make(v.values[0], v.values[1], v.values[2]));
            break;
        case ESHAREDROTATION: {
            auto rotation = CSharedRotation::Make();
            rotation->SetRadians(v.values[0], v.values[1], v.values[2]);
            a.SetSharedRotation(rotation);
            break;
        }
        default:
            ZV_THROW(kErrorGeneric);  // a kind the table does not use
    }
    return a;
}

struct CDefaultAttributes {
    CDefaultAttributes()
    {
        for (int32_t i = 0; i < kPropertyCount; ++i)
            table[static_cast<size_t>(i)] = MakeDefault(kPropertyTable[i].kind, kPropertyTable[i].defaultValue);
        cameraPosition.SetSharedVector3(CSharedVector3::Make(0.0f, 0.0f, -600.0f));
        soundLoop.SetBool(true);
    }

    std::array<CAttribute, kPropertyCount> table;
    CAttribute cameraPosition;
    CAttribute soundLoop;
};

const CDefaultAttributes& Defaults()
{
    // If building throws, the static stays unbuilt and the next call tries again.
    static const CDefaultAttributes defaults;
    return defaults;
}

}  // namespace

const CAttribute* FindPropertyDefault(int32_t id)
{
    const CPropertyInfo* info = FindPropertyInfo(id);
    if (!info)
        return nullptr;
    // The pointer distance is the index: a record at kPropertyTable + 2 yields slot 2.
    return &Defaults().table[static_cast<size_t>(info - kPropertyTable)];
}

const CAttribute& GetCameraPositionDefault()
{
    return Defaults().cameraPosition;
}
const CAttribute& GetSoundLoopDefault()
{
    return Defaults().soundLoop;
}
