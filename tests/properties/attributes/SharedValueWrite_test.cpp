/*
 * Tests WriteSharedThrough, which copies a given shared value into the object that the stored
 * attribute already refers to. Existing holders of that object therefore see the new value. It
 * returns true only when it did the write; on false the caller has to store the value some other
 * way.
 */
#include "properties/attributes/SharedValueWrite.h"

#include <gtest/gtest.h>

#include "properties/attributes/Attribute.h"

namespace {

TEST(SharedValueWrite, SameSharedKindGoesIntoTheStoredObject)
{
    // A holder of the stored object sees the write; the caller's object is not adopted.
    CSharedVector3 held = CSharedVector3::Make(1.0f, 2.0f, 3.0f);
    CAttribute stored(held);
    CSharedVector3 given = CSharedVector3::Make(4.0f, 5.0f, 6.0f);
    ASSERT_TRUE(WriteSharedThrough(stored, CAttribute(given)));
    EXPECT_EQ(*held, CVector3(4.0f, 5.0f, 6.0f));
    EXPECT_EQ(stored.RefSharedVector3().Get(), held.Get());
    *given = CVector3(7.0f, 8.0f, 9.0f);
    // given was changed after the call, so an unchanged held proves that the numbers were copied
    // and the two objects stay separate.
    EXPECT_EQ(*held, CVector3(4.0f, 5.0f, 6.0f));

    CSharedColor colour = CSharedColor::Make(0.0f, 0.0f, 0.0f, 1.0f);
    CAttribute storedColour(colour);
    ASSERT_TRUE(WriteSharedThrough(storedColour, CAttribute(CSharedColor::Make(1.0f, 0.5f, 0.0f, 1.0f))));
    EXPECT_EQ(*colour, CColor(1.0f, 0.5f, 0.0f, 1.0f));
}

TEST(SharedValueWrite, AnythingElseIsLeftToTheCaller)
{
    // Writing through needs the same shared kind on both sides and an object behind both handles;
    // each case breaks one of these conditions.
    const struct {
        const char* name;
        CAttribute stored;
        CAttribute value;
    } cases[] = {
        {"another shared kind", CAttribute(CSharedVector2::Make(1.0f, 2.0f)),
         CAttribute(CSharedVector3::Make(1.0f, 2.0f, 3.0f))},
        {"no stored object", CAttribute(CSharedVector3()), CAttribute(CSharedVector3::Make(1.0f, 2.0f, 3.0f))},
        {"no given object", CAttribute(CSharedRotation::Make()), CAttribute(CSharedRotation())},
        {"not a shared kind", CAttribute(CVector3(1, 2, 3)), CAttribute(CVector3(4, 5, 6))},
    };
    for (const auto& c : cases) {
        CAttribute stored = c.stored;
        EXPECT_FALSE(WriteSharedThrough(stored, c.value)) << c.name;
        // For shared kinds this equality compares blocks, so it shows that a refused call didn't
        // re-point the handle.
        EXPECT_TRUE(stored == c.stored) << c.name;
    }
}

}  // namespace
