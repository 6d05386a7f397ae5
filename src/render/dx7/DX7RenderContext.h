// The render context that draws through the DirectDraw 7 / Direct3D 7 layer
// into a window it does not own: windowed only, a back buffer with its
// Z-buffer drawn by the device and blitted to the primary surface, whose
// clipper keeps the picture inside the window.
//
// Every failure while the device state is built, and every failure of a
// frame other than a busy or lost surface, leaves the context as
// kErrorRenderDevice, which the player answers by switching to the software
// rasteriser. A lost surface is restored at the start of a later frame: one
// attempt per frame, frames are skipped meanwhile, and a device that stays
// lost for kLostFrameLimit frames is a device failure too.
//
// Everything runs on the player's control thread.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/objects/ListenerList.h"
#include "render/BaseRenderContext.h"
#include "render/dx7/DX7Device.h"
#include "render/dx7/DX7DeviceSet.h"
#include "render/dx7/DeviceEnumerator.h"

class CDX7RenderContext : public CBaseRenderContext {
public:
    // Consecutive frames that may go undrawn for lost or busy surfaces.
    static constexpr int32_t kLostFrameLimit = 150;

    explicit CDX7RenderContext(int32_t sampleCount);
    ~CDX7RenderContext() override;

    // The base's Create, then the device enumeration and choice, then the
    // device state again (now with the window).
    void Create(WindowHandle window, const CPixelRect& targetRect) override;
    void Destroy() override {}
    void Render() override;
    // Frames cannot be read back from this context.
    void ReadPixels(void* /*destination*/, int32_t /*x*/, int32_t /*y*/, int32_t /*width*/, int32_t /*height*/) override
    {
    }
    void BeginFrame() override;
    void EndFrame() override;

    // The capabilities the renderers need: stage operations select argument
    // 2, modulate, modulate 2x and add; the blend factors of the renderers'
    // modes. kDX7Ok, else kDX7Fail.
    static int32_t DeviceFilter(const DX7DriverCaps& driverCaps, const DX7DeviceDesc& desc);

    // ---- For tests and the renderers
    bool IsReady() const { return m_Ready; }
    bool AreSurfacesLost() const { return m_SurfacesLost; }
    int32_t GetAntialiasMode() const { return m_AntialiasMode; }
    // Frames not drawn since the last one that was.
    int32_t GetLostFrameCount() const { return m_LostFrames; }
    // The scale factor the video-memory check arrived at (1: full size).
    float GetMemoryScale() const { return m_MemoryScale; }
    const DX7DeviceSet& GetDeviceSet() const { return m_DeviceSet; }
    const CDeviceRecord& GetDeviceRecord() const { return m_DeviceRecord; }
    IDX7Device* GetDevice() const { return m_Device.get(); }
    IDX7Surface* GetPrimary() const { return m_Primary.get(); }
    IDX7Surface* GetBackBuffer() const { return m_BackBuffer.get(); }
    IDX7Surface* GetZBuffer() const { return m_ZBuffer.get(); }

    // The video-memory check's shrinking of a width x height surface at
    // bitsPerPixel until two of them fit in a third of freeBytes; returns
    // the steps taken (bounded: a rectangle that stops shrinking ends it).
    static int32_t CountMemorySteps(int32_t width, int32_t height, uint32_t bitsPerPixel, uint64_t freeBytes);

protected:
    void InitializeState() override;

    void DrawScene(const RenderItem& scene) override;
    void DrawBackground(const RenderItem& background) override;
    void DrawLayer(const LayerBatch& batch) override;
    void DrawCamera(const RenderItem& camera) override;
    void ResetLights() override;
    void DrawLight(const RenderItem& light, int32_t index) override;
    void DrawBoundingBox(const RenderItem& item, const RenderItem& camera) override;
    void DrawModel(const RenderItem& item) override;
    void DrawPivotAxes(const RenderItem& item) override;
    void DrawText(const RenderItem& item) override;
    void BeginItem(const RenderItem& item) override;
    void EndItem(const RenderItem& /*item*/) override {}

private:
    void InitializeDevice();
    void CreateDirectDraw();
    void CreateSurfaces();
    void CheckVideoMemory();
    void QueryDirect3D();
    void CreateZBuffer();
    void CreateDevice();
    int32_t ChooseAntialiasMode();
    void SetInitialRenderStates();
    void NotifyDeviceListeners();
    void ReleaseDevice();
    void ReleaseDirectDraw();
    // One attempt; false while the display cannot be had back.
    bool RestoreSurfaces();
    // A frame not drawn for a lost or busy surface; too many in a row are a
    // device failure.
    void CountLostFrame();
    void ResetVertexBuffers();
    bool IsHardwareDevice() const;
    void PaintWindowBackground(const RenderItem& item, WindowHandle window);

    std::shared_ptr<IDX7DirectDraw> m_DirectDraw;
    std::shared_ptr<IDX7Direct3D> m_Direct3D;
    std::shared_ptr<IDX7Device> m_Device;
    std::shared_ptr<IDX7Surface> m_BackBuffer;
    std::shared_ptr<IDX7Surface> m_Primary;
    std::shared_ptr<IDX7Surface> m_ZBuffer;
    // The layer the context was made under (enumeration, windows).
    std::shared_ptr<IDX7System> m_System;
    CDeviceEnumerator m_Enumerator;
    // A copy of the chosen device's record, valid while m_HasDevice.
    CDeviceRecord m_DeviceRecord;
    bool m_HasDevice = false;
    DX7DeviceSet m_DeviceSet;
    CListenerList<IDX7DeviceListener> m_DeviceListeners;
    bool m_SurfacesLost = false;
    bool m_BuffersLost = false;
    bool m_Ready = false;
    int32_t m_LostFrames = 0;
    float m_MemoryScale = 1.0f;
    int32_t m_AntialiasMode = 0;
    // Light indices the last batch switched on (from 0).
    uint32_t m_LightsOn = 0;
    uint32_t m_MaxActiveLights = 0;
    std::unique_ptr<CTextureManager> m_OwnedTextures;
    std::unique_ptr<CVertexManager> m_OwnedVertices;
};

// Installs the Direct3D 7 kind's maker on the process's render-context factory.
void RegisterDX7RenderContext();
