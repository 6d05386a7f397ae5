#include "shell/plugins/PluginLibrary.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

bool IsTrustedPluginFileMode(uint32_t mode)
{
    return S_ISREG(mode) && (mode & S_IWOTH) == 0;
}

bool IsTrustedPluginFolder(const std::string& folder)
{
    struct stat info {};
    if (stat(folder.c_str(), &info) != 0)
        return false;
    // A sticky world-writable folder (/tmp) still lets anyone add files.
    return S_ISDIR(info.st_mode) && (info.st_mode & S_IWOTH) == 0;
}

CPluginLibrary::~CPluginLibrary()
{
    for (const Entry& entry : m_Entries) {
        // Only what was attached is detached (with "-ats" most entries never are).
        if (entry.attached)
            entry.plugin->Detach();
        // The library's own index, not the entry's place in our list.
        if (m_ReleaseEntry)
            m_ReleaseEntry(entry.index, entry.plugin);
    }
    m_Entries.clear();
    if (m_Module)
        dlclose(m_Module);
    if (m_File >= 0)
        close(m_File);
}

bool CPluginLibrary::Load(const std::string& path)
{
    // The checked file is the one loaded: the mode is read from the open
    // descriptor, and the library is loaded through that same descriptor, so
    // a file swapped in after the check is never run. The descriptor stays
    // open while the library is loaded: the loader knows libraries by the
    // name they were loaded under, and a reused descriptor number would name
    // the earlier library.
    const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return false;
    struct stat info {};
    void* module = nullptr;
    if (fstat(file, &info) == 0 && IsTrustedPluginFileMode(info.st_mode))
        module = dlopen(("/proc/self/fd/" + std::to_string(file)).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        close(file);
        return false;
    }
    auto count = reinterpret_cast<PluginCountFunction>(dlsym(module, kPluginCountExport));
    auto get = reinterpret_cast<PluginGetFunction>(dlsym(module, kPluginGetExport));
    auto release = reinterpret_cast<PluginReleaseFunction>(dlsym(module, kPluginReleaseExport));
    if (!count || !get || !release) {
        dlclose(module);
        close(file);
        return false;
    }
    m_File = file;
    m_Module = module;
    m_GetCount = count;
    m_GetEntry = get;
    m_ReleaseEntry = release;
    m_Count = m_GetCount();
    for (int32_t index = 0; index < m_Count; ++index) {
        IPlugin* plugin = nullptr;
        if (m_GetEntry(index, &plugin) != 0 && plugin)
            m_Entries.push_back({index, plugin});
    }
    return true;
}

IPlugin* CPluginLibrary::AttachEntry(size_t position, CPluginHostRecord* host)
{
    Entry& entry = m_Entries.at(position);
    entry.plugin->Attach(host);
    entry.attached = true;
    return entry.plugin;
}
