// Helpers shared by the property tests.
#pragma once

#include <vector>

#include "foundation/ThrownCode.h"
#include "properties/attributes/Attribute.h"
#include "properties/attributes/AttributeList.h"

// One attribute of every kind 1..18, in tag order.
inline std::vector<CAttribute> OneAttributeOfEveryKind()
{
    // The list kind gets one element, a long 7, so that tests of lists don't run on an empty one.
    CAttributeList list;
    list.Add(CAttribute(int32_t{7}));
    // Callers index this as all[tag - 1], so the order is part of the contract: the text, with tag
    // 8, must stay at index 7. A new kind has to go in at its tag's place.
    std::vector<CAttribute> all;
    all.emplace_back(int32_t{7});
    all.emplace_back(1.5f);
    all.emplace_back(true);
    all.emplace_back(CVector2(1, 2));
    all.emplace_back(CVector3(1, 2, 3));
    all.emplace_back(CRotation(90, 0, 0));
    all.emplace_back(CColor(1, 0.5f, 0, 1));
    all.emplace_back(u"text");
    all.emplace_back(CGUID(1, 2, 3, 4));
    all.emplace_back(ZVList());
    all.emplace_back(CNamedGUID(CGUID(5, 6, 7, 8), CString(u"source")));
    all.emplace_back(CSharedDataBuffer());
    // The explicit int16_t selects the short kind; a bare -3 would be an int.
    all.emplace_back(int16_t{-3});
    all.emplace_back(CSharedVector2::Make(1.0f, 2.0f));
    all.emplace_back(CSharedVector3::Make(1.0f, 2.0f, 3.0f));
    all.emplace_back(CSharedColor::Make(0.0f, 1.0f, 0.0f, 1.0f));
    all.emplace_back(CSharedRotation::Make());
    all.emplace_back(list);
    return all;
}
