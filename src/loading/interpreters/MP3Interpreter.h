// The interpreter of compressed music files ("MP3", "MP2"): points a Music
// component at the file, which streams it through the sound system itself.
#pragma once

#include "loading/interpreters/MediaFileInterpreter.h"

// A null argument or out pointer.
constexpr uint32_t kErrorMP3Argument = 0x80044970u;

class CMP3Interpreter : public CMediaFileInterpreter {
public:
    CMP3Interpreter();

    // MP3 interpreters alive in the process.
    static int32_t GetLiveCount();

protected:
    bool SetSource(CPropertyAccessorBase& target, const CString& localPath) override;
};
