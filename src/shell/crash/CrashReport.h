// The crash report: who to contact, what the user was doing, the error, the
// program and its version, optionally the machine, and the stack, as one XML
// document. Every value is escaped, so any text gives well-formed XML.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/text/CString.h"
#include "shell/crash/SystemInfo.h"

inline constexpr const char16_t* kReportContainerName = u"ZMPlayer";
inline constexpr const char16_t* kReportModuleName = u"zmplayer";
// Longer descriptions are cut to this many characters.
inline constexpr int32_t kMaxDescriptionLength = 31999;

struct CModuleInfo {
    CString name;  // the file-name part of the given name
    CString givenName;
    int32_t version[4] = {0, 0, 0, 0};
    void WriteXml(std::u16string& out, int level) const;
};

struct CReportInstance {
    CString name;
    std::vector<CModuleInfo> modules;
    std::vector<CReportInstance> children;
    void WriteXml(std::u16string& out, int level) const;
};

// The running program as the report names it: the container and one module
// with the program's version.
CReportInstance CreateReportInstance(const CString& containerName, const CString& moduleName);

class CCrashReport {
public:
    CString email;
    CString description;
    CString stackText;
    CString errorText;
    std::unique_ptr<CReportInstance> instance;
    // Set when the user chose to include it; collected before the dialog so
    // that the user sees what is sent.
    std::unique_ptr<CSystemInfo> systemInfo;
    bool includeSystemInfo = false;

    CString BuildDocument() const;
};
