#include "properties/containers/BVSParam.h"

#include <functional>

#include <gtest/gtest.h>

namespace {

CBVSParam Sample()
{
    CBVSParam parameter;
    parameter.SetName(CString(u"speed"));
    parameter.SetType(EFLOAT);
    parameter.SetValue(CAttribute(1.5f));
    parameter.SetRange(0.0f, 10.0f);
    return parameter;
}

TEST(BVSParam, EqualOnlyWhenEveryFieldIs)
{
    EXPECT_EQ(Sample(), Sample());
    const std::function<void(CBVSParam&)> changes[] = {
        [](CBVSParam& p) { p.SetName(CString(u"Speed")); },
        [](CBVSParam& p) { p.SetFormalName(CString(u"Speed")); },
        [](CBVSParam& p) { p.SetHelp(CString(u"how fast")); },
        [](CBVSParam& p) { p.SetValue(CAttribute(2.0f)); },
        [](CBVSParam& p) { p.SetRange(0.0f, 11.0f); },
        [](CBVSParam& p) { p.SetAnimatable(true); },
        [](CBVSParam& p) { p.SetPublishLevel(5); },
        [](CBVSParam& p) { p.SetReadOnly(true); },
        [](CBVSParam& p) { p.SetSubtype(1); },
    };
    for (size_t i = 0; i < std::size(changes); ++i) {
        CBVSParam changed = Sample();
        changes[i](changed);
        EXPECT_NE(changed, Sample()) << i;
        // A copy compares equal, shared values included.
        EXPECT_EQ(CBVSParam(changed), changed) << i;
    }
}

}  // namespace
