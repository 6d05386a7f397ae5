// Our DirectDraw 7 / Direct3D 7 objects over OpenGL. One DirectDraw object
// owns a GL context (through a GLBinding, made current on the thread that
// created it); its surfaces live in system memory, except that a surface the
// device draws into is backed by a framebuffer object, read into memory when
// it is locked or blitted. The primary surface stands for the screen: a
// blit to it is the present. The device keeps the fixed-function state in
// the Direct3D form and sets the matching GL state before each draw.
//
// A loss of the display (only ever simulated: SimulateLoss) makes every
// surface of every object lost until the cooperative level comes back and
// the surfaces are restored.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/dx7/DX7PixelBlit.h"
#include "render/dx7/DX7Device.h"
#include "render/gl/GLBinding.h"

class IRasterWindow;
class ISoftPresentTargets;

// Shared by every object of the layer.
struct GLDX7LossState {
    // Surfaces made or restored under an older generation are lost.
    std::atomic<uint32_t> generation{0};
    // Cooperative-level tests that still fail; negative: all of them.
    std::atomic<int32_t> failingTests{0};
};

// One DirectDraw object's GL context and what its surfaces share.
class CGLDX7Display {
public:
    CGLDX7Display(std::unique_ptr<GLBinding> binding, std::shared_ptr<GLDX7LossState> loss, DX7Driver driver,
                  uint32_t screenWidth, uint32_t screenHeight, std::vector<int32_t> textureFormats,
                  ISoftPresentTargets* windows = nullptr);
    ~CGLDX7Display();

    // Makes the GL context current on the calling thread; false without one.
    bool MakeCurrent();
    const DX7Driver& GetDriver() const { return m_Driver; }
    GLDX7LossState& Loss() { return *m_Loss; }
    uint32_t GetScreenWidth() const { return m_ScreenWidth; }
    uint32_t GetScreenHeight() const { return m_ScreenHeight; }
    // Surface-format codes the devices take as textures.
    const std::vector<int32_t>& GetTextureFormats() const { return m_TextureFormats; }
    // The largest texture side any device takes (0: no limit).
    uint32_t GetMaxTextureSide() const;
    // Whether the devices do bump stages (the GL runs their stage program):
    // du/dv textures then go up signed, as the program reads them.
    bool DoesBumpStages() const;
    // A 1 x 1 white texture for stages that read a texture they were not given.
    uint32_t GetWhiteTexture();
    // The windows' own pixels by handle (null: no window has any).
    ISoftPresentTargets* GetWindowTargets() const { return m_Windows; }

private:
    std::unique_ptr<GLBinding> m_Binding;
    std::shared_ptr<GLDX7LossState> m_Loss;
    DX7Driver m_Driver;
    uint32_t m_ScreenWidth;
    uint32_t m_ScreenHeight;
    std::vector<int32_t> m_TextureFormats;
    ISoftPresentTargets* m_Windows;
    uint32_t m_White = 0;
};

class CGLDX7Surface final : public IDX7Surface {
public:
    CGLDX7Surface(std::shared_ptr<CGLDX7Display> display, const DX7SurfaceDesc& desc);
    ~CGLDX7Surface() override;

    DX7Result GetSurfaceDesc(DX7SurfaceDesc& desc) override;
    DX7Result Lock(const CPixelRect* rect, DX7SurfaceDesc& desc, uint32_t flags) override;
    DX7Result Unlock(const CPixelRect* rect) override;
    DX7Result Blt(const CPixelRect* destRect, IDX7Surface* source, const CPixelRect* sourceRect, uint32_t flags,
                  uint32_t fillColor) override;
    DX7Result SetClipper(std::shared_ptr<IDX7Clipper> clipper) override;
    DX7Result AddAttachedSurface(std::shared_ptr<IDX7Surface> surface) override;
    DX7Result DeleteAttachedSurface(uint32_t flags, IDX7Surface* surface) override;
    DX7Result GetAttachedSurface(uint32_t caps, std::shared_ptr<IDX7Surface>& surface) override;
    DX7Result IsLost() override;
    DX7Result Restore() override;

    // ---- For the DirectDraw object: a mipmapped texture's next level.
    void AttachLevel(std::shared_ptr<CGLDX7Surface> level) { m_NextLevel = std::move(level); }

    // ---- For the device
    bool IsRenderTarget() const { return (m_Desc.caps & kDDSCaps3DDevice) != 0; }
    bool IsLocked() const { return m_Locked; }
    CGLDX7Surface* GetDepth() const { return m_Depth.get(); }
    // Binds the framebuffer object (made on first use, with the attached
    // depth buffer); false when it cannot be made.
    bool BindFramebuffer();
    // Binds the GL texture on the active unit, uploading changed pixels (of
    // every level of a mip chain) first. The mip filter (kTFilterNone, point,
    // linear) and the level bias apply to a chain only.
    void BindTexture(bool linearMag, bool linearMin, uint32_t mipFilter, float lodBias, uint32_t addressU,
                     uint32_t addressV);
    // The pixel at (x, y) as 0xAARRGGBB.
    uint32_t ReadArgb(uint32_t x, uint32_t y) const;
    uint32_t Width() const { return m_Desc.width; }
    uint32_t Height() const { return m_Desc.height; }

private:
    // The pixels of the window the primary's clipper names, when it has any.
    IRasterWindow* WindowTarget() const;
    // What a blit from this surface reads: a render target's drawn picture
    // as GL reads it back (the memory copy is not updated), else the memory
    // copy.
    DX7PixelRows SourceRows();
    // A render target's drawn picture into the memory copy.
    void ReadBackFramebuffer();
    // The memory copy's rows.
    DX7PixelRows Rows();
    void ReleaseGL();
    // This level's pixels as the GL texture's level.
    void UploadLevel(int32_t level) const;
    bool IsChainStale() const;

    std::shared_ptr<CGLDX7Display> m_Display;
    DX7SurfaceDesc m_Desc;
    uint32_t m_BytesPerPixel = 4;
    std::vector<uint8_t> m_Pixels;
    // A render target's framebuffer as GL reads it, kept between frames.
    std::vector<uint8_t> m_ReadBack;
    bool m_Locked = false;
    uint32_t m_Generation = 0;
    std::shared_ptr<IDX7Clipper> m_Clipper;
    std::shared_ptr<CGLDX7Surface> m_Depth;
    std::shared_ptr<CGLDX7Surface> m_NextLevel;
    uint32_t m_Framebuffer = 0;
    uint32_t m_ColorBuffer = 0;
    uint32_t m_DepthBuffer = 0;
    uint32_t m_Texture = 0;
    bool m_TextureStale = true;
};

class CGLDX7Clipper final : public IDX7Clipper {
public:
    DX7Result SetHWnd(uint32_t /*flags*/, WindowHandle window) override
    {
        m_Window = window;
        return kDDOk;
    }
    WindowHandle GetHWnd() const override { return m_Window; }

private:
    WindowHandle m_Window = 0;
};

// Vertices in system memory, lost with the surfaces.
class CGLDX7VertexBuffer final : public IDX7VertexBuffer {
public:
    CGLDX7VertexBuffer(std::shared_ptr<CGLDX7Display> display, const DX7VertexBufferDesc& desc);

    DX7Result Lock(uint32_t flags, void*& data, uint32_t& bytes) override;
    DX7Result Unlock() override;
    const DX7VertexBufferDesc& GetDesc() const override { return m_Desc; }

    bool IsLost() const;
    bool IsLocked() const { return m_Locked; }
    const uint8_t* Data() const { return m_Bytes.data(); }

private:
    std::shared_ptr<CGLDX7Display> m_Display;
    DX7VertexBufferDesc m_Desc;
    std::vector<uint8_t> m_Bytes;
    uint32_t m_Generation = 0;
    bool m_Locked = false;
};

// The DirectDraw object; its Direct3D object is itself.
class CGLDX7DirectDraw final : public IDX7DirectDraw,
                               public IDX7Direct3D,
                               public std::enable_shared_from_this<CGLDX7DirectDraw> {
public:
    explicit CGLDX7DirectDraw(std::shared_ptr<CGLDX7Display> display) : m_Display(std::move(display)) {}

    DX7Result SetCooperativeLevel(WindowHandle window, uint32_t flags) override;
    DX7Result TestCooperativeLevel() override;
    DX7Result CreateSurface(const DX7SurfaceDesc& desc, std::shared_ptr<IDX7Surface>& surface) override;
    DX7Result CreateClipper(uint32_t flags, std::shared_ptr<IDX7Clipper>& clipper) override;
    DX7Result GetAvailableVidMem(uint32_t caps, uint32_t& total, uint32_t& free) override;
    DX7Result GetDisplayMode(DX7SurfaceDesc& desc) override;
    DX7Result RestoreAllSurfaces() override;
    DX7Result QueryDirect3D(std::shared_ptr<IDX7Direct3D>& direct3D) override;

    DX7Result CreateDevice(const DX7Guid& device, std::shared_ptr<IDX7Surface> target,
                           std::shared_ptr<IDX7Device>& result) override;
    DX7Result EvictManagedTextures() override { return kDDOk; }
    DX7Result CreateVertexBuffer(const DX7VertexBufferDesc& desc, std::shared_ptr<IDX7VertexBuffer>& buffer,
                                 uint32_t flags) override;
    const DX7Driver* GetDriver() const override { return &m_Display->GetDriver(); }

private:
    std::shared_ptr<CGLDX7Display> m_Display;
    std::vector<std::weak_ptr<CGLDX7Surface>> m_Surfaces;
};

// The device over a render-target surface of the display.
std::shared_ptr<IDX7Device> CreateGLDX7Device(std::shared_ptr<CGLDX7Display> display, const DX7DeviceDesc& desc,
                                              std::shared_ptr<CGLDX7Surface> target);
