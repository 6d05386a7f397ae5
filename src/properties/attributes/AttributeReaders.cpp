/*
 * Tells callers through a bool whether an attribute's payload could be read as the type they want.
 * Each reader tests the tag before it touches the payload, so a mismatch is an ordinary false
 * result and not an error.
 */
#include "properties/attributes/AttributeReaders.h"

#include "foundation/math/FloatToInt.h"

bool TryGetBool(const CAttribute& attribute, bool& out)
{
    // No conversion from numbers here: an ELONG holding 1 gives false as the result and leaves the
    // output alone.
    if (attribute.GetType() != EBOOLEAN)
        return false;
    out = attribute.RefBool();
    return true;
}

bool TryGetFloat(const CAttribute& attribute, float& out)
{
    switch (attribute.GetType()) {
        case EFLOAT:
            out = attribute.RefFloat();
            return true;
        case ELONG:
            // Whole numbers beyond 24 bits can lose their last digits: 16777217 arrives as
            // 16777216.
            out = static_cast<float>(attribute.RefLong());
            return true;
        default:
            return false;
    }
}

bool TryGetLong(const CAttribute& attribute, int32_t& out)
{
    switch (attribute.GetType()) {
        case ELONG:
            out = attribute.RefLong();
            return true;
        case EFLOAT:
            // A plain C++ cast is undefined for NaN or a value outside the int32_t range, so the
            // conversion is left to FloatToInt.
            out = FloatToInt(attribute.RefFloat());
            return true;
        default:
            return false;
    }
}

// Copies the payload when the tag is exactly the wanted one.
#define ZM_TRY_COPY(Name, Type, Tag, Ref)             \
    bool Name(const CAttribute& attribute, Type& out) \
    {                                                 \
        if (attribute.GetType() != (Tag))             \
            return false;                             \
        out = attribute.Ref();                        \
        return true;                                  \
    }

ZM_TRY_COPY(TryGetGuid, CGUID, EGUID, RefGuid)
ZM_TRY_COPY(TryGetString, CString, ESTRING, RefString)
ZM_TRY_COPY(TryGetColor, CColor, ECOLOR, RefColor)
ZM_TRY_COPY(TryGetVector2, CVector2, EVECTOR2, RefVector2)
ZM_TRY_COPY(TryGetVector3, CVector3, EVECTOR3, RefVector3)
ZM_TRY_COPY(TryGetRotation, CRotation, EROTATION, RefRotation)
