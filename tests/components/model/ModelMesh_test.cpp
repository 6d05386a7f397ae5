/*
 * Checks how coincident vertices are found and how mesh normals are built. The tests turn bare
 * positions into edit vertices, run FindCoincidentVertices or BuildMeshNormals, and read the
 * results back. BuildMeshNormals works in place: it writes face and vertex normals, appends vertex
 * copies where faces must not smooth and renumbers face corners to match, so the vertex count
 * shows how many splits took place.
 */
#include "components/model/ModelMesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "foundation/ThrownCode.h"

namespace {

std::vector<ModelEditVertex> AtPositions(const std::vector<CVector3>& positions)
{
    std::vector<ModelEditVertex> vertices(positions.size());
    for (size_t i = 0; i < positions.size(); ++i)
        vertices[i].Vertex.Position = positions[i];
    return vertices;
}

// Partners is one flat list cut up by Offsets: vertex v owns the entries from Offsets[v] up to,
// not including, Offsets[v + 1]. The last vertex therefore needs one more offset than there are
// vertices.
std::vector<int32_t> PartnersOf(const CCoincidentVertices& found, int32_t v)
{
    return {found.Partners.begin() + found.Offsets[v], found.Partners.begin() + found.Offsets[v + 1]};
}

TEST(ModelMesh, CoincidenceNeedsTheToleranceAndOneBucket)
{
    struct Case {
        CVector3 a, b;
        bool coincide;
    };
    // In the first row the products are 6 and about 6.00001, which both truncate to 6, and z
    // differs by about 0.000005. NaN and infinity do not even match an equal copy: NaN - NaN and
    // INFINITY - INFINITY are both NaN.
    const Case cases[] = {
        {{1, 2, 3}, {1, 2, 3.000005f}, true},
        {{1, 2, 3}, {1, 2, 3.0001f}, false},
        {{-4, 0.5f, 7}, {-4.00001f, 0.5f, 7}, true},
        // Within the tolerance, but x * y * z truncates to 0 and to 1.
        {{1, 1, 0.999999f}, {1, 1, 1.000005f}, false},
        {{NAN, 0, 0}, {NAN, 0, 0}, false},
        {{INFINITY, 1, 1}, {INFINITY, 1, 1}, false},
    };
    for (const Case& c : cases) {
        const CCoincidentVertices found = FindCoincidentVertices(AtPositions({c.a, c.b}));
        EXPECT_EQ(PartnersOf(found, 0), c.coincide ? std::vector<int32_t>{1} : std::vector<int32_t>{})
            << c.a.x << " " << c.b.x << " " << c.b.z;
    }
}

TEST(ModelMesh, PartnersAreListedInAscendingOrder)
{
    const CCoincidentVertices found =
        FindCoincidentVertices(AtPositions({{5, 5, 5}, {0, 0, 0}, {5, 5, 5.000001f}, {5, 5, 5}, {0, 0, 0}}));
    EXPECT_EQ(PartnersOf(found, 0), (std::vector<int32_t>{2, 3}));
    EXPECT_EQ(PartnersOf(found, 2), (std::vector<int32_t>{0, 3}));
    EXPECT_EQ(PartnersOf(found, 3), (std::vector<int32_t>{0, 2}));
    EXPECT_EQ(PartnersOf(found, 4), (std::vector<int32_t>{1}));
}

TEST(ModelMesh, TooManyCoincidentVerticesAreRefused)
{
    // Six equal vertices form 6 * 5 / 2 = 15 pairs. The limit counts pairs and is inclusive, so 10
    // refuses and 15 passes. Each pair is stored from both sides, which gives 30 partners.
    const std::vector<ModelEditVertex> same = AtPositions(std::vector<CVector3>(6, CVector3(1, 1, 1)));
    EXPECT_EQ(ThrownFailure([&] { FindCoincidentVertices(same, 10); }), "0x80004005: too many coincident vertices");
    EXPECT_EQ(FindCoincidentVertices(same, 15).Partners.size(), 30u);
}

// Two triangles sharing the edge 0-1, folded along it, with the given masks
// and shade type.
struct FoldedPair {
    std::vector<ModelEditVertex> vertices = AtPositions({{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {-1, 0, 1}});
    std::vector<ModelEditFace> faces;

    FoldedPair(uint32_t maskA, uint32_t maskB, int32_t shadeType)
    {
        faces.resize(2);
        faces[0] = {{0, 1, 2}, maskA, shadeType, {}};
        // Runs along the edge as 1-0 where the first face runs 0-1, so both faces have their front
        // on the same side of the sheet.
        faces[1] = {{1, 0, 3}, maskB, shadeType, {}};
    }
};

TEST(ModelMesh, VerticesSplitWhereTheirFacesDoNotSmooth)
{
    struct Case {
        uint32_t maskA, maskB;
        int32_t shadeType;
        size_t vertices;
    };
    // A split adds one copy for each end of the shared edge, 4 + 2 = 6. Corners 2 and 3 belong to
    // one face each and stay single.
    const Case cases[] = {
        {1, 2, 1, 6},  // masks share no bit: the shared edge splits
        {1, 3, 1, 4},  // masks share a bit: one smooth edge
        {0, 0, 1, 6},  // no mask smooths nothing
        {1, 1, 0, 6},  // flat faces with different normals
    };
    for (const Case& c : cases) {
        FoldedPair mesh(c.maskA, c.maskB, c.shadeType);
        BuildMeshNormals(mesh.vertices, mesh.faces);
        EXPECT_EQ(mesh.vertices.size(), c.vertices) << c.maskA << " " << c.maskB << " " << c.shadeType;
    }

    // The split copies take the second face's corners.
    FoldedPair split(1, 2, 1);
    BuildMeshNormals(split.vertices, split.faces);
    // These corners were 1 and 0. Vertex 0 is copied first, to 4, and vertex 1 next, to 5.
    EXPECT_EQ(split.faces[1].Indices[0], 5);
    EXPECT_EQ(split.faces[1].Indices[1], 4);
    EXPECT_EQ(split.vertices[4].Vertex.Position, CVector3(0, 0, 0));
    EXPECT_EQ(split.vertices[0].Vertex.Normal, split.faces[0].Normal);
}

TEST(ModelMesh, SmoothVerticesAverageTheirFaceNormals)
{
    FoldedPair mesh(1, 3, 1);
    BuildMeshNormals(mesh.vertices, mesh.faces);
    // The sum is about (0, 0, -1) + (-0.707, 0, -0.707), normalized to (-0.383, 0, -0.924).
    // Weighting the faces by area would give about (-0.447, 0, -0.894) and fail.
    CVector3 expected = mesh.faces[0].Normal + mesh.faces[1].Normal;
    expected.Normalize();
    EXPECT_NEAR(mesh.vertices[0].Vertex.Normal.x, expected.x, 1e-6);
    EXPECT_NEAR(mesh.vertices[0].Vertex.Normal.z, expected.z, 1e-6);
    // Face normals are unit length.
    EXPECT_NEAR(mesh.faces[1].Normal.Length(), 1.0f, 1e-6);

    // Coplanar flat faces keep one vertex.
    FoldedPair flat(0, 0, 0);
    flat.vertices[3].Vertex.Position.Set(-1, 0, 0);
    // The old corners 1, 0, 3 rotated, so the winding is kept and both normals are equal.
    flat.faces[1] = {{3, 1, 0}, 0, 0, {}};
    BuildMeshNormals(flat.vertices, flat.faces);
    EXPECT_EQ(flat.vertices.size(), 4u);
}

TEST(ModelMesh, CoincidentVerticesSmoothAcrossTheSeam)
{
    // The fold again, but the second face has its own copies of the edge.
    std::vector<ModelEditVertex> vertices =
        AtPositions({{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}, {-1, 0, 1}});
    std::vector<ModelEditFace> faces(2);
    faces[0] = {{0, 1, 2}, 1, 1, {}};
    // Corners 3 and 4 lie where 1 and 0 do. Their normals blend, but the vertices are not merged,
    // so the count stays 6.
    faces[1] = {{3, 4, 5}, 1, 1, {}};
    BuildMeshNormals(vertices, faces);
    ASSERT_EQ(vertices.size(), 6u);
    EXPECT_EQ(vertices[0].Vertex.Normal, vertices[4].Vertex.Normal);
    EXPECT_NE(vertices[0].Vertex.Normal, faces[0].Normal);
}

TEST(ModelMesh, AFanOfFlatFacesSplitsItsHubOncePerDistinctNormal)
{
    // 40 steep faces around a hub, each given twice: 40 distinct normals.
    constexpr int32_t kSides = 40;
    std::vector<CVector3> positions = {{0, 1, 0}};
    for (int32_t i = 0; i < kSides; ++i) {
        const float angle = 6.2831853f * static_cast<float>(i) / kSides;
        positions.emplace_back(std::sin(angle), 0.0f, std::cos(angle));
    }
    std::vector<ModelEditVertex> vertices = AtPositions(positions);
    std::vector<ModelEditFace> faces;
    // The modulo closes the ring: side 39 uses rim vertices 40 and 1. Side i becomes faces 2i and
    // 2i + 1.
    for (int32_t i = 0; i < kSides; ++i)
        for (int copy = 0; copy < 2; ++copy)
            faces.push_back({{0, 1 + i, 1 + (i + 1) % kSides}, 0, 0, {}});
    BuildMeshNormals(vertices, faces);
    int32_t hubs = 0;
    for (const ModelEditVertex& vertex : vertices)
        hubs += vertex.Vertex.Position == CVector3(0, 1, 0);
    // One normal keeps vertex 0 and the other 39 take a copy each. Rim vertices have y = 0 and are
    // not counted.
    EXPECT_EQ(hubs, kSides);
    // Both copies of a face stay on one hub vertex.
    EXPECT_EQ(faces[2].Indices[0], faces[3].Indices[0]);
    EXPECT_NE(faces[0].Indices[0], faces[2].Indices[0]);
}

TEST(ModelMesh, FacesNamingMissingVerticesAreRefused)
{
    FoldedPair mesh(1, 1, 1);
    mesh.faces[1].Indices[2] = 4;
    EXPECT_EQ(ThrownCode([&] { BuildMeshNormals(mesh.vertices, mesh.faces); }), 0x80004005u);
    EXPECT_EQ(mesh.vertices.size(), 4u);
}

}  // namespace
