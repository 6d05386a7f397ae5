// One loaded plug-in library and the plug-in objects it gave. Destroying it
// detaches each object and hands it back to the library with the index the
// library gave it under, then unloads the library.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shell/plugins/PluginInterface.h"

class CPluginLibrary {
public:
    struct Entry {
        int32_t index;  // the library's own
        IPlugin* plugin;
        bool attached = false;
    };

    CPluginLibrary() = default;
    virtual ~CPluginLibrary();
    CPluginLibrary(const CPluginLibrary&) = delete;
    CPluginLibrary& operator=(const CPluginLibrary&) = delete;

    // Loads the library and asks it for its entries; false (and nothing kept)
    // when the file is no library, lacks one of the three exports, or is a
    // file that others than its owner may replace (see IsTrustedPluginFile).
    bool Load(const std::string& path);
    int32_t GetEntryCount() const { return m_Count; }
    const std::vector<Entry>& GetEntries() const { return m_Entries; }
    // Attaches the entry at that place in GetEntries to the host.
    IPlugin* AttachEntry(size_t position, CPluginHostRecord* host);

private:
    int m_File = -1;
    void* m_Module = nullptr;
    int32_t m_Count = 0;
    std::vector<Entry> m_Entries;
    PluginCountFunction m_GetCount = nullptr;
    PluginGetFunction m_GetEntry = nullptr;
    PluginReleaseFunction m_ReleaseEntry = nullptr;
};

// A plug-in file is loaded only when it is a regular file that the world
// cannot write, in a folder that the world cannot write: otherwise another
// user could have the program run code of theirs.
bool IsTrustedPluginFolder(const std::string& folder);
bool IsTrustedPluginFileMode(uint32_t mode);
