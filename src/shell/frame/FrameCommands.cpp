/*
 * Builds the frame's menus as trees of CMenuItem and answers questions about commands: their
 * shortcut keys, help texts and states. The Build functions return a fresh tree, which
 * FillRecentMenu(), AddDebugMenus(), SetMenuCommandText() and RemoveMenuCommand() then change in
 * place. Commands are found by id, but the "Recent" and "&View" popups by their exact text, so
 * those texts must stay the same where they are built and where they are looked up. Only the
 * accelerator table is kept between calls.
 */
#include "shell/frame/FrameCommands.h"

#include <algorithm>
#include <iterator>

namespace {

// Windows virtual keys of the accelerator table.
constexpr int32_t VK_ESCAPE = 0x1B;
// Function keys have consecutive codes, so the offset is one less than the key's number: VK_F1 +
// 10 is 0x7A, F11.
constexpr int32_t VK_F1 = 0x70;

CMenuItem Item(uint32_t id, const char16_t* text)
{
    return CMenuItem{id, text, {}};
}
CMenuItem Separator()
{
    return CMenuItem{};
}
// Needs at least one item: with id 0 and an empty list the result would count as a separator, not
// a popup.
CMenuItem Popup(const char16_t* text, std::vector<CMenuItem> items)
{
    return CMenuItem{0, text, std::move(items)};
}

CMenuItem ViewPopup()
{
    return Popup(u"&View", {Item(ID_VIEW_NORMAL, u"&Normal Mode\tESC"), Item(ID_VIEW_COMPACT, u"&Compact Mode\tF10"),
                            Item(ID_VIEW_FULLSCREEN, u"Full Screen Mode\tF11")});
}
CMenuItem ControlPopup()
{
    return Popup(u"&Control",
                 {Item(ID_CONTROL_PAUSE, u"&Pause\tCtrl+P"), Item(ID_CONTROL_RESTART, u"&Restart\tCtrl+R")});
}

}  // namespace

CMenuItem BuildMenuBar(bool projector)
{
    CMenuItem bar;
    if (projector) {
        bar.items = {
            Popup(u"&File", {Item(ID_APP_EXIT, u"E&xit")}), ViewPopup(), ControlPopup(),
            Popup(u"&Help", {Item(ID_APP_INFO, u"&About..."), Item(ID_APP_ABOUT, u"&About Zevro Player 3...")})};
        return bar;
    }
    // The "(empty)" item is what makes "Recent" a popup; without it IsPopup() would be false and
    // FillRecentMenu() would pass it by.
    bar.items = {Popup(u"&File", {Item(ID_FILE_OPEN, u"&Open...\tCtrl+O"),
                                  Popup(u"Recent", {Item(ID_FILE_MRU_FIRST, u"(empty)")}), Separator(),
                                  Item(ID_APP_EXIT, u"E&xit")}),
                 ViewPopup(), ControlPopup(), Popup(u"&Help", {Item(ID_APP_ABOUT, u"&About Zevro Player 3...")})};
    return bar;
}

CMenuItem BuildPopupMenu(bool projector)
{
    CMenuItem popup;
    // The separator goes with Open, so the projector's menu does not begin with one.
    if (!projector)
        popup.items = {Item(ID_FILE_OPEN, u"&Open...\tCtrl+O"), Separator()};
    const std::vector<CMenuItem> rest = {
        Item(ID_CONTROL_PAUSE, u"&Pause\tCtrl+P"),
        Item(ID_CONTROL_RESTART, u"Restart\tCtrl+R"),
        Separator(),
        Item(ID_VIEW_NORMAL, u"&Normal Mode\tESC"),
        Item(ID_VIEW_COMPACT, u"&Compact Mode\tF10"),
        Item(ID_VIEW_FULLSCREEN, u"&Full Screen Mode\tF11"),
        Separator(),
        Popup(u"Rendering Engine", {Item(ID_RENDERER_OPENGL, u"OpenGL"), Item(ID_RENDERER_DX7, u"DirectX7"),
                                    Item(ID_RENDERER_DX9, u"DirectX9"), Item(ID_RENDERER_SOFTWARE, u"Software")}),
        Separator(),
        Item(ID_APP_ABOUT, u"&About Zevro Player 3..."),
    };
    popup.items.insert(popup.items.end(), rest.begin(), rest.end());
    return popup;
}

void FillRecentMenu(CMenuItem& menuBar, const std::vector<std::u16string>& documents)
{
    for (CMenuItem& popup : menuBar.items)
        for (CMenuItem& item : popup.items) {
            // With no documents the items stay as they are, including those of an earlier fill.
            if (!item.IsPopup() || item.text != u"Recent" || documents.empty())
                continue;
            item.items.clear();
            // 57631 - 57616 + 1 gives 16, which keeps the ids assigned below within the reserved
            // range.
            const size_t count = std::min<size_t>(documents.size(), ID_FILE_MRU_LAST - ID_FILE_MRU_FIRST + 1);
            for (size_t i = 0; i < count; ++i) {
                std::u16string text = u"&";
                for (char c : std::to_string(i + 1))
                    text += static_cast<char16_t>(c);
                text += u" " + documents[i];
                item.items.push_back(Item(ID_FILE_MRU_FIRST + static_cast<uint32_t>(i), text.c_str()));
            }
        }
}

CMenuItem BuildDebugMenu()
{
    CMenuItem debug = Popup(
        u"Debug", {Item(ID_SHOW_FRAME_RATE, u"Show Frame Rate"), Item(ID_TOGGLE_RATE_LIMITER, u"Toggle Rate Limiter"),
                   Separator(), Item(ID_NORMAL_FRAME_TIME, u"Normal Frame Time")});
    // The order fixes the ids: index 0 gets 412 for 1 ms and index 8 gets 420 for 240 ms. Shift+F2
    // to Shift+F10 count through the same ids, so both lists must change together.
    const char16_t* times[] = {u"1ms", u"2ms", u"4ms", u"8ms", u"15ms", u"30ms", u"60ms", u"120ms", u"240ms"};
    for (uint32_t i = 0; i < 9; ++i)
        debug.items.push_back(Item(ID_FRAME_TIME_FIRST + i, times[i]));
    return debug;
}

// Meant to run once for a bar: each call appends another "Debug", and another "Plugins" when there
// are items.
void AddDebugMenus(CMenuItem& menuBar, const std::vector<CMenuItem>& pluginItems)
{
    if (!pluginItems.empty())
        for (CMenuItem& popup : menuBar.items)
            if (popup.IsPopup() && popup.text == u"&View") {
                popup.items.push_back(Separator());
                popup.items.push_back(CMenuItem{0, u"Plugins", pluginItems});
                break;
            }
    menuBar.items.push_back(BuildDebugMenu());
}

// Popups keep their own text but are searched inside. The whole text is replaced, so a shortcut
// after "\t" has to be part of the new one.
void SetMenuCommandText(CMenuItem& menu, uint32_t command, const std::u16string& text)
{
    for (CMenuItem& item : menu.items) {
        if (item.id == command && !item.IsPopup())
            item.text = text;
        SetMenuCommandText(item, command, text);
    }
}

void RemoveMenuCommand(CMenuItem& menu, uint32_t command)
{
    // Erasing comes before the recursion, so removed items are not visited and the loop walks a
    // list that no longer changes.
    std::erase_if(menu.items, [command](const CMenuItem& item) { return item.id == command && !item.IsPopup(); });
    for (CMenuItem& item : menu.items)
        RemoveMenuCommand(item, command);
}

// Searches depth first in menu order. The pointer refers into the menu's own vectors, so it holds
// only until the tree is changed or destroyed.
const CMenuItem* FindMenuCommand(const CMenuItem& menu, uint32_t command)
{
    for (const CMenuItem& item : menu.items) {
        if (item.id == command && !item.IsPopup())
            return &item;
        if (const CMenuItem* inner = FindMenuCommand(item, command))
            return inner;
    }
    return nullptr;
}

const std::vector<CAccelerator>& GetAcceleratorTable()
{
    // Built on the first call and then kept, so the returned reference stays valid for later
    // callers.
    static const std::vector<CAccelerator> table = [] {
        std::vector<CAccelerator> entries = {
            {VK_F1, kAccelControl, ID_SHOW_FRAME_RATE},
            {VK_F1 + 7, kAccelControl, ID_TOGGLE_RATE_LIMITER},
            {VK_F1, kAccelShift, ID_NORMAL_FRAME_TIME},
        };
        // Shift+F2 .. Shift+F10: 1 ms .. 240 ms.
        for (int32_t i = 0; i < 9; ++i)
            entries.push_back({VK_F1 + 1 + i, kAccelShift, ID_FRAME_TIME_FIRST + static_cast<uint32_t>(i)});
        // Letters use their upper-case code as the virtual key. The offsets give F5 and F6 for the
        // panes, F2 for the first recent document, F10 for compact, F11 for full screen, and F9 as
        // a second key beside Escape for normal mode.
        const CAccelerator rest[] = {
            {'P', kAccelControl, ID_CONTROL_PAUSE}, {'R', kAccelControl, ID_CONTROL_RESTART},
            {'O', kAccelControl, ID_FILE_OPEN},     {VK_F1 + 4, 0, ID_NEXT_PANE},
            {VK_F1 + 5, 0, ID_PREV_PANE},           {VK_F1 + 1, 0, ID_FILE_MRU_FIRST},
            {VK_F1 + 9, 0, ID_VIEW_COMPACT},        {VK_F1 + 10, 0, ID_VIEW_FULLSCREEN},
            {VK_ESCAPE, 0, ID_VIEW_NORMAL},         {VK_F1 + 8, 0, ID_VIEW_NORMAL},
        };
        entries.insert(entries.end(), std::begin(rest), std::end(rest));
        return entries;
    }();
    return table;
}

uint32_t FindAcceleratorCommand(int32_t virtualKey, uint32_t modifiers)
{
    // Modifiers must match exactly: F2 alone gives ID_FILE_MRU_FIRST, Shift+F2 gives the 1 ms
    // command, and Control+Shift+F2 gives 0.
    for (const CAccelerator& entry : GetAcceleratorTable())
        if (entry.virtualKey == virtualKey && entry.modifiers == modifiers)
            return entry.command;
    return 0;
}

std::u16string GetCommandHelpText(uint32_t command)
{
    // Tested ahead of the switch because the whole range of ids shares one text.
    if (command >= ID_FILE_MRU_FIRST && command <= ID_FILE_MRU_LAST)
        return u"Open this document";
    switch (command) {
        case ID_VIEW_FULLSCREEN:
            return u"Switch to Full Screen Mode";
        case ID_CONTROL_RESTART:
            return u"Restart the presentation";
        case ID_VIEW_COMPACT:
            return u"Switch to Compact Mode (No Menu or Borders)";
        case ID_VIEW_NORMAL:
            return u"Switch to Normal Viewing Mode (with Menus and Borders)";
        case ID_CONTROL_PAUSE:
            return u"Toggle the pause state of the presentation";
        case ID_FILE_OPEN:
            return u"Open an existing document";
        case ID_APP_ABOUT:
            return u"Display program information, version number and copyright";
        case ID_APP_EXIT:
            return u"Quit the application; prompts to save documents";
        case ID_NEXT_PANE:
            return u"Switch to the next window pane";
        case ID_PREV_PANE:
            return u"Switch back to the previous window pane";
        default:
            return std::u16string();
    }
}

std::vector<CCommandState> ComputeCommandStates(const CCommandContext& c)
{
    // View modes can be switched only while a presentation runs and switching is not disabled; the
    // check mark follows viewMode even when the items are disabled. For the renderers, the kind
    // minus 2 is the index into rendererAvailable: OpenGL is kind 2 at index 0, software kind 4 at
    // index 2.
    const bool switching = c.running && !c.switchingDisabled;
    return {
        {ID_APP_EXIT, !c.exitDisabled, false},
        {ID_VIEW_NORMAL, switching, c.viewMode == 0},
        {ID_VIEW_COMPACT, switching, c.viewMode == 1},
        {ID_VIEW_FULLSCREEN, switching, c.viewMode == 2},
        {ID_CONTROL_RESTART, c.running, false},
        {ID_CONTROL_PAUSE, c.running, c.paused},
        {ID_RENDERER_OPENGL, c.rendererAvailable[0], c.currentRenderer == 2},
        {ID_RENDERER_DX7, c.rendererAvailable[1], c.currentRenderer == 3},
        {ID_RENDERER_SOFTWARE, c.rendererAvailable[2], c.currentRenderer == 4},
    };
}
