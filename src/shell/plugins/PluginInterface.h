// What a plug-in library and the frame hand each other. A plug-in library is
// a shared library named "*.wpg" in the program's own folder; it exports the
// three C functions named below and hands out plug-in objects, which the
// frame attaches, tells about its host and its player, and docks the windows
// of. Everything here is the binary contract with separately built
// libraries: only pure virtual operations and plain records.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/text/CString.h"
#include "shell/app/ViewInput.h"
#include "shell/view/PlayerObserver.h"

class CPlayer;

// What the frame offers its plug-ins through the host record.
class IPluginHost {
public:
    // Opens the named presentation, playing at once unless noAutoPlay is set;
    // the open result (above 0 when it opened).
    virtual int32_t OpenPresentation(const CString& name, int32_t noAutoPlay) = 0;
    virtual bool SetBaseURL(const CString& url) = 0;
    virtual int32_t ClosePresentation() = 0;

protected:
    ~IPluginHost() = default;
};

// The frame's record that every plug-in receives; it stays valid while the
// plug-in is attached and is refreshed before each OnHostChanged.
struct CPluginHostRecord {
    IPluginHost* host = nullptr;
    int32_t size = static_cast<int32_t>(sizeof(CPluginHostRecord));
    uintptr_t menu = 0;
    // The frame window the plug-in windows dock in, and the player's view.
    uintptr_t dockingClient = 0;
    uintptr_t viewWindow = 0;
    CPlayer* player = nullptr;
    // The frame's command line as one line (narrow, UTF-8), for showing: an
    // argument with quotes in it cannot be written there as it was.
    const char* commandLine = "";
    // The frame's arguments as given, each whole; null when it has none.
    const std::vector<std::string>* arguments = nullptr;
    CString presentationName;
};

// What a plug-in tells about itself. The caller sets the size and clears the rest.
struct PluginInfo {
    static constexpr int32_t kNameCapacity = 260;
    int32_t size = static_cast<int32_t>(sizeof(PluginInfo));
    char name[kNameCapacity] = {};
    int32_t windowCount = 0;
    // Receives the player's notifications while set.
    IPlayerObserver* eventHandler = nullptr;
};

// Takes the player view's input before the player does.
class IPluginMessageFilter {
public:
    virtual ~IPluginMessageFilter() = default;
    // Non-zero when the plug-in handled the event; the player then never sees it.
    virtual uint8_t ProcessMessage(const CViewInputEvent& event) = 0;
};

// Docking sides a plug-in may ask for.
enum EPluginDockSide : int32_t {
    kDockLeft = 1,
    kDockTop = 2,
    kDockBottom = 3,
    kDockRight = 4,
    kDockHidden = 5,
};

class IPlugin {
public:
    virtual void Attach(CPluginHostRecord* host) = 0;
    virtual void OnHostChanged(CPluginHostRecord* host) = 0;
    virtual void Detach() = 0;
    // Non-zero when the record was filled.
    virtual int32_t GetInfo(PluginInfo* info) = 0;
    // Window index from 0 to the count in PluginInfo - 1: a window id of the
    // desktop (an X11 window for the desktop backend), the side it asks to
    // dock on, and its size along that side.
    virtual void GetWindow(int32_t index, uintptr_t* window, int32_t* side, int32_t* size) = 0;
    // The frame's plug-in commands, 40000 to 49999.
    virtual void OnCommand(int32_t command) = 0;
    virtual IPluginMessageFilter* GetMessageFilter() = 0;

protected:
    ~IPlugin() = default;
};

// The library's exports, all C functions found by these names.
inline constexpr const char* kPluginCountExport = "ZMPluginGetEntryCount";
inline constexpr const char* kPluginGetExport = "ZMPluginGetEntry";
inline constexpr const char* kPluginReleaseExport = "ZMPluginReleaseEntry";
extern "C" {
using PluginCountFunction = int32_t (*)();
// Non-zero when the entry was given (and the pointer set).
using PluginGetFunction = int32_t (*)(int32_t index, IPlugin** plugin);
using PluginReleaseFunction = void (*)(int32_t index, IPlugin* plugin);
}
// The file names the frame loads, in the program's own folder.
inline constexpr const char* kPluginExtension = ".wpg";
