// The frame's commands (WM_COMMAND identifiers), its menus and accelerator
// table as data, and the rules that enable and check the menu items. The
// window backend turns the menus into the desktop's own menus and actions.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr uint32_t ID_FILE_OPEN = 57601;
constexpr uint32_t ID_FILE_MRU_FIRST = 57616;
constexpr uint32_t ID_FILE_MRU_LAST = 57631;
constexpr uint32_t ID_APP_INFO = 213;
constexpr uint32_t ID_RENDERER_OPENGL = 219;
constexpr uint32_t ID_RENDERER_DX7 = 220;
constexpr uint32_t ID_RENDERER_SOFTWARE = 221;
constexpr uint32_t ID_RENDERER_DX9 = 225;
constexpr uint32_t ID_SHOW_FRAME_RATE = 410;
constexpr uint32_t ID_TOGGLE_RATE_LIMITER = 411;
constexpr uint32_t ID_FRAME_TIME_FIRST = 412;  // 1 ms .. 240 ms up to 420
constexpr uint32_t ID_NORMAL_FRAME_TIME = 421;
constexpr uint32_t ID_VIEW_FULLSCREEN = 32772;
constexpr uint32_t ID_CONTROL_RESTART = 32774;
constexpr uint32_t ID_VIEW_COMPACT = 32776;
constexpr uint32_t ID_VIEW_NORMAL = 32777;
constexpr uint32_t ID_CONTROL_PAUSE = 32778;
constexpr uint32_t ID_PLUGIN_WINDOW_FIRST = 32779;
constexpr uint32_t ID_PLUGIN_WINDOW_LAST = 32829;
constexpr uint32_t ID_PLUGIN_COMMAND_FIRST = 40000;
constexpr uint32_t ID_PLUGIN_COMMAND_LAST = 49999;
constexpr uint32_t ID_APP_ABOUT = 57664;
constexpr uint32_t ID_APP_EXIT = 57665;
constexpr uint32_t ID_NEXT_PANE = 57680;
constexpr uint32_t ID_PREV_PANE = 57681;

// One menu item; a popup when it has items, a separator when its id is 0
// and it has none. The text holds "\t" before the shortcut's text.
struct CMenuItem {
    uint32_t id = 0;
    std::u16string text;
    std::vector<CMenuItem> items;
    bool IsPopup() const { return !items.empty(); }
    bool IsSeparator() const { return id == 0 && items.empty(); }
};

// The menu bar (128, projector 210) and the popup shown on a right click
// (the one popup of 205, projector 211); each a root whose items are the
// bar's popups or the popup's items.
CMenuItem BuildMenuBar(bool projector);
CMenuItem BuildPopupMenu(bool projector);
// Fills the bar's "Recent" popup with the documents, most recent first
// ("&1 name", up to 16); without any it keeps its "(empty)" item.
void FillRecentMenu(CMenuItem& menuBar, const std::vector<std::u16string>& documents);
// The frame-rate menu, appended as "Debug" in debug mode.
CMenuItem BuildDebugMenu();
// Debug mode's additions to the bar: "Debug" (the frame-rate menu) at its
// end and, when there are plug-in items, "Plugins" holding them after a
// separator at the end of "&View".
void AddDebugMenus(CMenuItem& menuBar, const std::vector<CMenuItem>& pluginItems);
// Sets the text of every item with the command, at any depth.
void SetMenuCommandText(CMenuItem& menu, uint32_t command, const std::u16string& text);
// Removes every item with the command, at any depth.
void RemoveMenuCommand(CMenuItem& menu, uint32_t command);
// The first item with the command, at any depth; null when absent.
const CMenuItem* FindMenuCommand(const CMenuItem& menu, uint32_t command);

// Accelerator modifiers.
constexpr uint32_t kAccelShift = 1;
constexpr uint32_t kAccelControl = 2;
constexpr uint32_t kAccelAlt = 4;
struct CAccelerator {
    int32_t virtualKey = 0;
    uint32_t modifiers = 0;
    uint32_t command = 0;
};
const std::vector<CAccelerator>& GetAcceleratorTable();
// The command a key press stands for; 0 when none.
uint32_t FindAcceleratorCommand(int32_t virtualKey, uint32_t modifiers);

// The status bar's help text of a command while its menu item is
// highlighted (the part before "\n"); empty when it has none.
std::u16string GetCommandHelpText(uint32_t command);

// What a menu item shows.
struct CCommandState {
    uint32_t command = 0;
    bool enabled = true;
    bool checked = false;
    bool operator==(const CCommandState&) const = default;
};

// What the item rules look at: running is a presentation opened, paused the
// player's state 3, the renderer kinds 2 (OpenGL), 3 and 4 (software).
struct CCommandContext {
    bool running = false;
    bool switchingDisabled = false;
    bool exitDisabled = false;
    int32_t viewMode = 0;
    bool paused = false;
    bool rendererAvailable[3] = {false, false, false};
    int32_t currentRenderer = 0;
};
std::vector<CCommandState> ComputeCommandStates(const CCommandContext& context);
