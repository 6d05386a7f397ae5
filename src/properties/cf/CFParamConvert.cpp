/*
 * Converts a parameter to a canonical record and back by copying its descriptive fields straight
 * across and handing the value to the attribute converters. The two directions differ in the value
 * step: writing accepts plain or shared kinds, while reading ends with a shared object for
 * vectors, rotations and colours.
 */
#include "properties/cf/CFParamConvert.h"

#include "properties/cf/CFValueConvert.h"
#include "zmfile/cf/CanonicalException.h"

CCFParamRecord CFParamRecordFromBVSParam(const CBVSParam& parameter, bool degrees)
{
    CCFParamRecord record;
    record.m_Min = parameter.GetMin();
    record.m_Max = parameter.GetMax();
    record.m_Animatable = parameter.IsAnimatable() ? 1 : 0;
    record.m_Name = CCFWideString::FromString(parameter.GetName());
    record.m_FormalName = CCFWideString::FromString(parameter.GetFormalName());
    record.m_Help = CCFWideString::FromString(parameter.GetHelp());
    record.m_Subtype = NormalizeParamSubtype(parameter.GetSubtype());
    record.m_ReadOnly = parameter.IsReadOnly() ? 1 : 0;
    record.m_PublishLevel = NormalizePublishLevel(parameter.GetPublishLevel());
    CFValueFromAttributeInto(parameter.GetValueConst(), record.m_Value, degrees);
    return record;
}

namespace {

template <class T>
CAttribute Shared(const T& value)
{
    return CAttribute(ZVSharedPtr<T>::Make(value));
}

}  // namespace

CBVSParam BVSParamFromCFParamRecord(const CCFParamRecord& record, bool degrees)
{
    // Checked before anything is built, so callers that may meet records without a value must skip
    // them themselves.
    if (record.m_Value.IsEmpty())
        Zevro::ThrowCanonicalException();
    CBVSParam parameter;
    parameter.SetRange(record.m_Min, record.m_Max);
    parameter.SetAnimatable(record.m_Animatable != 0);
    parameter.SetName(record.m_Name.ToString());
    parameter.SetFormalName(record.m_FormalName.ToString());
    parameter.SetHelp(record.m_Help.ToString());
    parameter.SetSubtype(NormalizeParamSubtype(record.m_Subtype));
    parameter.SetPublishLevel(NormalizePublishLevel(record.m_PublishLevel));
    parameter.SetReadOnly(record.m_ReadOnly != 0);

    // The converters that give shared kinds take no degrees flag, so the value is read in its
    // plain kind and wrapped by the switch below.
    CAttribute value;
    AttributeFromCFValue(record.m_Value, value, degrees);
    switch (value.GetType()) {
        case EVECTOR2:
            value = Shared(value.GetVector2());
            break;
        case EVECTOR3:
            value = Shared(value.GetVector3());
            break;
        case EROTATION:
            value = Shared(value.GetRotation());
            break;
        case ECOLOR:
            value = Shared(value.GetColor());
            break;
        default:
            break;
    }
    // Taken after the switch so that the declared type matches the stored value: a VECTOR3 record
    // ends as ESHAREDVECTOR3, not EVECTOR3.
    parameter.SetType(value.GetType());
    parameter.SetValue(value);
    return parameter;
}
