/*
 * Stores model vertices in Direct3D 7 vertex buffers and draws indexed triangles from them. The
 * manager places a page's vertices in a buffer and later draws them through the page's record.
 * Vertices are written twice, to a system copy and to the device buffer, so that the contents
 * survive when the device is lost. A buffer needs its device set before it is allocated or
 * restored; after a loss, RestoreBuffers rebuilds the device side.
 */
#include "render/dx7/DX7VertexManager.h"

#include <algorithm>
#include <cstring>

#include "foundation/errors/ZVException.h"
#include "render/IndexList.h"
#include "render/dx7/D3DXStandIn.h"
#include "render/dx7/DeviceEnumerator.h"

namespace {

// No-overwrite promises Direct3D that vertices already used for drawing stay untouched, so the
// lock need not wait for them. Writes must therefore keep to new vertices or a new buffer.
constexpr uint32_t kLockFlags = kDDLockWait | kDDLockWriteOnly | kDDLockNoOverwrite;

}  // namespace

void CDX7VertexBuffer::Allocate(int32_t count)
{
    CVertexBuffer::Allocate(std::min(count, kMaxVertices));
}

// Only a transform-and-lighting device gets a buffer outside system memory; for the others the
// processor transforms the vertices and reads them there. m_Desc is kept because Restore creates
// the replacement buffer from it.
void CDX7VertexBuffer::AllocateStorage(int32_t capacity)
{
    m_System.assign(static_cast<size_t>(capacity) * 8, 0.0f);
    const CDeviceRecord* record = m_DeviceSet != nullptr ? m_DeviceSet->deviceRecord : nullptr;
    const bool tnl = record != nullptr && record->deviceGUID == kTnLHalDeviceGuid;
    m_Desc.caps = tnl ? kVBCapsWriteOnly : kVBCapsWriteOnly | kVBCapsSystemMemory;
    m_Desc.fvf = kModelVertexFvf;
    m_Desc.vertexCount = static_cast<uint32_t>(capacity);
    CreateDeviceBuffer();
}

void CDX7VertexBuffer::CreateDeviceBuffer()
{
    m_Buffer.reset();
    ZV_CHECK(m_DeviceSet != nullptr && m_DeviceSet->direct3D != nullptr, kErrorCreate, "no device for vertices");
    DX7_CHECK(m_DeviceSet->direct3D->CreateVertexBuffer(m_Desc, m_Buffer, 0), kErrorCreate);
}

void CDX7VertexBuffer::StoreVertices(int32_t first, int32_t count, const CModelVertex* vertices)
{
    float* system = m_System.data() + static_cast<size_t>(first) * 8;
    for (int32_t i = 0; i < count; ++i) {
        const CModelVertex& v = vertices[i];
        const float floats[8] = {v.Position.x, v.Position.y, v.Position.z, v.Normal.x,
                                 v.Normal.y,   v.Normal.z,   v.TexCoord.x, v.TexCoord.y};
        std::copy_n(floats, 8, system + static_cast<size_t>(i) * 8);
    }
    void* data = nullptr;
    uint32_t bytes = 0;
    DX7_CHECK(m_Buffer->Lock(kLockFlags, data, bytes), kErrorLock);
    const size_t offset = static_cast<size_t>(first) * kVertexBytes;
    const size_t length = static_cast<size_t>(count) * kVertexBytes;
    // Vertices 100 to 149 start at byte 3200 and take 1600, so the lock must give at least 4800
    // bytes; otherwise only the system copy receives them.
    if (offset + length <= bytes)
        std::memcpy(static_cast<uint8_t*>(data) + offset, system, length);
    DX7_CHECK(m_Buffer->Unlock(), kErrorUnlock);
}

void CDX7VertexBuffer::Restore()
{
    CreateDeviceBuffer();
    void* data = nullptr;
    uint32_t bytes = 0;
    DX7_CHECK(m_Buffer->Lock(kLockFlags, data, bytes), kErrorLock);
    // The whole buffer is filled first, since it is sized by capacity and the stored vertices may
    // end well before that.
    std::memset(data, kRestoreFill, bytes);
    std::memcpy(data, m_System.data(), std::min<size_t>(bytes, static_cast<size_t>(GetCount()) * kVertexBytes));
    DX7_CHECK(m_Buffer->Unlock(), kErrorUnlock);
}

// indexCount counts indices, while firstTriangle is scaled by three: triangle 10 starts at index
// 30. With no device, or nothing to draw, the call returns before the index width is checked.
void CDX7VertexBuffer::Draw(int32_t firstVertex, int32_t vertexCount, int32_t firstTriangle, int32_t indexCount,
                            const CIndexList& indices)
{
    if (indexCount <= 0 || vertexCount <= 0 || m_DeviceSet == nullptr || !m_DeviceSet->device)
        return;
    // Indices are the page's own, drawn from the page's first vertex.
    ZV_CHECK(!indices.IsWide(), kErrorWideIndices, "a page too large for 16-bit indices");
    DX7_CHECK(m_DeviceSet->device->DrawIndexedPrimitiveVB(
                  DX7Primitive::TriangleList, *m_Buffer, static_cast<uint32_t>(firstVertex),
                  static_cast<uint32_t>(vertexCount), indices.GetData() + 3 * static_cast<size_t>(firstTriangle),
                  static_cast<uint32_t>(indexCount), 0),
              kErrorDraw);
}

void CDX7VertexManager::SetDevice(const DX7DeviceSet* set)
{
    m_DeviceSet = set;
    // The casts in this class rely on NewVertexBuffer making the buffers in the list. Device
    // buffers that already exist are not rebuilt here; RestoreBuffers does that.
    for (const auto& buffer : m_VertexBuffers)
        static_cast<CDX7VertexBuffer*>(buffer.get())->SetDevice(set);
}

std::unique_ptr<CVertexBuffer> CDX7VertexManager::NewVertexBuffer()
{
    auto buffer = std::make_unique<CDX7VertexBuffer>();
    buffer->SetDevice(m_DeviceSet);
    return buffer;
}

void CDX7VertexManager::Draw(int32_t pageId, int32_t firstTriangle, int32_t indexCount)
{
    const auto found = m_Records.find(pageId);
    if (found == m_Records.end())
        return;
    const VertexRecord& record = found->second;
    auto* buffer = static_cast<CDX7VertexBuffer*>(GetVertexBuffer(record.vertexBuffer));
    const CIndexList* indices = GetIndexList(record.indexList);
    if (buffer == nullptr || indices == nullptr)
        return;
    buffer->SetDevice(m_DeviceSet);
    buffer->Draw(record.firstVertex, record.vertexCount, firstTriangle, indexCount, *indices);
}

void CDX7VertexManager::CreateVertexBuffer(int32_t count, const CModelVertex* vertices, int32_t& bufferIndex,
                                           int32_t& firstVertex)
{
    // Only the last buffer is tried, so room left in earlier ones stays unused.
    if (!m_VertexBuffers.empty() && !m_VertexBuffers.back()->IsFull()) {
        auto* last = static_cast<CDX7VertexBuffer*>(m_VertexBuffers.back().get());
        last->SetDevice(m_DeviceSet);
        if (last->Append(count, vertices, firstVertex)) {
            bufferIndex = static_cast<int32_t>(m_VertexBuffers.size()) - 1;
            return;
        }
    }
    std::unique_ptr<CVertexBuffer> buffer = NewVertexBuffer();
    // Must come before Append, as it creates the storage. NewVertexBuffer has already handed over
    // the device set this needs.
    buffer->Allocate(count);
    // A page of more than 65535 vertices places only its first 65535.
    if (buffer->Append(std::min(count, CDX7VertexBuffer::kMaxVertices), vertices, firstVertex))
        m_VertexBuffers.push_back(std::move(buffer));
    bufferIndex = static_cast<int32_t>(m_VertexBuffers.size()) - 1;
}

void CDX7VertexManager::RestoreBuffers()
{
    for (const auto& buffer : m_VertexBuffers) {
        auto* dx7 = static_cast<CDX7VertexBuffer*>(buffer.get());
        // Must precede Restore, which creates the device buffer from the set the buffer holds. A
        // failure throws and leaves the buffers after it unrestored.
        dx7->SetDevice(m_DeviceSet);
        dx7->Restore();
    }
}
