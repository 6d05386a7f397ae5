// Video files for the video backend's tests, made by ffmpeg into a scratch
// folder when first asked for and kept for the rest of the test program.
// A file that cannot be made fails the test that asked (the dependency
// script installs ffmpeg).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <mutex>
#include <string>

#include "foundation/ScratchDirectory.h"

class CVideoTestMedia {
public:
    // 320 x 240, top half red and bottom half blue, 25 frames a second, 2 s.
    static constexpr const char* kRedOverBlue =
        "-f lavfi -i color=c=red:s=320x240:r=25:d=2 -vf drawbox=x=0:y=120:w=320:h=120:color=blue:t=fill";
    // A moving test picture, 25 frames a second, 2 s, with a 440 Hz tone.
    static constexpr const char* kPictureAndTone =
        "-f lavfi -i testsrc=s=160x120:r=25:d=2 -f lavfi -i sine=frequency=440:duration=2:sample_rate=22050";
    static constexpr const char* kToneOnly = "-f lavfi -i sine=frequency=440:duration=1";

    static CVideoTestMedia& Get()
    {
        static CVideoTestMedia media;
        return media;
    }

    // The path of a file made once from the inputs and the output options,
    // under the name given.
    std::string Make(const std::string& name, const std::string& inputs, const std::string& outputOptions)
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        auto found = m_Made.find(name);
        if (found != m_Made.end())
            return found->second;
        const std::string path = m_Folder.Of(name);
        const std::string command =
            "ffmpeg -nostdin -loglevel error -y " + inputs + " " + outputOptions + " '" + path + "'";
        if (std::system(command.c_str()) != 0) {
            ADD_FAILURE() << "could not make " << name << ": " << command;
            return path;
        }
        m_Made[name] = path;
        return path;
    }

    // The red-over-blue clip in AVI (MPEG-4 part 2).
    std::string Clip() { return Make("clip.avi", kRedOverBlue, "-c:v mpeg4 -q:v 2"); }

    // A file of the given bytes.
    std::string Write(const std::string& name, const std::string& bytes)
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Folder.Write(name, bytes);
        return m_Folder.Of(name);
    }
    std::string Read(const std::string& path) const
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    CVideoTestMedia() = default;

    std::mutex m_Lock;
    CScratchDirectory m_Folder;
    std::map<std::string, std::string> m_Made;
};
