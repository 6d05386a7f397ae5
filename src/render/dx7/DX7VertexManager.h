// Direct3D 7 vertex buffers: model pages kept in the device's vertex form
// (position, normal, one coordinate set; eight floats) in system memory, drawn as indexed triangle lists through the
// current device. System memory survives a lost device; RestoreBuffers is where buffers in device memory would be
// filled again.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "components/model/ModelVertex.h"
#include "render/VertexBuffer.h"
#include "render/VertexManager.h"
#include "render/dx7/DX7DeviceSet.h"

inline constexpr uint32_t kModelVertexFvf = kFvfXyz | kFvfNormal | (1u << kFvfTexCountShift);

class CDX7VertexBuffer final : public CVertexBuffer {
public:
    static constexpr uint32_t kErrorDraw = 0x80043AD0u;
    static constexpr uint32_t kErrorWideIndices = 0x80043A98u;

    explicit CDX7VertexBuffer(const DX7DeviceSet* const& device) : m_DeviceSet(device) {}

    void Draw(int32_t firstVertex, int32_t vertexCount, int32_t firstTriangle, int32_t indexCount,
              const CIndexList& indices) override;
    static constexpr int32_t kFloatsPerVertex = 8;
    // The eight floats of a vertex.
    const float* GetVertex(int32_t index) const { return m_Vertices.data() + index * kFloatsPerVertex; }

protected:
    void AllocateStorage(int32_t capacity) override
    {
        m_Vertices.assign(static_cast<size_t>(capacity) * kFloatsPerVertex, 0.0f);
    }
    void StoreVertices(int32_t first, int32_t count, const CModelVertex* vertices) override;

private:
    const DX7DeviceSet* const& m_DeviceSet;
    std::vector<float> m_Vertices;
};

class CDX7VertexManager : public CVertexManager, public IDX7DeviceListener {
public:
    void SetDevice(const DX7DeviceSet* set) override { m_DeviceSet = set; }
    const DX7DeviceSet* GetDeviceSet() const { return m_DeviceSet; }

    void Draw(int32_t pageId, int32_t firstTriangle, int32_t indexCount) override;
    // After a lost device: the buffers are in system memory and kept.
    void RestoreBuffers() { ++m_Restores; }
    int32_t GetRestoreCount() const { return m_Restores; }

protected:
    std::unique_ptr<CVertexBuffer> NewVertexBuffer() override
    {
        return std::make_unique<CDX7VertexBuffer>(m_DeviceSet);
    }

private:
    const DX7DeviceSet* m_DeviceSet = nullptr;
    int32_t m_Restores = 0;
};
