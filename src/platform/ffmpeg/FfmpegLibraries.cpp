#include "platform/ffmpeg/FfmpegLibraries.h"

#include <mutex>
#include <vector>

#include "media/stream/MediaLoads.h"
#include "platform/SharedLibraries.h"

namespace {

CFfmpegFunctions g_Functions;

// The largest block the library may take at once: a picture at the cap at
// eight bytes a pixel. A file's counts (a sample table of a billion entries
// in a file of two kilobytes) then fail its open instead of taking gigabytes.
constexpr size_t kLargestBlock = static_cast<size_t>(CMediaLoads::kMaxPicturePixels) * 8;

#define ZM_FFMPEG_SONAME(library, major) "lib" library ".so." AV_STRINGIFY(major)

// The major versions the headers describe: a library of another ABI is not
// taken.
const char* const kLibraries[] = {
    ZM_FFMPEG_SONAME("avutil", LIBAVUTIL_VERSION_MAJOR),
    ZM_FFMPEG_SONAME("swresample", LIBSWRESAMPLE_VERSION_MAJOR),
    ZM_FFMPEG_SONAME("swscale", LIBSWSCALE_VERSION_MAJOR),
    ZM_FFMPEG_SONAME("avcodec", LIBAVCODEC_VERSION_MAJOR),
    ZM_FFMPEG_SONAME("avformat", LIBAVFORMAT_VERSION_MAJOR),
};
// Capture devices only. libavdevice brings eighty libraries of its own (X,
// sound servers, cameras): nearly half of the time FFmpeg's loading holds
// the dynamic loader's lock, which every other thread's dlopen, thread-local
// set-up and OpenGL shader compile waits for.
const char* const kDeviceLibraries[] = {
    ZM_FFMPEG_SONAME("avdevice", LIBAVDEVICE_VERSION_MAJOR),
};

bool Load()
{
    const std::vector<void*> libraries = OpenSharedLibraries(kLibraries);
    if (libraries.empty())
        return false;
    auto find = [&libraries](const char* name) { return FindSharedSymbol(libraries, name); };
    CFfmpegFunctions functions;
#define ZM_FFMPEG_FIND(name)                                                  \
    functions.name = reinterpret_cast<decltype(functions.name)>(find(#name)); \
    if (functions.name == nullptr)                                            \
        return false;
    ZM_FFMPEG_FUNCTIONS(ZM_FFMPEG_FIND)
#undef ZM_FFMPEG_FIND
    g_Functions = functions;
    // The library's own messages would go to the standard error; failures
    // reach the player as results instead.
    g_Functions.av_log_set_level(AV_LOG_QUIET);
    g_Functions.av_max_alloc(kLargestBlock);
    return true;
}

}  // namespace

bool LoadFfmpeg()
{
    static std::once_flag once;
    static bool loaded = false;
    std::call_once(once, [] { loaded = Load(); });
    return loaded;
}

bool LoadFfmpegDevices()
{
    static std::once_flag once;
    static bool loaded = false;
    std::call_once(once, [] {
        if (!LoadFfmpeg())
            return;
        const std::vector<void*> libraries = OpenSharedLibraries(kDeviceLibraries);
        auto registerAll =
            reinterpret_cast<decltype(&::avdevice_register_all)>(FindSharedSymbol(libraries, "avdevice_register_all"));
        if (registerAll == nullptr)
            return;
        registerAll();
        loaded = true;
    });
    return loaded;
}

const CFfmpegFunctions& Ffmpeg()
{
    return g_Functions;
}
