#include "components/ImageBase.h"

CImageBase::CImageBase(const CString& name, int32_t typeCode) : CAsset(name, typeCode) {}
