// The record through which the Direct3D 7 context hands its current device to
// its texture and vertex managers (and through them to every texture and
// vertex buffer), and the callback through which they receive it.
#pragma once

#include <memory>

#include "render/dx7/DX7Device.h"

class CTextureManager;
class CVertexManager;
struct CDeviceRecord;

struct DX7DeviceSet {
    CVertexManager* vertexManager = nullptr;
    CTextureManager* textureManager = nullptr;
    const CDeviceRecord* deviceRecord = nullptr;
    std::shared_ptr<IDX7Direct3D> direct3D;
    std::shared_ptr<IDX7DirectDraw> directDraw;
    std::shared_ptr<IDX7Device> device;

    // Stores the managers and the record and takes references to the three
    // objects, dropping the ones held before.
    void Fill(CVertexManager* vertices, CTextureManager* textures, const CDeviceRecord* record,
              std::shared_ptr<IDX7Direct3D> d3d, std::shared_ptr<IDX7DirectDraw> ddraw, std::shared_ptr<IDX7Device> dev)
    {
        vertexManager = vertices;
        textureManager = textures;
        deviceRecord = record;
        direct3D = std::move(d3d);
        directDraw = std::move(ddraw);
        device = std::move(dev);
    }
    void Clear()
    {
        vertexManager = nullptr;
        textureManager = nullptr;
        deviceRecord = nullptr;
        direct3D.reset();
        directDraw.reset();
        device.reset();
    }
};

class IDX7DeviceListener {
public:
    virtual ~IDX7DeviceListener() = default;
    // The context's current device; set may name no device (between a
    // release and the next initialisation).
    virtual void SetDevice(const DX7DeviceSet* set) = 0;
};
