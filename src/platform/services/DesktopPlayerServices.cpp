#include "platform/services/DesktopPlayerServices.h"

#include <mutex>

#include "media/sound/SoundOutput.h"
#include "platform/MediaLibraryPreload.h"
#include "platform/SdlSoundOutput.h"
#include "platform/dx7/GLDX7System.h"
#include "platform/ffmpeg/FfmpegVideoBackend.h"
#include "platform/gl/EglHeadlessGLBinding.h"
#include "platform/gl/HeadlessGLStrings.h"
#include "platform/gl/QtGLBinding.h"
#include "platform/gl/QtOffscreenGLBinding.h"
#include "platform/raster/RasterCore.h"
#include "platform/window/ViewPixelSurface.h"
#include "render/dx7/DX7RenderContext.h"
#include "render/gl/WGLRenderContext.h"
#include "render/soft/SWRenderContext.h"
#include "shell/builtin/BuiltInPresentation.h"

namespace {

constexpr int32_t kMediaLibraryWaitMs = 10000;

void RegisterProcessServices(EGLSurfaceKind surface)
{
    static std::once_flag once;
    std::call_once(once, [surface] {
        InstallDesktopSoundOutput();
        const bool onScreen = surface == EGLSurfaceKind::kOnScreen;
        // On screen, OpenGL draws into the view's window; the software
        // rasteriser and our DirectDraw layer show their frames in the view's
        // pixels. Headless, everything stays in memory.
        RegisterOpenGLRenderContext(onScreen ? GLBindingFactory(CreateQtGLBinding)
                                             : GLBindingFactory(CreateEglHeadlessGLBinding));
        ISoftPresentTargets* windows = onScreen ? &GetViewPresentTargets() : nullptr;
        RegisterSoftwareRenderContext(&CreateRasterCore, windows);
        // The renderer probe, and the DirectDraw layer's own contexts, ask the
        // GL the views draw with: a machine whose on-screen GL works is never
        // refused OpenGL for want of a headless one. Direct3D 7 is offered
        // when the probe finds a hardware device.
        InstallGLRendererProbe(
            onScreen ? GLBindingFactory(CreateQtOffscreenGLBinding) : GLBindingFactory(CreateEglHeadlessGLBinding),
            windows);
        RegisterDX7RenderContext();
    });
}

}  // namespace

void InstallDesktopSoundOutput()
{
    static std::once_flag once;
    std::call_once(once, [] { SetSoundOutput(CreateSdlSoundOutput()); });
}

CPlayerContainerServices CreateDesktopPlayerServices(EGLSurfaceKind surface)
{
    RegisterProcessServices(surface);
    // The media libraries the program began loading at its start are in
    // before a player plays a frame (bounded: a load that hangs costs the
    // start that long, then the first video loads them).
    WaitForPreloadedMediaLibraries(kMediaLibraryWaitMs);
    CPlayerContainerServices services;
    services.bundle.timeSource = &GetSystemTimeSource();
    services.bundle.renderContextFactory = ChooseAndCreateRenderContext;
    services.bundle.videoBackend = CreateFfmpegVideoBackend();
    services.builtInPresentation = GetBuiltInPresentation();
    services.glStrings = ReadHeadlessGLStrings;
    return services;
}
