#include "platform/services/DesktopPlayerServices.h"

#include <mutex>

#include "media/sound/SoundOutput.h"
#include "platform/SdlSoundOutput.h"
#include "platform/ffmpeg/FfmpegVideoBackend.h"
#include "platform/gl/EglHeadlessGLBinding.h"
#include "platform/gl/QtGLBinding.h"
#include "render/gl/WGLRenderContext.h"
#include "shell/builtin/BuiltInPresentation.h"

namespace {

void RegisterProcessServices(EGLSurfaceKind surface)
{
    static std::once_flag once;
    std::call_once(once, [surface] {
        SetSoundOutput(CreateSdlSoundOutput());
        if (surface == EGLSurfaceKind::kHeadless)
            RegisterOpenGLRenderContext([] { return CreateEglHeadlessGLBinding(); });
        else
            RegisterOpenGLRenderContext([] { return CreateQtGLBinding(); });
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
    return services;
}
