// A description of the machine for the crash report: host name, memory,
// kernel, distribution, locale, processors (uname, /etc/os-release, /proc),
// the screens (from the window backend) and the GL strings (from a headless
// GL context), written as XML elements of the report. Values are kept as the
// system gives them; what cannot be read stays empty.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "shell/app/WindowBackend.h"

struct CGLStrings {
    std::string vendor;
    std::string renderer;
    std::string version;
};
// Reads the GL strings; the process entry hands one over, tests may leave it out.
using GLStringsSource = std::function<CGLStrings()>;

struct CProcessorInfo {
    std::string currentClockSpeed;  // MHz
    std::string deviceId;           // "CPU<n>"
    std::string manufacturer;
    std::string maxClockSpeed;  // MHz
    std::string name;
    std::string version;  // family, model and stepping
};

class CSystemInfo {
public:
    // rootForTest replaces "/" for the files read (tests point it at a fixture).
    void Collect(const std::vector<CScreenInfo>& screens, const GLStringsSource& glStrings,
                 const std::string& rootForTest = std::string());
    void WriteXml(std::u16string& out, int level) const;

    std::string computerName;
    std::string visibleMemory;  // kB
    std::string countryCode;
    std::string locale;
    std::string osName;
    std::string osVersion;  // kernel name, release, version and machine
    std::vector<CProcessorInfo> processors;
    std::vector<CScreenInfo> screens;
    CGLStrings gl;
};
