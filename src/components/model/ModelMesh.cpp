#include "components/model/ModelMesh.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <utility>

#include "foundation/errors/ZVException.h"
#include "foundation/math/FloatToInt.h"

namespace {

// ---------------------------------------------------------------------------
// Coincident vertices: a hash grid of cells twice the tolerance wide, inside
// each bucket, so a vertex meets only the few vertices near it.

constexpr double kCellSize = 2.0 * kCoincidenceTolerance;
constexpr double kCellLimit = 1e15;

struct CellKey {
    int32_t bucket;
    int64_t x, y, z;
    bool operator==(const CellKey&) const = default;
};

struct CellKeyHash {
    size_t operator()(const CellKey& key) const
    {
        uint64_t h = static_cast<uint32_t>(key.bucket) * 0x9E3779B97F4A7C15ull;
        for (int64_t part : {key.x, key.y, key.z}) {
            h ^= static_cast<uint64_t>(part) + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
            h *= 0xBF58476D1CE4E5B9ull;
        }
        return static_cast<size_t>(h ^ (h >> 31));
    }
};

int64_t CellOf(double coordinate)
{
    return static_cast<int64_t>(std::floor(std::clamp(coordinate / kCellSize, -kCellLimit, kCellLimit)));
}

bool Coincide(const CVector3& a, const CVector3& b)
{
    return std::fabs(a.x - b.x) <= kCoincidenceTolerance && std::fabs(a.y - b.y) <= kCoincidenceTolerance &&
           std::fabs(a.z - b.z) <= kCoincidenceTolerance;
}

// ---------------------------------------------------------------------------
// The vertex split

struct SplitGroup {
    uint32_t mask;
    CVector3 normal;
    // The faces of the group, in reference order.
    std::vector<int32_t> faces;
};

constexpr float kSameNormalDistance = 0.005f;
// Normal groups are looked up through a grid once there are more than this.
constexpr size_t kLinearNormalGroups = 32;
const double kNormalCell = std::sqrt(static_cast<double>(kSameNormalDistance));

// The groups of one vertex's face references. A reference joins the first
// group it matches, else opens a new one: by mask (shade type not 0) when the
// masks share a bit, the group keeping only the shared bits; by normal when
// the normals lie closer than the limit. Mask groups have pairwise disjoint
// masks, so there are at most 32 of them; normal groups may be many (a fan of
// flat faces), and a grid keeps their lookup short.
class CSplitGroups {
public:
    void Clear()
    {
        m_Groups.clear();
        m_MaskGroups.clear();
        m_NormalGroups.clear();
        m_Grid.clear();
    }

    void Add(int32_t faceIndex, const ModelEditFace& face)
    {
        const bool byMask = face.ShadeType != 0;
        int32_t g = byMask ? FindByMask(face.SmoothingMask) : FindByNormal(face.Normal);
        if (g < 0) {
            g = static_cast<int32_t>(m_Groups.size());
            m_Groups.push_back({face.SmoothingMask, face.Normal, {}});
            // A zero mask shares no bit with anything: its group takes nothing more.
            if (byMask && face.SmoothingMask != 0)
                m_MaskGroups.push_back(g);
            else if (!byMask)
                AddNormalGroup(g);
        }
        m_Groups[g].faces.push_back(faceIndex);
    }

    const std::vector<SplitGroup>& Groups() const { return m_Groups; }

private:
    struct Cell {
        int64_t x, y, z;
        bool operator==(const Cell&) const = default;
    };
    struct CellHash {
        size_t operator()(const Cell& c) const { return CellKeyHash()(CellKey{0, c.x, c.y, c.z}); }
    };

    int32_t FindByMask(uint32_t mask)
    {
        if (mask == 0)
            return -1;
        for (int32_t g : m_MaskGroups)
            if (m_Groups[g].mask & mask) {
                m_Groups[g].mask &= mask;
                return g;
            }
        return -1;
    }

    static bool Close(const CVector3& a, const CVector3& b) { return (a - b).LengthSquared() < kSameNormalDistance; }

    static Cell CellOfNormal(const CVector3& n, int dx, int dy, int dz)
    {
        const auto at = [](float v, int d) {
            return static_cast<int64_t>(std::floor(std::clamp(v / kNormalCell, -kCellLimit, kCellLimit))) + d;
        };
        return {at(n.x, dx), at(n.y, dy), at(n.z, dz)};
    }

    int32_t FindByNormal(const CVector3& normal)
    {
        if (m_NormalGroups.size() <= kLinearNormalGroups) {
            for (int32_t g : m_NormalGroups)
                if (Close(m_Groups[g].normal, normal))
                    return g;
            return -1;
        }
        if (!std::isfinite(normal.x) || !std::isfinite(normal.y) || !std::isfinite(normal.z))
            return -1;
        int32_t best = -1;
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                for (int dz = -1; dz <= 1; ++dz) {
                    auto cell = m_Grid.find(CellOfNormal(normal, dx, dy, dz));
                    if (cell == m_Grid.end())
                        continue;
                    for (int32_t g : cell->second)
                        if ((best < 0 || g < best) && Close(m_Groups[g].normal, normal))
                            best = g;
                }
        return best;
    }

    void AddNormalGroup(int32_t g)
    {
        m_NormalGroups.push_back(g);
        if (m_NormalGroups.size() == kLinearNormalGroups + 1) {
            for (int32_t earlier : m_NormalGroups)
                AddToGrid(earlier);
        } else if (m_NormalGroups.size() > kLinearNormalGroups + 1) {
            AddToGrid(g);
        }
    }

    void AddToGrid(int32_t g)
    {
        const CVector3& n = m_Groups[g].normal;
        // A normal that is not finite is never close to anything.
        if (std::isfinite(n.x) && std::isfinite(n.y) && std::isfinite(n.z))
            m_Grid[CellOfNormal(n, 0, 0, 0)].push_back(g);
    }

    std::vector<SplitGroup> m_Groups;
    std::vector<int32_t> m_MaskGroups;
    std::vector<int32_t> m_NormalGroups;
    std::unordered_map<Cell, std::vector<int32_t>, CellHash> m_Grid;
};

// The faces of each vertex, in face order (a face naming a vertex twice is
// listed twice).
void CollectFaceReferences(int32_t vertexCount, const std::vector<ModelEditFace>& faces, std::vector<int32_t>& offsets,
                           std::vector<int32_t>& refs)
{
    offsets.assign(static_cast<size_t>(vertexCount) + 1, 0);
    for (const ModelEditFace& face : faces)
        for (int32_t index : face.Indices)
            ++offsets[index + 1];
    for (int32_t v = 0; v < vertexCount; ++v)
        offsets[v + 1] += offsets[v];
    refs.resize(faces.size() * 3);
    std::vector<int32_t> next(offsets.begin(), offsets.end() - 1);
    for (size_t f = 0; f < faces.size(); ++f)
        for (int32_t index : faces[f].Indices)
            refs[next[index]++] = static_cast<int32_t>(f);
}

}  // namespace

CCoincidentVertices FindCoincidentVertices(const std::vector<ModelEditVertex>& vertices, int64_t maxPairs)
{
    const auto count = static_cast<int32_t>(vertices.size());
    std::unordered_map<CellKey, int32_t, CellKeyHash> cells;
    cells.reserve(vertices.size());
    // Vertices of one cell chained from the cell's latest.
    std::vector<int32_t> chain(vertices.size(), -1);
    std::vector<std::pair<int32_t, int32_t>> pairs;
    std::vector<int32_t> found;
    for (int32_t i = 0; i < count; ++i) {
        const CVector3& p = vertices[i].Vertex.Position;
        // Differences with a NaN or an infinity are never within the tolerance.
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
            continue;
        const int32_t bucket = FloatToInt(p.x * p.y * p.z);
        // Cells that may hold a point within the tolerance, with some slack
        // for rounding.
        const double reach = kCoincidenceTolerance * 1.01;
        int64_t lo[3], hi[3];
        const double coordinates[3] = {p.x, p.y, p.z};
        for (int axis = 0; axis < 3; ++axis) {
            lo[axis] = CellOf(coordinates[axis] - reach);
            hi[axis] = CellOf(coordinates[axis] + reach);
        }
        found.clear();
        for (int64_t x = lo[0]; x <= hi[0]; ++x)
            for (int64_t y = lo[1]; y <= hi[1]; ++y)
                for (int64_t z = lo[2]; z <= hi[2]; ++z) {
                    auto cell = cells.find(CellKey{bucket, x, y, z});
                    if (cell == cells.end())
                        continue;
                    for (int32_t j = cell->second; j >= 0; j = chain[j])
                        if (Coincide(vertices[j].Vertex.Position, p))
                            found.push_back(j);
                }
        std::sort(found.begin(), found.end());
        for (int32_t j : found)
            pairs.emplace_back(j, i);
        ZV_CHECK(static_cast<int64_t>(pairs.size()) <= maxPairs, kErrorGeneric, "too many coincident vertices");
        const CellKey own{bucket, CellOf(p.x), CellOf(p.y), CellOf(p.z)};
        auto [cell, inserted] = cells.try_emplace(own, i);
        if (!inserted) {
            chain[i] = cell->second;
            cell->second = i;
        }
    }

    // Each pair (earlier, later) was found when the later vertex came, in
    // ascending order of the later one, so each list ends up ascending: the
    // earlier partners first (sorted above), then the later ones.
    CCoincidentVertices result;
    result.Offsets.assign(static_cast<size_t>(count) + 1, 0);
    for (const auto& [j, i] : pairs) {
        ++result.Offsets[j + 1];
        ++result.Offsets[i + 1];
    }
    for (int32_t v = 0; v < count; ++v)
        result.Offsets[v + 1] += result.Offsets[v];
    result.Partners.resize(pairs.size() * 2);
    std::vector<int32_t> next(result.Offsets.begin(), result.Offsets.end() - 1);
    for (const auto& [j, i] : pairs) {
        result.Partners[next[i]++] = j;
        result.Partners[next[j]++] = i;
    }
    return result;
}

void BuildMeshNormals(std::vector<ModelEditVertex>& vertices, std::vector<ModelEditFace>& faces)
{
    const auto originalCount = static_cast<int32_t>(vertices.size());
    for (const ModelEditFace& face : faces)
        for (int32_t index : face.Indices)
            ZV_CHECK(index >= 0 && index < originalCount, kErrorGeneric, "face names a vertex that is not there");

    const CCoincidentVertices coincident = FindCoincidentVertices(vertices);

    for (ModelEditFace& face : faces) {
        const CVector3& a = vertices[face.Indices[0]].Vertex.Position;
        const CVector3& b = vertices[face.Indices[1]].Vertex.Position;
        const CVector3& c = vertices[face.Indices[2]].Vertex.Position;
        face.Normal = (b - a).Cross(c - a);
        face.Normal.Normalize();
    }

    std::vector<int32_t> refOffsets;
    std::vector<int32_t> refs;
    CollectFaceReferences(originalCount, faces, refOffsets, refs);

    // The vertex whose coincident list each vertex uses: a copy keeps its
    // original's.
    std::vector<int32_t> coincidentOwner(vertices.size());
    for (int32_t v = 0; v < originalCount; ++v)
        coincidentOwner[v] = v;

    CSplitGroups split;
    for (int32_t v = 0; v < originalCount; ++v) {
        split.Clear();
        for (int32_t r = refOffsets[v]; r < refOffsets[v + 1]; ++r)
            split.Add(refs[r], faces[refs[r]]);
        const std::vector<SplitGroup>& groups = split.Groups();
        for (size_t g = 1; g < groups.size(); ++g) {
            const auto copy = static_cast<int32_t>(vertices.size());
            vertices.push_back(vertices[v]);
            coincidentOwner.push_back(v);
            for (int32_t f : groups[g].faces) {
                int32_t* corners = faces[f].Indices;
                *std::find(corners, corners + 3, v) = copy;
            }
        }
    }
    const auto vertexCount = static_cast<int32_t>(vertices.size());
    CollectFaceReferences(vertexCount, faces, refOffsets, refs);

    for (int32_t v = 0; v < vertexCount; ++v) {
        CVector3 sum;
        uint32_t ownMasks = 0;
        for (int32_t r = refOffsets[v]; r < refOffsets[v + 1]; ++r) {
            sum += faces[refs[r]].Normal;
            ownMasks |= faces[refs[r]].SmoothingMask;
        }
        const int32_t owner = coincidentOwner[v];
        if (ownMasks != 0) {
            for (int32_t p = coincident.Offsets[owner]; p < coincident.Offsets[owner + 1]; ++p) {
                const int32_t other = coincident.Partners[p];
                for (int32_t r = refOffsets[other]; r < refOffsets[other + 1]; ++r)
                    if (faces[refs[r]].SmoothingMask & ownMasks)
                        sum += faces[refs[r]].Normal;
            }
        }
        if (refOffsets[v + 1] > refOffsets[v])
            sum.Normalize();
        vertices[v].Vertex.Normal = sum;
    }
}
