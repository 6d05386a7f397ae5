#include "components/ImageBase.h"

CImageBase::CImageBase(const CString& typeName, int32_t typeCode) : CAsset(typeName, typeCode) {}
