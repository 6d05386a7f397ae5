// A plug-in library for the plug-in tests. What it gives is set by the
// environment: ZM_TEST_PLUGIN_ENTRIES "count:index,index,..." (the count it
// reports and the indices it gives; default "1:0"), and every call it gets is
// appended as one line to the file ZM_TEST_PLUGIN_LOG, which outlives the
// library's unloading.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "playback/presentation/NativeObject.h"
#include "shell/plugins/PluginInterface.h"

namespace {

// Opens and closes the file for each line, so the line has left the library's buffers before a
// later call can unload it. Without the variable, or when the file can't be opened, the line is
// dropped.
void Log(const std::string& line)
{
    const char* path = std::getenv("ZM_TEST_PLUGIN_LOG");
    if (!path)
        return;
    if (FILE* file = std::fopen(path, "a")) {
        std::fprintf(file, "%s\n", line.c_str());
        std::fclose(file);
    }
}

// The view's key "P" is the plug-ins' own.
constexpr int32_t kFilteredKey = 0x50;

// Lives inside its plug-in and is handed out through GetInfo; the id in its lines tells which
// plug-in was called.
class CTestHandler : public IPlayerObserver {
public:
    explicit CTestHandler(int32_t id) : m_Id(id) {}
    void Notify(int32_t code, int32_t value) override
    {
        // The per-frame notification comes every frame: only the others are logged.
        if (code != kNotifyFrame)
            Log("notify " + std::to_string(m_Id) + " " + std::to_string(code) + " " + std::to_string(value));
    }

    // Logs the name of the object it is shown, then tries to replace it.
    bool GetHostObject(INativeObject** object) override
    {
        // Stays all zero when no object is shown, which gives an empty name and logs "none".
        char16_t name[64] = {};
        if (object && *object)
            (*object)->GetName(64, name);
        // The cast keeps the low byte of each UTF-16 unit, which is enough for ASCII names.
        std::string narrow;
        for (const char16_t* at = name; *at; ++at)
            narrow += static_cast<char>(*at);
        Log("hostobject " + std::to_string(m_Id) + " " + (narrow.empty() ? "none" : narrow));
        if (object)
            *object = nullptr;
        return true;
    }

    uint8_t Navigate(const CNavigateRequest& request) override
    {
        std::string address;
        for (const char16_t* at = request.url.GetText(); *at; ++at)
            address += static_cast<char>(*at);
        Log("navigate " + std::to_string(m_Id) + " " + address);
        return 1;
    }

private:
    int32_t m_Id;
};

class CTestFilter : public IPluginMessageFilter {
public:
    uint8_t ProcessMessage(const CViewInputEvent& event) override
    {
        // The kind is tested too, so another event with the same key code isn't taken.
        return event.kind == CViewInputEvent::EKind::kKeyDown && event.virtualKey == kFilteredKey ? 1 : 0;
    }
};

class CTestPlugin : public IPlugin {
public:
    explicit CTestPlugin(int32_t id) : m_Id(id), m_Handler(id) {}
    virtual ~CTestPlugin() = default;
    void Attach(CPluginHostRecord* host) override
    {
        // A null host or command line logs as empty text, but the blank after the id stays: the
        // tests expect "attach 0 " with it.
        Log("attach " + std::to_string(m_Id) + " " + (host && host->commandLine ? host->commandLine : ""));
        // Written only when the host gives a list. The brackets show where each argument starts
        // and ends, so a blank inside one can't be taken for a separator.
        if (host && host->arguments) {
            std::string given = "arguments " + std::to_string(m_Id);
            for (const std::string& argument : *host->arguments)
                given += " [" + argument + "]";
            Log(given);
        }
    }
    void OnHostChanged(CPluginHostRecord* host) override
    {
        Log("host " + std::to_string(m_Id) + (host && host->player ? " player" : " none"));
    }
    void Detach() override { Log("detach " + std::to_string(m_Id)); }
    int32_t GetInfo(PluginInfo* info) override
    {
        std::snprintf(info->name, sizeof(info->name), "Test plug-in %d", m_Id);
        info->windowCount = 1;
        // Points into this plug-in, so it is valid only until the entry is released.
        info->eventHandler = &m_Handler;
        return 1;
    }
    // The window is a made-up number that differs by plug-in and index: plug-in 2 with index 0
    // gives 0x1000 + 32 = 0x1020. It must not be used as a real window.
    void GetWindow(int32_t index, uintptr_t* window, int32_t* side, int32_t* size) override
    {
        *window = static_cast<uintptr_t>(0x1000 + m_Id * 16 + index);
        *side = kDockRight;
        *size = 120;
    }
    void OnCommand(int32_t command) override { Log("command " + std::to_string(m_Id) + " " + std::to_string(command)); }
    IPluginMessageFilter* GetMessageFilter() override { return &m_Filter; }

private:
    int32_t m_Id;
    CTestHandler m_Handler;
    CTestFilter m_Filter;
};

struct CEntries {
    int32_t count = 1;
    std::set<int32_t> given{0};
};

// For "3:0,2" the first strtol reads 3 and stops at the colon. Each round then steps over one
// separator and reads one index: 0, stopping at the comma, then 2, stopping at the end. The result
// is count 3 with indices 0 and 2 given.
CEntries ReadEntries()
{
    CEntries entries;
    const char* text = std::getenv("ZM_TEST_PLUGIN_ENTRIES");
    if (!text)
        return entries;
    char* end = nullptr;
    entries.count = static_cast<int32_t>(std::strtol(text, &end, 10));
    // Drops the default index 0, so a text with a count alone, such as "3", reports three entries
    // and gives none.
    entries.given.clear();
    while (end && *end != 0) {
        const char* at = end + 1;
        // A separator at the very end is followed by no number and ends the list.
        if (*at == 0)
            break;
        entries.given.insert(static_cast<int32_t>(std::strtol(at, &end, 10)));
    }
    return entries;
}

// Owns the plug-ins handed out, by index. Being a static of the library, the map is separate in
// each loaded copy.
std::map<int32_t, std::unique_ptr<CTestPlugin>>& Plugins()
{
    static std::map<int32_t, std::unique_ptr<CTestPlugin>> plugins;
    return plugins;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int32_t ZMPluginGetEntryCount()
{
    // The environment is read again on every call, so a test can change the entries without the
    // library being reloaded.
    return ReadEntries().count;
}

__attribute__((visibility("default"))) int32_t ZMPluginGetEntry(int32_t index, IPlugin** plugin)
{
    // For an index that isn't given, *plugin is left untouched and nothing is logged, so callers
    // have to check the result first.
    if (ReadEntries().given.count(index) == 0)
        return 0;
    // Asking again for the same index deletes the earlier plug-in, so it has to be released before
    // that.
    auto& made = Plugins()[index];
    made = std::make_unique<CTestPlugin>(index);
    *plugin = made.get();
    Log("create " + std::to_string(index));
    return 1;
}

__attribute__((visibility("default"))) void ZMPluginReleaseEntry(int32_t index, IPlugin* plugin)
{
    auto found = Plugins().find(index);
    // The pointer is compared before the entry is erased. An unknown index or a foreign pointer is
    // logged as "wrong"; an entry found by index is erased in either case.
    Log("release " + std::to_string(index) +
        (found != Plugins().end() && found->second.get() == plugin ? "" : " wrong"));
    if (found != Plugins().end())
        Plugins().erase(found);
}
}
