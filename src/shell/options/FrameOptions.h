// What a frame takes from its command line: the fields set directly on the
// frame and its command-line option map.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/text/CString.h"
#include "shell/options/OptionMap.h"

// The frame's view state: 0 to 2 are views, 3 to 5 are set by the command
// line before any window exists.
enum FrameViewState : int32_t {
    kViewNormal = 0,
    kViewCompact = 1,
    kViewFull = 2,
    kViewUsage = 3,
    kViewTest = 4,
    kViewTestInfo = 5,
};

struct CSpeedometerSettings {
    int32_t startFrame = -1;
    int32_t endFrame = -1;
    int32_t frameTimeMs = -1;
    float referenceTime = -1.0f;
};

struct CFrameOptions {
    std::string commandLine;             // the arguments as one line, for showing
    std::vector<std::string> arguments;  // the arguments as given, handed on to plug-ins
    int32_t viewState = kViewNormal;
    bool ignoreConfig = false;  // "-i" / "-ignore": "startup.cfg" is not read
    CSpeedometerSettings speedometer;
    COptionMap commandLineMap;
};

// Fills the frame's fields and command-line map from the program's
// arguments as it was given them (UTF-8), each one token. The file options
// are decided there (CanonicalSourceName): a path is taken as it is written,
// only a name written as an address has its "%XX" decoded. base is the
// frame's base: the current directory with a trailing "/", which relative
// presentation paths are taken from.
void ParseCommandLine(CFrameOptions& frame, const std::vector<std::string>& arguments, const CString& base);
// The same for a narrow line, split at blanks and quotes first.
void ParseCommandLine(CFrameOptions& frame, const std::string& commandLine, const CString& base);

// The current directory followed by "/".
CString GetFrameBase();
