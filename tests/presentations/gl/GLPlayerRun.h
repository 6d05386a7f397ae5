// A headless player drawing through the OpenGL render context on the headless
// EGL binding (Mesa's software rasteriser): a presentation file is loaded,
// stepped, and its frame read back through the player.
#pragma once

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "WaitUntil.h"
#include "foundation/threads/TimeSource.h"
#include "platform/gl/EglHeadlessGLBinding.h"
#include "playback/LoadDoubles.h"
#include "playback/player/Player.h"
#include "playback/player/PlayerDoubles.h"
#include "presentations/PrimitivePresentations.h"
#include "render/ImageCheck.h"
#include "render/NoDriverThreads.h"
#include "render/RenderContextFactory.h"
#include "render/gl/WGLRenderContext.h"

namespace gltest {

using imagecheck::CRgbImage;
using primitivetest::CInspectablePlayer;
using primitivetest::Loaded;

constexpr WindowHandle kWindow = 1;

// OpenGL reads back B, G, R, A bytes with the bottom row first.
inline CRgbImage BottomUpBgraToRgb(const std::vector<uint8_t>& bgra, int32_t width, int32_t height)
{
    CRgbImage image{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height * 3)};
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const uint8_t* in = &bgra[(static_cast<size_t>(height - 1 - y) * width + x) * 4];
            uint8_t* out = &image.rgb[(static_cast<size_t>(y) * width + x) * 3];
            out[0] = in[2], out[1] = in[1], out[2] = in[0];
        }
    return image;
}

// What a headless run showed: the frame read back through the player (the
// presentation's size from the window's corner, and the whole window) and
// the presentation's place in the window.
struct CGLRun {
    bool loaded = false;
    CRgbImage frame;
    CRgbImage view;
    CPixelRect clip;
};

inline CGLRun RunGLPlayer(const std::vector<uint8_t>& file, int32_t width, int32_t height, int32_t frames = 3)
{
    KeepMesaOnTheDrawingThread();
    RegisterOpenGLRenderContext(CreateEglHeadlessGLBinding);
    CGLRun run;
    CManualTimeSource time;
    CCallLog log;
    CRecordingHost host(log);
    CWGLRenderContext* context = nullptr;
    CPlayerServiceBundle services;
    services.timeSource = &time;
    services.host = &host;
    services.renderContextFactory = [&context](CRendererInfo& info, const CString&) {
        info.kind = CRendererInfo::kOpenGL;
        std::unique_ptr<CRenderContext> made = GetRenderContextFactory().CreateOfKind(CRendererInfo::kOpenGL, u"");
        context = dynamic_cast<CWGLRenderContext*>(made.get());
        return made;
    };
    CInspectablePlayer player(services);
    if (!player.OnCreate(0, nullptr, nullptr) || player.GetController() == nullptr)
        return run;
    player.GetController()->SetFrameRate(0);
    CPixelRect view{0, 0, width, height};
    player.AttachWindow(kWindow, &view);
    auto stream = std::make_unique<playtest::COwnedInput>(file);
    const int32_t id = player.OpenStream(stream.get(), CString(u"file:///gl.zm"), 0);
    if (id != 0)
        static_cast<void>(stream.release());  // the load owns it now
    run.loaded = id != 0 && WaitUntil([&] { return Loaded(log); });
    // The context lives on the control thread: it is only looked at there.
    const auto clip = [&] {
        CPixelRect rect;
        player.RunOnControlThread([&] {
            if (context != nullptr)
                rect = context->GetClipRect();
        });
        return rect;
    };
    // The presentation is laid out once it is shown, a frame or more after the load.
    for (int frame = 0; run.loaded && frame < 100 && clip().right - clip().left <= 2; ++frame)
        player.Step();
    for (int frame = 0; run.loaded && frame < frames; ++frame)
        player.Step();
    run.clip = clip();
    const int32_t w = run.clip.right - run.clip.left;
    const int32_t h = run.clip.bottom - run.clip.top;
    if (w > 0 && h > 0) {
        std::vector<uint8_t> bgra(static_cast<size_t>(w) * h * 4, 0);
        player.ReadPixels(bgra.data(), 0, 0, w, h);
        run.frame = BottomUpBgraToRgb(bgra, w, h);
    }
    if (run.loaded) {
        std::vector<uint8_t> bgra(static_cast<size_t>(width) * height * 4, 0);
        player.ReadPixels(bgra.data(), 0, 0, width, height);
        run.view = BottomUpBgraToRgb(bgra, width, height);
    }
    player.Destroy();
    return run;
}

}  // namespace gltest
