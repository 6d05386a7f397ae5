/*
 * Constructs the image component, named after its kind at first.
 */
#include "components/Image.h"

#include "foundation/values/ComponentTypes.h"

CImage::CImage() : CImageBase(GetComponentTypeName(kTypeImage), kTypeImage) {}
