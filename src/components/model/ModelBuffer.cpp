/*
 * Holds a model's geometry as paged vertices and triangle indices, divided into material subsets,
 * and works on it in place. Setting geometry fills the pages and the counts; subsets are added
 * separately and are cut to the index list only when a ray is cast. Morphing rewrites the live
 * vertices from a frozen base copy and then notifies the event host. Packing serialises subsets,
 * vertices and indices into a byte buffer that the object keeps until it is released or packed
 * again.
 */
#include "components/model/ModelBuffer.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cstring>

#include "components/asset/ComponentErrors.h"
#include "components/node/Material.h"
#include "foundation/math/MatrixRoutines.h"
#include "foundation/objects/TrackedCallbacks.h"
#include "foundation/text/WideFormat.h"
#include "properties/events/EventDispatch.h"

namespace {

void PutInt32(uint8_t*& out, uint32_t value)
{
    // Shifting writes the low byte first whatever the host's byte order: 0x01020304 becomes 04 03
    // 02 01.
    for (int i = 0; i < 4; ++i)
        *out++ = static_cast<uint8_t>(value >> (8 * i));
}

void PutFloat(uint8_t*& out, float value)
{
    uint32_t bits;
    // Copies the bit pattern without conversion, so 0.0 and -0.0 pack to different bytes.
    std::memcpy(&bits, &value, sizeof bits);
    PutInt32(out, bits);
}

// Drops the upper 16 bits, so GetData uses it only when no page keeps wide indices.
void PutInt16(uint8_t*& out, uint32_t value)
{
    *out++ = static_cast<uint8_t>(value);
    *out++ = static_cast<uint8_t>(value >> 8);
}

}  // namespace

CModelBuffer::CModelBuffer()
    : CSharedBuffer(kBufferKindModel, "ModelBuffer", static_cast<int32_t>(sizeof(CModelBuffer))),
      m_DefaultMaterial(std::make_unique<CMaterial>())
{
    m_TrackedObject.AddChild(&m_DefaultMaterial->GetTrackedObject());
    m_TrackedObject.SetInfoProvider(new CMemberCallback<CModelBuffer>(this, &CModelBuffer::ReportMembers));
    m_TrackedObject.SetNameProvider(new CNameCallback<CModelBuffer>(this, &CModelBuffer::WriteHtmlReport));
}

CModelBuffer::~CModelBuffer()
{
    // The default material is destroyed with the members, after this body, so its record is
    // unlinked while both still exist.
    m_TrackedObject.RemoveChild(&m_DefaultMaterial->GetTrackedObject());
    AnnounceRelease();
    // The reports read the members, which go with this object.
    m_TrackedObject.Release();
}

void CModelBuffer::SetLibrary(CLibrary* /*library*/)
{
    ZV_THROW(kErrorGeneric, "a model buffer has no library owner");
}

void CModelBuffer::NotifyChanged()
{
    if (IBufferEventHost* host = GetEventHost())
        if (CEventDispatch* dispatch = host->GetEventDispatch())
            dispatch->NotifyBufferChanged(GetKind(), *GetUniqueID(), this);
}

void CModelBuffer::SetGeometry(const int32_t& indexCount, const int32_t* indices, const int32_t& vertexCount,
                               const CModelVertex* vertices)
{
    // Checks everything before anything changes.
    m_ModelData.BuildPages(indexCount, indices, vertexCount, vertices);
    m_PolygonCount = indexCount / 3;
    m_UniqueVertices = vertexCount;
    // The base of an earlier morph has the old vertex count: the next morph
    // takes a new one.
    m_MorphSourceID = CGUID();
}

void CModelBuffer::AddSubset(ModelSubset subset)
{
    // Must be read before the null pointer is replaced below; afterwards the two cases look the
    // same.
    subset.UsesDefaultMaterial = subset.Material == nullptr;
    if (!subset.Material)
        subset.Material = m_DefaultMaterial.get();
    // Kept as 64-bit product so that a huge count from a file cannot wrap.
    subset.IndexCount =
        static_cast<int32_t>(std::clamp<int64_t>(static_cast<int64_t>(subset.IndexCount) * 3, INT32_MIN, INT32_MAX));
    m_Subsets.push_back(subset);
}

void CModelBuffer::SetSubsetMaterial(const int32_t& index, CMaterial* material)
{
    if (index >= 0 && index < GetSubsetCount())
        m_Subsets[index].Material = material;
}

void CModelBuffer::SetSourceInfo(int32_t kind, uint32_t length, const void* data)
{
    m_SourceInfo.Kind = kind;
    if (data) {
        const auto* bytes = static_cast<const uint8_t*>(data);
        m_SourceInfo.Data.assign(bytes, bytes + length);
    }
}

void CModelBuffer::GetSourceInfo(int32_t* kind, int32_t* length, void** data) const
{
    // All three outputs are checked before the first write, so a refused call leaves none of them
    // half filled.
    ZV_CHECK(kind, kErrorComponent, "source kind output missing");
    ZV_CHECK(length, kErrorComponent, "source length output missing");
    ZV_CHECK(data, kErrorComponent, "source data output missing");
    *kind = m_SourceInfo.Kind;
    *length = static_cast<int32_t>(m_SourceInfo.Data.size());
    *data = nullptr;
    if (!m_SourceInfo.Data.empty()) {
        auto* copy = new uint8_t[m_SourceInfo.Data.size()];
        std::memcpy(copy, m_SourceInfo.Data.data(), m_SourceInfo.Data.size());
        *data = copy;
    }
}

void CModelBuffer::Morph(const CModelBuffer* target, float t)
{
    if (!target || target->m_ModelData.GetCount() != m_ModelData.GetCount())
        return;
    // The base is taken once per target and reused while the target's id stays the same, so
    // repeated calls do not accumulate. With base x 0 and goal x 10, calling twice with t 0.5
    // gives 5 both times, not 5 and then 7.5.
    if (*const_cast<CModelBuffer*>(target)->GetUniqueID() != m_MorphSourceID || !m_ModelData.HasBaseCopy()) {
        // Freezes the vertices as they are now, so a new target starts from wherever the previous
        // morph left them.
        m_ModelData.TakeBaseCopy();
        m_MorphSourceID = *const_cast<CModelBuffer*>(target)->GetUniqueID();
    }
    const int32_t count = m_ModelData.GetCount();
    for (int32_t i = 0; i < count; ++i) {
        const CModelVertex& base = m_ModelData.GetBaseAt(i);
        const CModelVertex& goal = target->m_ModelData.GetAt(i);
        CModelVertex& vertex = m_ModelData.GetAt(i);
        vertex.Position = base.Position + (goal.Position - base.Position) * t;
        vertex.Normal = base.Normal + (goal.Normal - base.Normal) * t;
        vertex.TexCoord = base.TexCoord + (goal.TexCoord - base.TexCoord) * t;
    }
    NotifyChanged();
}

void CModelBuffer::GetSubsetRange(const ModelSubset& subset, int64_t& first, int64_t& end) const
{
    // Start counts triangles while IndexCount already counts indices, so only Start is multiplied.
    // Start 2 with IndexCount 12 covers 6 to 18, cut to 6 to 15 in a list of 15. Using first as
    // the lower bound for end makes a subset that starts past the list empty rather than reversed.
    const int64_t indexCount = m_ModelData.GetIndexCount();
    first = std::clamp<int64_t>(static_cast<int64_t>(subset.Start) * 3, 0, indexCount);
    end = std::clamp<int64_t>(static_cast<int64_t>(subset.Start) * 3 + subset.IndexCount, first, indexCount);
}

bool CModelBuffer::Intersect(bool acceptFront, bool acceptBack, const CVector3& origin, const CVector3& direction,
                             int32_t* subsetIndex, CVector3* hitPoint, CVector3* hitNormal) const
{
    // Holds a squared distance: the order is the same and no square root is needed.
    float nearest = FLT_MAX;
    bool found = false;
    for (int32_t s = 0; s < GetSubsetCount(); ++s) {
        int64_t first = 0;
        int64_t end = 0;
        GetSubsetRange(m_Subsets[s], first, end);
        // Whole triangles only.
        for (int64_t k = first; k + 3 <= end; k += 3) {
            const CVector3& a = m_ModelData.GetAt(m_ModelData.GetIndex(static_cast<int32_t>(k))).Position;
            const CVector3& b = m_ModelData.GetAt(m_ModelData.GetIndex(static_cast<int32_t>(k + 1))).Position;
            const CVector3& c = m_ModelData.GetAt(m_ModelData.GetIndex(static_cast<int32_t>(k + 2))).Position;
            CVector3 hit;
            float t = 0.0f;
            if (!g_MatrixRoutines.IntersectRayTriangle(acceptFront, acceptBack, origin, direction, a, b, c, hit, t))
                continue;
            const float distance = (hit - origin).LengthSquared();
            // On a tie the earlier triangle stays, so the result follows subset order, then
            // triangle order.
            if (distance >= nearest)
                continue;
            nearest = distance;
            found = true;
            if (subsetIndex)
                *subsetIndex = s;
            if (hitPoint)
                *hitPoint = hit;
            // This is the flat face normal given by the corner order, not a blend of vertex
            // normals, and it is not turned towards the ray when the back side is hit.
            if (hitNormal) {
                *hitNormal = (b - a).Cross(c - a);
                hitNormal->Normalize();
            }
        }
    }
    return found;
}

const uint8_t* CModelBuffer::GetData(int32_t& count)
{
    count = 0;
    const bool wide = m_ModelData.HasWideIndices();
    const int64_t triangles = m_ModelData.GetIndexCount() / 3;
    // One subset, four vertices and two triangles take 8 + 128 + 12 = 148 bytes with 16-bit
    // indices, or 160 with wide ones. The writes below are unchecked, so this sum must match them
    // exactly.
    const int64_t size = 8 * static_cast<int64_t>(GetSubsetCount()) +
                         32 * static_cast<int64_t>(m_ModelData.GetCount()) + (wide ? 12 : 6) * triangles;
    if (size == 0 || size > INT32_MAX)
        return nullptr;
    m_RawData.resize(static_cast<size_t>(size));
    uint8_t* out = m_RawData.data();
    for (const ModelSubset& subset : m_Subsets) {
        // The material is not packed, so buffers that differ only in materials give the same
        // bytes.
        PutInt32(out, static_cast<uint32_t>(subset.Start));
        PutInt32(out, static_cast<uint32_t>(subset.IndexCount));
    }
    for (int32_t i = 0; i < m_ModelData.GetCount(); ++i) {
        const CModelVertex& v = m_ModelData.GetAt(i);
        for (float value :
             {v.Position.x, v.Position.y, v.Position.z, v.Normal.x, v.Normal.y, v.Normal.z, v.TexCoord.x, v.TexCoord.y})
            PutFloat(out, value);
    }
    // Stops at whole triangles, as the size does; leftover indices would run past the buffer.
    for (int64_t k = 0; k < triangles * 3; ++k) {
        const auto index = static_cast<uint32_t>(m_ModelData.GetIndex(static_cast<int32_t>(k)));
        if (wide)
            PutInt32(out, index);
        else
            PutInt16(out, index);
    }
    count = static_cast<int32_t>(size);
    return m_RawData.data();
}

void CModelBuffer::ReleaseData()
{
    // Swapping with a temporary frees the memory, which clear() would keep. Pointers returned by
    // GetData are invalid afterwards.
    std::vector<uint8_t>().swap(m_RawData);
}

void CModelBuffer::ReportMembers(CTrackedObject& record)
{
    record.AddMemberSize("m_Subsets", GetSubsetCount() * static_cast<int32_t>(sizeof(ModelSubset)));
    record.AddMemberSize("m_ModelData", m_ModelData.GetByteSize());
    record.AddMemberSize("m_SourceInfo", static_cast<int32_t>(m_SourceInfo.Data.size()));
}

void CModelBuffer::WriteHtmlReport(CString& text)
{
    // Appends, so text already in the string stays in front.
    text.Append(u"\r\n<div class='modelbuffer'>");
    text += CString(FormatWide(u"Polygon Count: %ld", m_PolygonCount));
    text.Append(u"<br>\r\n");
    text += CString(FormatWide(u"Unique Vertices: %ld", m_UniqueVertices));
    text.Append(u"</div>");
}
