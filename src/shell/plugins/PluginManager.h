// A frame's plug-ins: loads the libraries of the program's own folder,
// attaches the plug-ins they give, tells them about the frame's host and
// player, and passes them the player's notifications, the frame's plug-in
// commands and the player view's input.
//
// Loading, unloading, host changes, commands and input run on the frame
// thread; the forwarded notifications come on whichever thread calls the
// frame's observer (mostly the player's control thread). The lists only
// change on the frame thread while no player runs, so no lock is taken.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "shell/plugins/PluginInterface.h"
#include "shell/plugins/PluginLibrary.h"

class CPluginManager : public IPlayerObserver, public IPluginMessageFilter {
public:
    CPluginManager() = default;
    ~CPluginManager() override;
    CPluginManager(const CPluginManager&) = delete;
    CPluginManager& operator=(const CPluginManager&) = delete;

    // Loads every "*.wpg" of the running program's folder.
    void LoadPlugins(CPluginHostRecord* host);
    // The same for one folder; nothing from a folder the world can write.
    void LoadPluginsFrom(const std::string& folder, CPluginHostRecord* host);
    // One library by path; false when it was not used.
    bool LoadPlugin(const std::string& path);

    int32_t GetCount() const { return static_cast<int32_t>(m_Plugins.size()); }
    bool GetPlugin(int32_t index, IPlugin** plugin) const;
    void SetHost(CPluginHostRecord* host);
    void OnCommand(int32_t command);
    // Releases every plug-in (in loading order) and unloads the libraries.
    void UnloadAll();

    // IPlayerObserver: each plug-in's event handler, in loading order.
    void Alert(const CString& text) override;
    void Output(const CString& text) override;
    void Beep() override;
    uint8_t Navigate(const CNavigateRequest& request) override;
    void Notify(int32_t code, int32_t value) override;
    void ExternalCommand(const CString& command, const CString& parameter) override;
    void OnLoadStatus(int32_t kind, const CString& text, int32_t value) override;
    void SetStatus(int32_t status) override;
    void OnError(uint32_t code, int32_t cause, const char16_t* text, const char16_t* file, int32_t line,
                 const char* detail) override;
    void ReportScriptError(const CScriptErrorReport& report) override;
    // Each handler sees the object the frame hands the scripts; true.
    bool GetHostObject(INativeObject** object) override;

    // IPluginMessageFilter: every plug-in's filter sees the event.
    uint8_t ProcessMessage(const CViewInputEvent& event) override;

    // The folder of the running program, with a trailing "/".
    static std::string GetProgramFolder();

private:
    template <typename Call>
    void ForEachHandler(Call call);

    CPluginHostRecord* m_Host = nullptr;
    std::vector<std::unique_ptr<CPluginLibrary>> m_Libraries;
    std::vector<IPlugin*> m_Plugins;
};
