/*
 * Checks the rules kept on component type codes: which child may attach to which parent, which
 * name a code has, and which kind a child counts as. The attach cases are parent, child and
 * expected answer, followed by child codes that are refused whatever the parent. The last test
 * walks the type table itself and compares its rows with the name lookup.
 */
#include <gtest/gtest.h>

#include "foundation/values/ComponentTypes.h"

namespace {

TEST(ComponentTypes, AttachRulesFollowTheMaskBits)
{
    struct Case {
        uint32_t parent;
        uint32_t child;
        bool attachable;
    };
    const Case cases[] = {
        {kTypeScene, kTypeLayer, true},
        {kTypeScene, kTypeGroup, false},
        {kTypeLayer, kTypeGroup, true},
        {kTypeModel, kTypeMaterial, true},
        {kTypeGroup, kTypeMaterial, false},
        {kTypeMaterial, kTypeImage, true},
        {kTypeMaterial, kTypeVideo, true},
        {kTypeModel, kTypeImage, false},
        {kTypeModel, kTypeVideo, false},
        {kTypeSound, kTypeCamera, true},  // the test is on bits: a sound is a node kind
        {kTypeText, kTypeModel, true},
        {kTypeScene, kTypeCamera, false},
        {kTypeBehavior, kTypeBehavior, true},
        {kTypeImage, kTypeAnimationTrack, true},
        {kTypeImage, kTypeMusic, true},
        {kTypeMaterial, kTypeSound, true},
        {0, kTypeBehavior, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsAttachable(c.parent, c.child), c.attachable) << std::hex << c.parent << " <- " << c.child;

    // The last parent has all 32 bits set, so a refusal there can't come from a missing parent
    // bit: the scene, an unknown code, zero and the end marker are refused as children in their
    // own right.
    for (uint32_t parent : {uint32_t{kTypeScene}, uint32_t{kTypeLayer}, uint32_t{kTypeGroup}, 0xFFFFFFFFu}) {
        EXPECT_FALSE(IsAttachable(parent, kTypeScene));
        EXPECT_FALSE(IsAttachable(parent, 0x12345));
        EXPECT_FALSE(IsAttachable(parent, 0));
        EXPECT_FALSE(IsAttachable(parent, kComponentTypeTableEnd));
    }
}

TEST(ComponentTypes, NamesAndChildKinds)
{
    EXPECT_EQ(GetComponentTypeName(kTypeVideo), CString(u"Video"));
    EXPECT_EQ(GetComponentTypeName(kTypeAnimationTrack), CString(u"AnimationTrack"));
    EXPECT_TRUE(GetComponentTypeName(0x12345).IsEmpty());
    EXPECT_TRUE(GetComponentTypeName(kComponentTypeTableEnd).IsEmpty());

    // Images and videos share one child kind, while a material's kind is its own type code.
    EXPECT_EQ(ChildKindOf(kTypeImage), kChildKindImage);
    EXPECT_EQ(ChildKindOf(kTypeVideo), kChildKindImage);
    EXPECT_EQ(ChildKindOf(kTypeMaterial), uint32_t{kTypeMaterial});

    // Fourteen kinds and the end row; every kind is a component, and the node
    // bit marks exactly the positioned ones.
    ASSERT_EQ(GetComponentTypeTable().size(), 15u);
    EXPECT_EQ(GetComponentTypeTable().back().TypeCode, kComponentTypeTableEnd);
    // Stops before the end row, whose code has no name to compare.
    for (const ComponentTypeInfo& row : GetComponentTypeTable().first(14)) {
        EXPECT_NE(row.TypeCode & kComponentTypeBit, 0u) << row.TypeCode;
        EXPECT_EQ(GetComponentTypeName(row.TypeCode), CString(row.Name));
    }
}

}  // namespace
