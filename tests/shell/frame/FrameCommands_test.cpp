// The frame's menus, accelerators and item rules as data.
#include "shell/frame/FrameCommands.h"

#include <gtest/gtest.h>

namespace {

// Lists one level only: a popup shows up by its own text and not by its items. Each character is
// narrowed by itself, which is enough for the ASCII texts compared here.
std::vector<std::string> Texts(const CMenuItem& menu)
{
    std::vector<std::string> texts;
    for (const CMenuItem& item : menu.items)
        texts.push_back(item.IsSeparator() ? "-" : std::string(item.text.begin(), item.text.end()));
    return texts;
}

TEST(FrameCommandsTest, TheMenusHoldTheirItemsInOrder)
{
    const CMenuItem bar = BuildMenuBar(false);
    EXPECT_EQ(Texts(bar), (std::vector<std::string>{"&File", "&View", "&Control", "&Help"}));
    EXPECT_EQ(Texts(bar.items[0]), (std::vector<std::string>{"&Open...\tCtrl+O", "Recent", "-", "E&xit"}));
    // The Recent popup holds an item from the start, under the first id of the recent documents,
    // before any list has been filled in.
    EXPECT_EQ(bar.items[0].items[1].items[0].id, ID_FILE_MRU_FIRST);
    EXPECT_EQ(Texts(bar.items[1]),
              (std::vector<std::string>{"&Normal Mode\tESC", "&Compact Mode\tF10", "Full Screen Mode\tF11"}));

    // With true the File menu shrinks to the exit item, and the Help menu starts with the info and
    // about commands.
    const CMenuItem projectorBar = BuildMenuBar(true);
    EXPECT_EQ(Texts(projectorBar.items[0]), (std::vector<std::string>{"E&xit"}));
    EXPECT_EQ(projectorBar.items[3].items[0].id, ID_APP_INFO);
    EXPECT_EQ(projectorBar.items[3].items[1].id, ID_APP_ABOUT);

    const CMenuItem popup = BuildPopupMenu(false);
    EXPECT_EQ(popup.items.front().id, ID_FILE_OPEN);
    // The popup of engines is found by its place, third from the end, so an item added behind it
    // moves this index. The reference points into popup, which must stay unchanged while it is in
    // use.
    const CMenuItem& engines = popup.items[popup.items.size() - 3];
    EXPECT_EQ(Texts(engines), (std::vector<std::string>{"OpenGL", "DirectX7", "DirectX9", "Software"}));
    // The projector's popup lacks only the open item and its separator.
    EXPECT_EQ(BuildPopupMenu(true).items.size(), popup.items.size() - 2);

    // Works on a copy, because popup is compared above as it was built. Removing one engine must
    // leave its neighbours findable.
    CMenuItem shown = popup;
    RemoveMenuCommand(shown, ID_RENDERER_DX9);
    EXPECT_EQ(FindMenuCommand(shown, ID_RENDERER_DX9), nullptr);
    EXPECT_NE(FindMenuCommand(shown, ID_RENDERER_SOFTWARE), nullptr);
    EXPECT_EQ(BuildDebugMenu().items.back().text, u"240ms");
}

TEST(FrameCommandsTest, DebugModeAddsTheDebugMenuAndThePluginsPopupOnlyWithItems)
{
    // The Debug menu is added in both rounds; only the plugins entry depends on the list.
    for (bool withPlugins : {false, true}) {
        CMenuItem bar = BuildMenuBar(false);
        std::vector<CMenuItem> items;
        if (withPlugins)
            items.push_back(CMenuItem{ID_PLUGIN_WINDOW_FIRST, u"Tool", {}});
        AddDebugMenus(bar, items);
        ASSERT_EQ(bar.items.size(), 5u);
        EXPECT_EQ(bar.items.back().text, u"Debug");
        EXPECT_EQ(bar.items.back().items.front().id, ID_SHOW_FRAME_RATE);
        const std::vector<CMenuItem>& view = bar.items[1].items;
        // View starts with three items. With plugins a separator and the popup follow, which makes
        // five; without them not even the separator may appear.
        ASSERT_EQ(view.size(), withPlugins ? 5u : 3u);
        if (withPlugins) {
            EXPECT_TRUE(view[3].IsSeparator());
            EXPECT_EQ(view[4].text, u"Plugins");
            // The search goes down into popups: the item lies in Plugins, which lies in View,
            // which lies in the bar.
            EXPECT_EQ(FindMenuCommand(bar, ID_PLUGIN_WINDOW_FIRST)->text, u"Tool");
        }
    }
    CMenuItem popup = BuildPopupMenu(false);
    // The item is found by its id and only its text changes, so it can still be found by the same
    // id afterwards.
    SetMenuCommandText(popup, ID_APP_ABOUT, u"About 1.2");
    EXPECT_EQ(FindMenuCommand(popup, ID_APP_ABOUT)->text, u"About 1.2");
}

TEST(FrameCommandsTest, TheRecentPopupListsTheDocumentsOrKeepsItsEmptyItem)
{
    CMenuItem bar = BuildMenuBar(false);
    // An empty list must leave a visible placeholder and not an empty popup.
    FillRecentMenu(bar, {});
    EXPECT_EQ(Texts(bar.items[0].items[1]), (std::vector<std::string>{"(empty)"}));
    std::vector<std::u16string> documents;
    // Twenty names, /p/a.zm to /p/t.zm, are more than the menu takes. The first sixteen stay, so
    // the last one shown is /p/p.zm, the sixteenth letter, and it carries the last id of the
    // range.
    for (int i = 0; i < 20; ++i)
        documents.push_back(u"/p/" + std::u16string(1, static_cast<char16_t>(u'a' + i)) + u".zm");
    FillRecentMenu(bar, documents);
    // Fetched after the second fill, so that it refers to the new items.
    const CMenuItem& recent = bar.items[0].items[1];
    ASSERT_EQ(recent.items.size(), 16u);
    EXPECT_EQ(recent.items[0].text, u"&1 /p/a.zm");
    EXPECT_EQ(recent.items[15].text, u"&16 /p/p.zm");
    EXPECT_EQ(recent.items[15].id, ID_FILE_MRU_LAST);
}

TEST(FrameCommandsTest, TheAcceleratorsNameTheirCommands)
{
    // Modifiers must match exactly: 'P' with Control pauses, while 'P' alone or with Control and
    // Shift gives 0, which means no command. The same key may serve several commands, as 0x71 does
    // with and without Shift. 0x79, 0x7A and 0x1B lead to the commands whose menu texts show F10,
    // F11 and ESC. With Shift, commands follow the keys: 0x79 lies eight after 0x71, and 420 lies
    // eight after 412.
    const struct {
        int32_t key;
        uint32_t modifiers;
        uint32_t command;
    } cases[] = {
        {0x70, kAccelControl, ID_SHOW_FRAME_RATE},
        {0x77, kAccelControl, ID_TOGGLE_RATE_LIMITER},
        {0x70, kAccelShift, ID_NORMAL_FRAME_TIME},
        {0x71, kAccelShift, 412},
        {0x79, kAccelShift, 420},
        {'P', kAccelControl, ID_CONTROL_PAUSE},
        {'R', kAccelControl, ID_CONTROL_RESTART},
        {'O', kAccelControl, ID_FILE_OPEN},
        {0x74, 0, ID_NEXT_PANE},
        {0x71, 0, ID_FILE_MRU_FIRST},
        {0x79, 0, ID_VIEW_COMPACT},
        {0x7A, 0, ID_VIEW_FULLSCREEN},
        {0x1B, 0, ID_VIEW_NORMAL},
        {0x78, 0, ID_VIEW_NORMAL},
        {'P', 0, 0},
        {'P', kAccelControl | kAccelShift, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindAcceleratorCommand(c.key, c.modifiers), c.command) << c.key << " " << c.modifiers;
}

TEST(FrameCommandsTest, TheItemRulesFollowTheFramesState)
{
    CCommandContext context;
    // Computes the states anew at each call from the context it refers to, so the changes made to
    // context below count from the next call on. A command that is not in the list gives a default
    // state and no failure of its own.
    auto state = [&](uint32_t command) {
        for (const CCommandState& s : ComputeCommandStates(context))
            if (s.command == command)
                return s;
        return CCommandState{};
    };
    // Nothing open: the view and control items are off, exit is on.
    EXPECT_FALSE(state(ID_VIEW_NORMAL).enabled);
    // Checked and enabled are independent: the normal view is marked as the current one even while
    // it cannot be chosen.
    EXPECT_TRUE(state(ID_VIEW_NORMAL).checked);
    EXPECT_FALSE(state(ID_CONTROL_PAUSE).enabled);
    EXPECT_TRUE(state(ID_APP_EXIT).enabled);

    context.running = true;
    context.viewMode = 2;
    context.paused = true;
    // Availability and the current renderer are numbered differently: OpenGL is slot 0 in this
    // array but number 2 as the current one. The other slots keep their defaults, so the software
    // renderer stays off.
    context.rendererAvailable[0] = true;
    context.currentRenderer = 2;
    EXPECT_TRUE(state(ID_VIEW_COMPACT).enabled);
    EXPECT_TRUE(state(ID_VIEW_FULLSCREEN).checked);
    EXPECT_FALSE(state(ID_VIEW_NORMAL).checked);
    EXPECT_TRUE(state(ID_CONTROL_PAUSE).checked);
    EXPECT_TRUE(state(ID_RENDERER_OPENGL).enabled);
    EXPECT_TRUE(state(ID_RENDERER_OPENGL).checked);
    EXPECT_FALSE(state(ID_RENDERER_SOFTWARE).enabled);

    // The document is still running here, so what turns off now is due to these two flags. Restart
    // stays on, because switching the view and controlling the playback are separate rules.
    context.switchingDisabled = true;
    context.exitDisabled = true;
    EXPECT_FALSE(state(ID_VIEW_COMPACT).enabled);
    EXPECT_TRUE(state(ID_CONTROL_RESTART).enabled);
    EXPECT_FALSE(state(ID_APP_EXIT).enabled);
}

}  // namespace
