/*
 * Follows a model buffer node through its three modes: empty, primitive and arrays. Allocating an
 * array while a primitive is set switches the node to arrays and ends access to the primitive,
 * whereas SetPrimitive switches the other way without freeing the arrays. Elements are copied in
 * and out by index, and an index outside the array's count throws.
 */
#include <gtest/gtest.h>

#include "zmfile/cf/CanonicalException.h"
#include "zmfile/payloads/CFModelBufferNode.h"

namespace {

using Zevro::CCanonicalException;

TEST(CFModelBufferNode, SetPrimitiveKeepsArraysAndResetToPrimitiveFreesThem)
{
    CCFModelBufferNode node;
    EXPECT_EQ(node.GetType(), kCFNodeModelBuffer);
    node.AllocPositions(3);
    node.SetPosition(2, {1.0f, 2.0f, 3.0f});
    // The three positions survive although the mode is now primitive, so a count above zero does
    // not prove that the node is in array mode. ResetToPrimitive below is the call that also frees
    // them.
    node.SetPrimitive(kPrimitivePlane, 8, 2);
    EXPECT_EQ(node.GetMode(), kModelModePrimitive);
    EXPECT_EQ(node.GetPositionCount(), 3);
    int32_t word = 0, a = 0, b = 0;
    node.GetPrimitive(word, a, b);
    EXPECT_EQ(word, kPrimitivePlane);
    EXPECT_EQ(a, 8);
    EXPECT_EQ(b, 2);

    node.ResetToPrimitive(kPrimitiveSphere, 16, 0);
    EXPECT_EQ(node.GetPositionCount(), 0);
    node.GetPrimitive(word, a, b);
    EXPECT_EQ(word, kPrimitiveSphere);
}

TEST(CFModelBufferNode, AllocatingAnArrayInPrimitiveModeClearsThePrimitive)
{
    CCFModelBufferNode node;
    node.SetPrimitive(kPrimitiveBox, 4, 0);
    node.AllocFaces(2);
    EXPECT_EQ(node.GetMode(), kModelModeArrays);
    int32_t word = 0, a = 0, b = 0;
    // The primitive is gone once arrays are in use, and asking for it is an error, not a return of
    // old values.
    EXPECT_THROW(node.GetPrimitive(word, a, b), CCanonicalException);

    // Further arrays keep the ones already there.
    node.AllocNormals(1);
    EXPECT_EQ(node.GetFaceCount(), 2);
}

TEST(CFModelBufferNode, ElementsCopyInAndOutWithinTheirCounts)
{
    CCFModelBufferNode node;
    node.AllocTexCoords(1);
    node.AllocFaces(1);
    node.AllocSubsets(1);
    const CCFModelFace face{{0, 1, 2}, {3, 4, 5}, {6, 7, 8}};
    node.SetFace(0, face);
    node.SetTexCoord(0, {0.5f, 0.25f});
    node.SetSubset(0, {0, 1});
    CCFModelFace faceOut;
    node.GetFace(0, faceOut);
    EXPECT_EQ(faceOut, face);
    CCFModelTexCoord uv;
    node.GetTexCoord(0, uv);
    EXPECT_EQ(uv, (CCFModelTexCoord{0.5f, 0.25f}));

    CCFModelVector v;
    // No positions were allocated, so even index 0 is out of range: each array has its own count,
    // and the face and texture coordinate present do not matter.
    EXPECT_THROW(node.GetPosition(0, v), CCanonicalException);
    EXPECT_THROW(node.SetFace(1, face), CCanonicalException);
    CCFModelSubset subset;
    EXPECT_THROW(node.GetSubset(-1, subset), CCanonicalException);
    EXPECT_THROW(node.AllocPositions(-1), CCanonicalException);

    node.Clear();
    EXPECT_EQ(node.GetMode(), kModelModeEmpty);
    EXPECT_EQ(node.GetFaceCount(), 0);
}

}  // namespace
