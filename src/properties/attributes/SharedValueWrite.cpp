/*
 * Assigns one shared value's contents into another's object, after matching the tags and then
 * checking that both handles hold something.
 */
#include "properties/attributes/SharedValueWrite.h"

#include "properties/attributes/Attribute.h"

namespace {

template <class Handle>
bool WriteThrough(const Handle& stored, const Handle& value)
{
    // Both handles are dereferenced below, so an empty one on either side ends the write first.
    if (stored.IsEmpty() || value.IsEmpty())
        return false;
    *stored = *value;
    return true;
}

}  // namespace

bool WriteSharedThrough(CAttribute& stored, const CAttribute& value)
{
    // Equal tags let the switch look at one side only and still pick the right accessor for both.
    if (stored.GetType() != value.GetType())
        return false;
    switch (value.GetType()) {
        case ESHAREDVECTOR2:
            return WriteThrough(stored.RefSharedVector2(), value.RefSharedVector2());
        case ESHAREDVECTOR3:
            return WriteThrough(stored.RefSharedVector3(), value.RefSharedVector3());
        case ESHAREDCOLOR:
            return WriteThrough(stored.RefSharedColor(), value.RefSharedColor());
        case ESHAREDROTATION:
            return WriteThrough(stored.RefSharedRotation(), value.RefSharedRotation());
        default:
            return false;
    }
}
