/*
 * Checks how an object reference is turned into a target: an id or a text that reads as one goes
 * to the id lookup, other text to the path lookup, and an unknown path, another kind or a null
 * resolver gives null.
 */
#include "properties/commands/ParamObjectRef.h"

#include <gtest/gtest.h>

#include "properties/VAssetTestDoubles.h"

namespace {

TEST(ParamObjectRef, ResolvesByIdByGuidTextOrByPath)
{
    CTestCommandTarget byId, byPath, guidNamed;
    const CGUID id = CGUID::FromString(CString(u"{12345678-1234-1234-1234-123456789ABC}"));
    // Guards the rest: with a null id the text would not have been read as an id at all.
    ASSERT_FALSE(id.IsNull());
    CTestResolver resolver;
    resolver.m_ById[id] = &byId;
    resolver.m_ByPath[CString(u"Scene/Box")] = &byPath;
    // A text that reads as an id is never looked up as a path.
    resolver.m_ByPath[id.ToString()] = &guidNamed;

    EXPECT_EQ(CParamObjectRef(CAttribute(id)).Resolve(&resolver), &byId);
    EXPECT_EQ(CParamObjectRef(CAttribute(id.ToString())).Resolve(&resolver), &byId);
    EXPECT_EQ(CParamObjectRef(CAttribute(u"Scene/Box")).Resolve(&resolver), &byPath);
    EXPECT_EQ(CParamObjectRef(CAttribute(u"Scene/None")).Resolve(&resolver), nullptr);

    // The counter shows that references of an unusable kind are turned down before the resolver is
    // asked.
    const int lookups = resolver.m_Lookups;
    EXPECT_EQ(CParamObjectRef(CAttribute(int32_t{3})).Resolve(&resolver), nullptr);
    EXPECT_EQ(CParamObjectRef(CAttribute()).Resolve(&resolver), nullptr);
    EXPECT_EQ(resolver.m_Lookups, lookups);
    EXPECT_EQ(CParamObjectRef(CAttribute(u"Scene/Box")).Resolve(nullptr), nullptr);
}

}  // namespace
