// The canonical-form descriptions of a behaviour's parameters, actions and
// events. They are plain values: each owns its texts and value and copies
// deeply.
#pragma once

#include <cstdint>
#include <vector>

#include "zmfile/cf/CFValueHolder.h"
#include "zmfile/cf/CFWideString.h"

// The role of a parameter's value.
enum ECFParamSubtype : int32_t {
    kParamSubtypeNone = 0,
    kParamSubtypeObject = 1,  // the value names a component by GUID text
    kParamSubtypeEventSource = 2,
    kParamSubtypeProperty = 3,
    kParamSubtypeAction = 4,
    kParamSubtypeTimeContext = 5,
    kParamSubtypeTimeLabel = 6,
    kParamSubtypeFont = 7,
    kParamSubtypeMultiline = 8,
    kParamSubtypeDependent = 9,
    kParamSubtypeFontSize = 10,
};

// Who sees a parameter.
enum ECFPublishLevel : int32_t {
    kPublishNone = 0,
    kPublishHidden = 1,
    kPublishBasic = 2,
    kPublishIntermediate = 3,
    kPublishAdvanced = 4,
    kPublishShared = 5,
};

// Codes outside the known ranges become 0 when a parameter crosses between a
// record and its run-time form.
int32_t NormalizeParamSubtype(int32_t subtype);
int32_t NormalizePublishLevel(int32_t level);

class CCFParamRecord {
public:
    CCFParamRecord() = default;
    CCFParamRecord(const CCFParamRecord&) = default;
    CCFParamRecord& operator=(const CCFParamRecord& other);
    CCFParamRecord(CCFParamRecord&&) noexcept = default;
    CCFParamRecord& operator=(CCFParamRecord&&) noexcept = default;

    // Copies every field but the value, so that a value survives while its
    // description is refreshed.
    void CopyDescriptor(const CCFParamRecord& other);
    // The value's text form; raises CCanonicalException when there is no
    // value or the value has no text form (GUID, LIST).
    void GetValueString(CCFWideString& out) const;

    CCFWideString m_Name;  // the identifier that lookups compare
    CCFWideString m_FormalName;
    CCFWideString m_Help;
    CCFValueHolder m_Value;  // its kind is the parameter's type; may be empty
    float m_Min = 0.0f;      // min and max both 0: no range given
    float m_Max = 0.0f;
    uint8_t m_Animatable = 0;
    int32_t m_Subtype = kParamSubtypeNone;
    int32_t m_PublishLevel = kPublishBasic;
    int32_t m_ReadOnly = 0;
};

class CCFEventRecord {
public:
    CCFWideString m_Name;
    CCFWideString m_FormalName;
    CCFWideString m_Help;
    CCFWideString m_Category;
};

class CCFActionRecord {
public:
    CCFWideString m_FormalName;
    CCFWideString m_Function;  // the script function that performs the action
    CCFWideString m_Help;
    CCFWideString m_Category;
    std::vector<CCFParamRecord> m_Params;
};
