/*
 * Keeps parameter codes within their enums, and copies a parameter record with or without its
 * value.
 */
#include "zmfile/cf/CFBehaviorRecords.h"

#include "zmfile/cf/CanonicalException.h"

int32_t NormalizeParamSubtype(int32_t subtype)
{
    // 10 stays 10, while 11 and -1 both become 0.
    return subtype >= kParamSubtypeObject && subtype <= kParamSubtypeFontSize ? subtype : kParamSubtypeNone;
}

int32_t NormalizePublishLevel(int32_t level)
{
    return level >= kPublishHidden && level <= kPublishShared ? level : kPublishNone;
}

CCFParamRecord& CCFParamRecord::operator=(const CCFParamRecord& other)
{
    if (this != &other) {
        // Copy assignment relies on CopyDescriptor's field list, so a new field must be added
        // there too; the defaulted copy constructor and moves pick it up by themselves.
        CopyDescriptor(other);
        m_Value = other.m_Value;
    }
    return *this;
}

void CCFParamRecord::CopyDescriptor(const CCFParamRecord& other)
{
    if (this == &other)
        return;
    m_Name = other.m_Name;
    m_FormalName = other.m_FormalName;
    m_Help = other.m_Help;
    m_Min = other.m_Min;
    m_Max = other.m_Max;
    m_Animatable = other.m_Animatable;
    m_Subtype = other.m_Subtype;
    m_PublishLevel = other.m_PublishLevel;
    m_ReadOnly = other.m_ReadOnly;
}

void CCFParamRecord::GetValueString(CCFWideString& out) const
{
    if (!m_Value.Get().GetString(out))
        Zevro::ThrowCanonicalException();
}
