/*
 * Loads plug-in libraries from a folder, attaches their objects to the host record and passes the
 * player's notifications, commands and view input on to them. m_Libraries owns the libraries,
 * which release the objects; m_Plugins is a flat list of borrowed pointers in load order, and a
 * place in it is the index GetPlugin takes. The host record is stored before loading, as attaching
 * hands it over, and it must outlive the attached plug-ins. Notifications go to the handler each
 * plug-in names in its info, input to its message filter.
 */
#include "shell/plugins/PluginManager.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <vector>

#include "foundation/files/FilePath.h"
#include "shell/options/CommandLine.h"

namespace {

// The library's entry that "-ats" keeps: the fifth it gave.
constexpr size_t kAtsEntry = 4;
// The command line a plug-in decision reads: its first 259 characters, or
// the first 99 arguments as given.
constexpr size_t kCommandLineLimit = 259;
constexpr size_t kArgumentLimit = 99;

bool HasPluginExtension(const std::string& name)
{
    const std::string extension = kPluginExtension;
    // Case counts, and a file named just ".wpg" is refused.
    return name.size() > extension.size() &&
           name.compare(name.size() - extension.size(), extension.size(), extension) == 0;
}

}  // namespace

CPluginManager::~CPluginManager()
{
    UnloadAll();
}

std::string CPluginManager::GetProgramFolder()
{
    return GetProgramDirectory().ToUtf8();
}

// Without a program folder nothing is loaded, but the host is kept, so that a later LoadPlugin can
// attach to it.
void CPluginManager::LoadPlugins(CPluginHostRecord* host)
{
    const std::string folder = GetProgramFolder();
    if (!folder.empty())
        LoadPluginsFrom(folder, host);
    else
        m_Host = host;
}

void CPluginManager::LoadPluginsFrom(const std::string& folder, CPluginHostRecord* host)
{
    m_Host = host;
    if (!IsTrustedPluginFolder(folder))
        return;
    DIR* directory = opendir(folder.c_str());
    if (!directory)
        return;
    std::vector<std::string> names;
    // The names are copied because the next readdir may overwrite the entry.
    while (const dirent* item = readdir(directory))
        if (HasPluginExtension(item->d_name))
            names.emplace_back(item->d_name);
    closedir(directory);
    // A fixed order, so that plug-in indices (and their menu commands) do not
    // depend on the file system.
    std::sort(names.begin(), names.end());
    const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    for (const std::string& name : names)
        LoadPlugin(prefix + name);
}

bool CPluginManager::LoadPlugin(const std::string& path)
{
    auto library = std::make_unique<CPluginLibrary>();
    if (!library->Load(path))
        return false;
    CPluginLibrary& loaded = *library;
    // The library lives on the heap, so the reference above stays valid after the move. It joins
    // the list before any entry is attached, so whatever is attached has an owner that detaches
    // it.
    m_Libraries.push_back(std::move(library));

    CCommandLine line;
    if (m_Host && m_Host->arguments) {
        // As given: a line joined and split again loses an argument's quotes.
        const std::vector<std::string>& arguments = *m_Host->arguments;
        // Of 120 arguments the first 99 are read, so an "-ats" after them has no effect.
        line.ParseArguments(std::vector<std::string>(
            arguments.begin(),
            arguments.begin() + static_cast<std::ptrdiff_t>(std::min(arguments.size(), kArgumentLimit))));
    } else {
        std::string commandLine = m_Host && m_Host->commandLine ? m_Host->commandLine : "";
        if (commandLine.size() > kCommandLineLimit)
            commandLine.resize(kCommandLineLimit);
        line.Parse(commandLine);
    }
    // A library with four entries or fewer stays loaded here with none attached; its entries are
    // released on unload.
    if (line.Has("-ats")) {
        // Only the fifth entry, when the library gave one.
        if (loaded.GetEntries().size() > kAtsEntry)
            m_Plugins.push_back(loaded.AttachEntry(kAtsEntry, m_Host));
        return true;
    }
    // The position can differ from the library's own index: if it gave only entries 0 and 2, they
    // are at positions 0 and 1.
    for (size_t position = 0; position < loaded.GetEntries().size(); ++position)
        m_Plugins.push_back(loaded.AttachEntry(position, m_Host));
    return true;
}

// The output is left alone on failure. The pointer is borrowed and ends with UnloadAll.
bool CPluginManager::GetPlugin(int32_t index, IPlugin** plugin) const
{
    if (!plugin || index < 0 || index >= GetCount())
        return false;
    *plugin = m_Plugins[static_cast<size_t>(index)];
    return true;
}

void CPluginManager::SetHost(CPluginHostRecord* host)
{
    m_Host = host;
    for (IPlugin* plugin : m_Plugins)
        plugin->OnHostChanged(host);
}

void CPluginManager::OnCommand(int32_t command)
{
    for (IPlugin* plugin : m_Plugins)
        plugin->OnCommand(command);
}

void CPluginManager::UnloadAll()
{
    // Each library detaches and releases its own entries as it goes.
    m_Plugins.clear();
    // Emptied second: the pointers in m_Plugins die with the libraries, and a notification raised
    // while a plug-in detaches finds no plug-in left to call.
    m_Libraries.clear();
}

// Skips a plug-in whose GetInfo returns 0 or names no handler. The call must not load or unload
// plug-ins, as that would change m_Plugins under the loop.
template <typename Call>
void CPluginManager::ForEachHandler(Call call)
{
    for (IPlugin* plugin : m_Plugins) {
        // Asked afresh every time: a plug-in may change its handler.
        PluginInfo info;
        if (plugin->GetInfo(&info) != 0 && info.eventHandler)
            call(*info.eventHandler);
    }
}

void CPluginManager::Alert(const CString& text)
{
    ForEachHandler([&](IPlayerObserver& handler) { handler.Alert(text); });
}

void CPluginManager::Output(const CString& text)
{
    ForEachHandler([&](IPlayerObserver& handler) { handler.Output(text); });
}

void CPluginManager::Beep()
{
    ForEachHandler([](IPlayerObserver& handler) { handler.Beep(); });
}

uint8_t CPluginManager::Navigate(const CNavigateRequest& request)
{
    ForEachHandler([&](IPlayerObserver& handler) { handler.Navigate(request); });
    // The answer is fixed; what the handlers return is not used.
    return 1;
}

void CPluginManager::Notify(int32_t code, int32_t value)
{
    ForEachHandler([&](IPlayerObserver& handler) { handler.Notify(code, value); });
}

void CPluginManager::ExternalCommand(const CString& command, const CString& parameter)
{
    ForEachHandler([&](IPlayerObserver& handler) { handler.ExternalCommand(command, parameter); });
}

void CPluginManager::OnLoadStatus(int32_t kind, const CString& text, int32_t value)
{
    ForEachHandler([&](IPlayerObserver& handler) { handler.OnLoadStatus(kind, text, value); });
}

void CPluginManager::SetStatus(int32_t status)
{
    ForEachHandler([&](IPlayerObserver& handler) { handler.SetStatus(status); });
}

void CPluginManager::OnError(uint32_t code, int32_t cause, const char16_t* text, const char16_t* file, int32_t line,
                             const char* detail)
{
    ForEachHandler([&](IPlayerObserver& handler) { handler.OnError(code, cause, text, file, line, detail); });
}

void CPluginManager::ReportScriptError(const CScriptErrorReport& report)
{
    ForEachHandler([&](IPlayerObserver& handler) { handler.ReportScriptError(report); });
}

bool CPluginManager::GetHostObject(INativeObject** object)
{
    // Each handler gets the same pointer in load order, so the last one that sets it decides.
    ForEachHandler([&](IPlayerObserver& handler) { handler.GetHostObject(object); });
    return true;
}

uint8_t CPluginManager::ProcessMessage(const CViewInputEvent& event)
{
    uint8_t handled = 0;
    // Each filter sees the event even after another handled it; the results are combined bit by
    // bit, so 0, 2 and 1 give 3.
    for (IPlugin* plugin : m_Plugins)
        if (IPluginMessageFilter* filter = plugin->GetMessageFilter())
            handled |= filter->ProcessMessage(event);
    return handled;
}
