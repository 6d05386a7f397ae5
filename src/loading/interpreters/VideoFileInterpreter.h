// The interpreter of video files (AVI, QuickTime, MPEG, ASF, WMV): hands the
// file's local path to a Video component, whose media backend plays it.
#pragma once

#include "loading/interpreters/MediaFileInterpreter.h"

// A null argument or out pointer.
constexpr uint32_t kErrorVideoFileArgument = 0x80044DBCu;

class CVideoFileInterpreter : public CMediaFileInterpreter {
public:
    CVideoFileInterpreter();

    // Video-file interpreters alive in the process.
    static int32_t GetLiveCount();

protected:
    bool SetSource(CPropertyAccessorBase& target, const CString& localPath) override;
};
