// The hot matrix operations behind one table filled once at start-up from
// the processor's features: the 4x4 product, the ray/triangle intersection
// used by picking and the transformation of a box by a matrix.
//
// Every product routine adds the four terms of an element in the same order
// in double precision and rounds once, so all of them give bit-identical
// results and the processor never changes what a presentation computes.
#pragma once

#include <cstdint>
#include <span>

#include "foundation/math/Vector3.h"

class CMatrix44;

// out := a x b, each 16 floats row by row; out never aliases a or b.
using MatrixMultiplyRoutine = void (*)(const float* a, const float* b, float* out);
using RayTriangleRoutine = bool (*)(bool acceptFacing, bool acceptBackfacing, const CVector3& origin,
                                    const CVector3& direction, const CVector3& a, const CVector3& b, const CVector3& c,
                                    CVector3& hit, float& t);
// Replaces the box min..max by the box around its eight transformed corners.
using BoxTransformRoutine = void (*)(CVector3& min, CVector3& max, const CMatrix44& matrix);

struct CMatrixRoutines {
    MatrixMultiplyRoutine Multiply;
    RayTriangleRoutine IntersectRayTriangle;
    BoxTransformRoutine TransformBox;
};

// Written during static initialisation, read only afterwards. Until then it
// holds the portable routines, which give the same results.
extern CMatrixRoutines g_MatrixRoutines;

// The product forms. The loop form is the portable reference.
void MultiplyMatrixLoop(const float* a, const float* b, float* out);
void MultiplyMatrixUnrolled(const float* a, const float* b, float* out);
#if defined(__x86_64__)
void MultiplyMatrixSSE2(const float* a, const float* b, float* out);
#endif

// The product form for a set of kProcessor* bits that are present: the
// unrolled form without SSE, the loop form with it, the SSE2 form with SSE2.
MatrixMultiplyRoutine ChooseMultiplyRoutine(int32_t processorFeatures);

struct CNamedMultiplyRoutine {
    const char* name;
    MatrixMultiplyRoutine routine;
};
// Every product form this processor can run (for tests and benchmarks).
std::span<const CNamedMultiplyRoutine> GetMultiplyRoutines();

// Ray (origin, direction, not necessarily normalized) against triangle a, b,
// c. Facing means the normal (b - a) x (c - a) points against the ray. t is
// written once the plane is known to be hit (even when the triangle is
// missed); hit when the hit lies in front of the origin. Edges and corners
// count with a tolerance of 0.0001 in the triangle's parametric coordinates,
// so a ray through a shared edge hits both triangles. A ray lying in the
// plane counts as hitting at its origin (t = 0) when the origin is inside
// the triangle.
bool IntersectRayTriangle(bool acceptFacing, bool acceptBackfacing, const CVector3& origin, const CVector3& direction,
                          const CVector3& a, const CVector3& b, const CVector3& c, CVector3& hit, float& t);
void TransformBox(CVector3& min, CVector3& max, const CMatrix44& matrix);

class CBoundingBox;

// Ray (origin, normalized direction) against an axis-aligned box, as a cheap
// pre-test before a mesh's triangles: false when the ray misses the box or the
// box lies behind the origin. With checkDistance the squared distance from the
// origin to where the ray enters the box (0 from inside) must also be below
// maxDistanceSquared. An empty box, or one with NaN corners, is never hit.
bool IntersectRayBox(const CVector3& origin, const CVector3& direction, float maxDistanceSquared,
                     const CBoundingBox& box, bool checkDistance);
