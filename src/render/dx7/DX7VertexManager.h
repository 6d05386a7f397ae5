// Direct3D 7 vertex buffers and their manager. A buffer holds up to 65535
// vertices (its indices are 16-bit), at least 10000, in the device's vertex
// form (position, normal, one coordinate set: 32 bytes), both in a device
// vertex buffer and in a system copy from which Restore fills a new device
// buffer after the device was lost. Pages share the last buffer while it has
// room. Buffers and manager follow the context's device set.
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
    static constexpr int32_t kMaxVertices = 0xFFFF;
    static constexpr int32_t kVertexBytes = 32;
    static constexpr uint32_t kErrorCreate = 0x80043AFEu;
    static constexpr uint32_t kErrorLock = 0x80043AFFu;
    static constexpr uint32_t kErrorUnlock = 0x80043B00u;
    static constexpr uint32_t kErrorDraw = 0x80043B02u;
    static constexpr uint32_t kErrorWideIndices = 0x80043A98u;
    // What a restored buffer holds beyond its vertices.
    static constexpr uint8_t kRestoreFill = 0x30;

    void SetDevice(const DX7DeviceSet* set) { m_DeviceSet = set; }
    // 65535 for requests of 65536 or more, else at least 10000; makes the
    // device buffer.
    void Allocate(int32_t count) override;
    void Draw(int32_t firstVertex, int32_t vertexCount, int32_t firstTriangle, int32_t indexCount,
              const CIndexList& indices) override;
    // A new device buffer filled from the system copy.
    void Restore();

    IDX7VertexBuffer* GetDeviceBuffer() const { return m_Buffer.get(); }
    // The eight floats of a vertex of the system copy.
    const float* GetVertex(int32_t index) const { return m_System.data() + static_cast<size_t>(index) * 8; }

protected:
    void AllocateStorage(int32_t capacity) override;
    // Converted, written to the device buffer and to the system copy.
    void StoreVertices(int32_t first, int32_t count, const CModelVertex* vertices) override;

private:
    void CreateDeviceBuffer();

    const DX7DeviceSet* m_DeviceSet = nullptr;
    DX7VertexBufferDesc m_Desc;
    std::shared_ptr<IDX7VertexBuffer> m_Buffer;
    std::vector<float> m_System;
};

class CDX7VertexManager : public CVertexManager, public IDX7DeviceListener {
public:
    ~CDX7VertexManager() override { ReleaseAll(); }

    // Stores the set and hands it to every buffer.
    void SetDevice(const DX7DeviceSet* set) override;
    const DX7DeviceSet* GetDeviceSet() const { return m_DeviceSet; }

    // A page never prepared draws nothing.
    void Draw(int32_t pageId, int32_t firstTriangle, int32_t indexCount) override;
    // Behind the last buffer while it takes the page; else a new buffer with
    // at most 65535 of the page's vertices.
    void CreateVertexBuffer(int32_t count, const CModelVertex* vertices, int32_t& bufferIndex,
                            int32_t& firstVertex) override;
    // After a lost device: every buffer refilled from its system copy.
    void RestoreBuffers();

protected:
    std::unique_ptr<CVertexBuffer> NewVertexBuffer() override;

private:
    const DX7DeviceSet* m_DeviceSet = nullptr;
};
