// The render context as the player sees it: bound to the view window, it
// draws what the current presentation submits each frame. The rendering
// folder implements it (one class per back end); the player creates it
// through the render-context factory of its services and uses it on its
// control thread only.
//
// Any operation may raise 0x80043b2f for a device failure; the player
// answers that by switching to the software rasteriser.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "components/traversal/PixelRect.h"
#include "components/traversal/RenderItem.h"
#include "foundation/text/CString.h"
#include "properties/events/IEventDispatchListener.h"

class CFrameRecord;

// The window the context draws into, as the window layer hands it over.
using WindowHandle = uintptr_t;

struct CRendererInfo {
    static constexpr int32_t kAutomatic = 1;
    static constexpr int32_t kOpenGL = 2;
    static constexpr int32_t kDirect3D7 = 3;
    static constexpr int32_t kSoftware = 4;
    // What a host answers when no renderer is usable.
    static constexpr int32_t kNone = 7;

    int32_t kind = kAutomatic;
    int32_t secondValue = 0;
    uint8_t fitToWindow = 0;
    // Set when a device failure switched the player to the software rasteriser.
    uint8_t fallback = 0;
    uint8_t spare[2] = {};

    bool operator==(const CRendererInfo&) const = default;
};

// Components submit their render items to it through the item sink. The
// rendering folder's CBaseRenderContext keeps the state every back end shares.
class CRenderContext : public IEventDispatchListener, public IRenderItemSink {
public:
    static constexpr uint32_t kErrorDeviceFailure = 0x80043b2fu;

    ~CRenderContext() override = default;

    // Binds the context to the window and creates the device.
    virtual void Create(WindowHandle window, const CPixelRect& targetRect) = 0;
    // Releases the device resources; the context may be deleted afterwards.
    virtual void Destroy() = 0;
    // Draws and presents the items submitted since the last frame.
    virtual void Render() = 0;
    // The window's client area (the player's view rectangle).
    virtual void SetTargetRect(const CPixelRect& rect) = 0;
    // The presentation's own area (the player's viewport).
    virtual void SetViewRect(const CPixelRect& rect) = 0;
    // Horizontal and vertical mirroring (the player's view offset).
    virtual void SetFlip(int32_t horizontal, int32_t vertical) = 0;
    // Where the presentation lies in the window (the presentation rectangle).
    virtual void SetClipRect(const CPixelRect& rect) = 0;
    virtual void SetScaleMode(int32_t scaleMode) = 0;
    // The colour around the presentation, each channel 0..1.
    virtual void SetClearColor(float red, float green, float blue) = 0;
    virtual void SetOption(bool option) = 0;
    // Multisample samples asked for (0: none).
    virtual void SetSampleCount(int32_t samples) = 0;
    virtual void SetStateOption(bool option) = 0;
    // The window's client size; what a context does not know it leaves as given.
    virtual void GetSurfaceSize(int32_t& width, int32_t& height) = 0;
    virtual void SetFrameStatistics(CFrameRecord* record) = 0;
    virtual void ReadPixels(void* destination, int32_t x, int32_t y, int32_t width, int32_t height) = 0;
    virtual void Flush() {}
    // Another presentation is drawn from now on: what was made from the last
    // one's buffers (textures, vertex buffers) goes, as a new context would
    // have none. Its buffer ids may come again in the next (both loaded from
    // the same source), and its releases no longer reach this context.
    virtual void DropPresentationResources() {}
    // The two ends of a frame; Render runs them itself.
    virtual void BeginFrame() = 0;
    virtual void EndFrame() = 0;
};

// Makes the context of the renderer info's kind; the automatic kind is first
// resolved to a concrete one, written back into the info. Null for a kind
// that makes no context.
using RenderContextFactory =
    std::function<std::unique_ptr<CRenderContext>(CRendererInfo& info, const CString& rasterizerPath)>;

// The production factory, provided by the rendering folder; the process entry
// puts it into the services it hands to each player.
std::unique_ptr<CRenderContext> ChooseAndCreateRenderContext(CRendererInfo& info, const CString& rasterizerPath);
