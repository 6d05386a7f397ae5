/*
 * Keeps the mapping type in the memento, so it travels with the component's other properties when
 * the memento is cloned.
 */
#include "components/ImageBase.h"

#include "properties/ids/PropertyTable.h"

CImageBase::CImageBase(const CString& typeName, int32_t typeCode) : CAsset(typeName, typeCode) {}

int32_t CImageBase::GetMappingType() const
{
    return GetMemento().GetLong(kPropertyMappingType);
}

void CImageBase::SetMappingType(int32_t type)
{
    GetMemento().SetLong(kPropertyMappingType, type);
}
