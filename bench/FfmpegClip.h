// A clip made once by ffmpeg in a scratch folder that goes when the program
// ends, for the video benchmarks.
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

struct CBenchClipFolder {
    std::string folder;
    std::string clip;
    ~CBenchClipFolder()
    {
        if (!folder.empty())
            std::filesystem::remove_all(folder);
    }
};

// The clip's path, made on the first call from the ffmpeg input and output
// options given; "" when ffmpeg could not make it. One clip a program.
inline const std::string& FfmpegClip(const std::string& fileName, const std::string& options)
{
    static CBenchClipFolder made;
    static const bool tried = [&] {
        char folder[] = "/tmp/zm-video-bench-XXXXXX";
        if (!mkdtemp(folder))
            return false;
        made.folder = folder;
        const std::string clip = made.folder + "/" + fileName;
        const std::string command = "ffmpeg -nostdin -loglevel error -y " + options + " '" + clip + "'";
        if (std::system(command.c_str()) == 0)
            made.clip = clip;
        return true;
    }();
    (void)tried;
    return made.clip;
}
