/*
 * Finds the asset a parameter value refers to, choosing the resolver's lookup by the value's tag.
 */
#include "properties/commands/ParamObjectRef.h"

IVAssetCommandTarget* CParamObjectRef::Resolve(IVAssetResolver* resolver) const
{
    if (!resolver)
        return nullptr;
    switch (GetType()) {
        case EGUID:
            return resolver->FindById(RefGuid());
        case ESTRING: {
            const CString& text = RefString();
            const CGUID id = CGUID::FromString(text);
            // A null id means the text gave no usable GUID, so the text itself is looked up as a
            // path.
            return id.IsNull() ? resolver->FindByPath(text) : resolver->FindById(id);
        }
        default:
            return nullptr;
    }
}
