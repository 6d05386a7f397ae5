/*
 * Hands out default-constructed value objects through one shared template, which clears the
 * caller's pointer first and turns an exception from a constructor into a returned code.
 */
#include "components/asset/TypesFactory.h"

#include <new>

#include "foundation/errors/ZVException.h"
#include "foundation/math/Color.h"
#include "foundation/math/Matrix44.h"
#include "foundation/math/Rotation.h"
#include "foundation/math/Vector2.h"
#include "foundation/math/Vector3.h"

namespace {

template <class Value>
uint32_t CreateValue(Value** out)
{
    if (!out)
        return kErrorGeneric;
    *out = nullptr;
    try {
        *out = new (std::nothrow) Value();
        // Also reached when the allocation gives null, so a caller must test the pointer as well
        // as the code.
        return 0;
    } catch (const CZVExceptionClass& e) {
        return e.GetCode();
    } catch (...) {
        return kErrorGeneric;
    }
}

}  // namespace

uint32_t CTypesFactory::CreateColor(CColor** out)
{
    return CreateValue(out);
}

uint32_t CTypesFactory::CreateMatrix(CMatrix44** out)
{
    return CreateValue(out);
}

uint32_t CTypesFactory::CreateVector2(CVector2** out)
{
    return CreateValue(out);
}

uint32_t CTypesFactory::CreateVector3(CVector3** out)
{
    return CreateValue(out);
}

uint32_t CTypesFactory::CreateRotation(CRotation** out)
{
    return CreateValue(out);
}

CTypesFactory& GetTypesFactory()
{
    // A function-local static: concurrent first calls still construct it once.
    static CTypesFactory factory;
    return factory;
}
