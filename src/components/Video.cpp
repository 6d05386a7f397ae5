/*
 * Constructs the video component, named after its kind at first.
 */
#include "components/Video.h"

#include "foundation/values/ComponentTypes.h"

CVideo::CVideo() : CImageBase(GetComponentTypeName(kTypeVideo), kTypeVideo) {}
