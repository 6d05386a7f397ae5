/*
 * Reads a version record from a section of an executable and gives it as text or as a
 * CModuleVersion. GetProgramVersion passes the running executable's path to GetFileVersion, which
 * parses the text GetFileVersionString builds, so the program's own version takes the same route
 * as any other file's.
 */
#include "shell/prefs/FileVersion.h"

#include "shell/projector/AppendedPresentation.h"
#include "shell/projector/ElfSection.h"

namespace {

// This program's record, read back from its file like any other's.
[[gnu::used, gnu::retain, gnu::section(".zmversion")]] const uint32_t kVersionRecord[2] = {
    (ZM_VERSION_MAJOR << 16) | ZM_VERSION_MINOR, (ZM_VERSION_BUILD << 16) | ZM_VERSION_REVISION};

uint32_t DwordAt(const std::vector<uint8_t>& bytes, size_t at)
{
    return bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) | (static_cast<uint32_t>(bytes[at + 3]) << 24);
}

}  // namespace

bool GetFileVersionString(const std::string& path, std::string& text)
{
    text.clear();
    const auto record = ReadElfSectionFromFile(path, kVersionSectionName);
    // A longer record is accepted and only its first 8 bytes count; a shorter one would send
    // DwordAt past the end.
    if (!record || record->size() < 8)
        return false;
    const uint32_t high = DwordAt(*record, 0);
    const uint32_t low = DwordAt(*record, 4);
    text = std::to_string(high >> 16) + "." + std::to_string(high & 0xffff) + "." + std::to_string(low >> 16) + "." +
           std::to_string(low & 0xffff);
    return true;
}

CModuleVersion GetFileVersion(const std::string& path)
{
    CModuleVersion version;
    std::string text;
    if (GetFileVersionString(path, text))
        version.SetFromText(text);
    return version;
}

CModuleVersion GetProgramVersion()
{
    (void)kVersionRecord;
    return GetFileVersion(GetRunningExecutablePath());
}
