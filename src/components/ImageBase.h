// The base of the image-like components (image and video): what materials
// and layers use of an image.
#pragma once

#include "components/Asset.h"

class CImageBase : public CAsset {
protected:
    CImageBase(const CString& typeName, int32_t typeCode);
};
