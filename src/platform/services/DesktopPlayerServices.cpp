#include "platform/services/DesktopPlayerServices.h"

#include <mutex>

#include "media/sound/SoundOutput.h"
#include "platform/SdlSoundOutput.h"
#include "platform/dx7/GLDX7System.h"
#include "platform/ffmpeg/FfmpegVideoBackend.h"
#include "platform/gl/EglHeadlessGLBinding.h"
#include "platform/gl/HeadlessGLStrings.h"
#include "platform/gl/QtGLBinding.h"
#include "render/dx7/DX7RenderContext.h"
#include "render/gl/WGLRenderContext.h"
#include "render/probe/RendererProbe.h"
#include "shell/builtin/BuiltInPresentation.h"

namespace {

void RegisterProcessServices(EGLSurfaceKind surface)
{
    static std::once_flag once;
    std::call_once(once, [surface] {
        SetSoundOutput(CreateSdlSoundOutput());
        if (surface == EGLSurfaceKind::kHeadless) {
            RegisterOpenGLRenderContext([] { return CreateEglHeadlessGLBinding(); });
            // The DirectDraw layer presents into its own screen memory, which
            // no window shows: offered headless only.
            SetDX7System(CreateGLDX7System([] { return CreateEglHeadlessGLBinding(); }));
            RegisterDX7RenderContext();
        } else
            RegisterOpenGLRenderContext([] { return CreateQtGLBinding(); });
        // The renderer probe questions the driver, and the Direct3D 7 devices
        // it trusts, through a context of its own, which needs no window on
        // either desktop. The Direct3D 7 kind has no context maker here, so
        // it is switched off for the process.
        InstallGLRendererProbe([] { return CreateEglHeadlessGLBinding(); });
        CRendererProbe().DisableRenderer(CRendererInfo::kDirect3D7);
    });
}

}  // namespace

CPlayerContainerServices CreateDesktopPlayerServices(EGLSurfaceKind surface)
{
    RegisterProcessServices(surface);
    CPlayerContainerServices services;
    services.bundle.timeSource = &GetSystemTimeSource();
    services.bundle.renderContextFactory = ChooseAndCreateRenderContext;
    services.bundle.videoBackend = CreateFfmpegVideoBackend();
    services.builtInPresentation = GetBuiltInPresentation();
    services.glStrings = ReadHeadlessGLStrings;
    return services;
}
