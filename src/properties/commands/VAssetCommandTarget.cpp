/*
 * Maps a reference attribute to a virtual asset through the resolver; the attribute's type tag
 * picks the lookup.
 */
#include "properties/commands/VAssetCommandTarget.h"

#include "properties/attributes/Attribute.h"

IVAssetCommandTarget* ResolveTargetReference(IVAssetResolver* resolver, const CAttribute& reference)
{
    if (reference.GetType() == EGUID)
        return resolver ? resolver->FindById(reference.RefGuid()) : nullptr;
    // Read before the null test, so a reference without text fails even without a resolver.
    const CString& path = reference.RefString();
    return resolver ? resolver->FindByPath(path) : nullptr;
}
