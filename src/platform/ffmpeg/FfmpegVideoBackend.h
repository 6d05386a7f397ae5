// The video backend of this platform: video graphs over FFmpeg (libavformat
// and libavcodec decode, libswscale converts frames, libswresample the
// soundtrack, libavdevice opens V4L2 capture devices). Sources are opened in
// the safe form described in FfmpegInput.h.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/threads/TimeSource.h"
#include "media/sound/SoundLibrary.h"
#include "media/video/VideoGraph.h"

struct CFfmpegVideoOptions {
    // What the reference clock follows; the system's monotonic clock when null.
    ITimeSource* timeSource = nullptr;
    // Where soundtracks play; the process's sound library when null.
    CSoundLibrary* soundLibrary = nullptr;
    // The capture devices, first one first; ListVideoCaptureDevices when empty.
    std::function<std::vector<std::string>()> listCaptureDevices;
};

std::shared_ptr<IVideoGraphFactory> CreateFfmpegVideoBackend(CFfmpegVideoOptions options = {});

// The V4L2 device nodes of the folder ("video" and a number, character
// devices only), by number.
std::vector<std::string> ListVideoCaptureDevices(const std::string& folder = "/dev");
