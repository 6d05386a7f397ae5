/*
 * Checks that the one shared types factory hands out new value objects at their defaults through
 * out pointers, which the caller must delete. Success and a null out pointer are both reported by
 * return code.
 */
#include "components/asset/TypesFactory.h"

#include <gtest/gtest.h>

#include <memory>

#include "foundation/errors/ZVException.h"
#include "foundation/math/Color.h"
#include "foundation/math/Matrix44.h"
#include "foundation/math/Rotation.h"
#include "foundation/math/Vector2.h"
#include "foundation/math/Vector3.h"

namespace {

TEST(TypesFactory, MakesDefaultValuesOwnedByTheCaller)
{
    ITypesFactory& factory = GetTypesFactory();
    // Repeated calls must give the same factory object, which is also why at least one live
    // instance is counted.
    EXPECT_EQ(&GetTypesFactory(), &factory);
    EXPECT_GE(g_ClassInfo_CTypesFactory.GetLiveCount(), 1u);

    CColor* color = nullptr;
    CMatrix44* matrix = nullptr;
    CVector2* vector2 = nullptr;
    CVector3* vector3 = nullptr;
    CRotation* rotation = nullptr;
    EXPECT_EQ(factory.CreateColor(&color), 0u);
    EXPECT_EQ(factory.CreateMatrix(&matrix), 0u);
    EXPECT_EQ(factory.CreateVector2(&vector2), 0u);
    EXPECT_EQ(factory.CreateVector3(&vector3), 0u);
    EXPECT_EQ(factory.CreateRotation(&rotation), 0u);
    // Owners are set up before the ASSERT, so that a single missing object does not leak the other
    // four.
    std::unique_ptr<CColor> ownedColor(color);
    std::unique_ptr<CMatrix44> ownedMatrix(matrix);
    std::unique_ptr<CVector2> ownedVector2(vector2);
    std::unique_ptr<CVector3> ownedVector3(vector3);
    std::unique_ptr<CRotation> ownedRotation(rotation);

    ASSERT_TRUE(color && matrix && vector2 && vector3 && rotation);
    // A default colour is not all zeros: its fourth component is 1.
    EXPECT_EQ(*color, CColor(0, 0, 0, 1));
    EXPECT_TRUE(matrix->IsIdentity());
    EXPECT_EQ(*vector2, CVector2());
    EXPECT_EQ(*vector3, CVector3());
    EXPECT_EQ(rotation->GetX(), 0.0f);
}

TEST(TypesFactory, ANullOutIsAnsweredWithACodeNotAnException)
{
    EXPECT_EQ(GetTypesFactory().CreateColor(nullptr), kErrorGeneric);
    EXPECT_EQ(GetTypesFactory().CreateRotation(nullptr), kErrorGeneric);
}

}  // namespace
