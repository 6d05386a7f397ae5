// The renderers' way back from a submitted item to its component.
#pragma once

#include <cstdint>

#include "components/traversal/RenderObject.h"

// The component behind a render object of the kind's tag; null for no object
// or one of another tag.
template <class Owner, int32_t Tag>
Owner* RenderObjectOwner(const IRenderObject* object)
{
    if (object == nullptr || object->GetRenderTag() != Tag)
        return nullptr;
    return &static_cast<const CComponentRenderItem<Owner, Tag>*>(object)->GetOwner();
}
