#include "properties/containers/BVSParam.h"

void CBVSParam::Assign(const CBVSParam& other)
{
    if (this == &other)
        return;
    m_Name = other.m_Name;
    m_FormalName = other.m_FormalName;
    m_Help = other.m_Help;
    m_ValueText = other.m_ValueText;
    m_Type = other.m_Type;
    m_Animatable = other.m_Animatable;
    m_Min = other.m_Min;
    m_Max = other.m_Max;
    m_Value = other.m_Value;
    m_Value.Unshare();
    m_Subtype = other.m_Subtype;
    m_PublishLevel = other.m_PublishLevel;
    m_ReadOnly = other.m_ReadOnly;
}

void CBVSParam::CopyDescriptorFrom(const CBVSParam& other)
{
    m_FormalName = other.m_FormalName;
    m_Help = other.m_Help;
    m_Animatable = other.m_Animatable;
    m_Min = other.m_Min;
    m_Max = other.m_Max;
    m_Subtype = other.m_Subtype;
    m_PublishLevel = other.m_PublishLevel;
    m_ReadOnly = other.m_ReadOnly;
}

bool CBVSParam::operator==(const CBVSParam& other) const
{
    return m_Name == other.m_Name && m_FormalName == other.m_FormalName && m_Help == other.m_Help &&
           m_ValueText == other.m_ValueText && m_Type == other.m_Type && m_Animatable == other.m_Animatable &&
           m_Min == other.m_Min && m_Max == other.m_Max && m_Value == other.m_Value && m_Subtype == other.m_Subtype &&
           m_PublishLevel == other.m_PublishLevel && m_ReadOnly == other.m_ReadOnly;
}

void CBVSParam::SetType(int32_t type)
{
    m_Type = type;
    if (type >= EVECTOR2 && type <= ECOLOR)
        ZV_THROW(kErrorGeneric);
}

void CBVSParam::SetSubtype(int32_t subtype)
{
    m_Subtype = subtype;
    if (subtype >= 1 && subtype <= 10)
        m_Type = ESTRING;
}

void CBVSParam::SetValue(const CAttribute& value)
{
    if (value.GetType() == m_Type)
        m_Value = value;
    else
        value.ConvertTo(m_Type, m_Value);
    m_Value.Unshare();
}
