// The global "Window" and "Mouse" objects: one object under both names each,
// every read asks the player anew, and without a player source every access
// fails as a script error.
#include <gtest/gtest.h>

#include <string>

#include "dom/player/PlayerClasses.h"
#include "playback/PlaybackDoubles.h"
#include "playback/presentation/PlayerScriptInterfaces.h"
#include "script/dom/DOMManager.h"
#include "script/engine/ScriptEngine.h"

namespace {

// One object stands behind both the cursor and the size source. Its fields are public so a test
// can change the player's state between two scripts.
class CFakePlayerInput : public IPlayerCursor, public IPlayerSize {
public:
    void GetPresentationMousePosition(int32_t* x, int32_t* y) override
    {
        // Either pointer may be null when the caller wants one coordinate only.
        if (x)
            *x = mouseX;
        if (y)
            *y = mouseY;
    }
    bool IsPresentationMouseButtonDown(int32_t button) override { return button == downButton; }
    int32_t GetCursor() override { return cursor; }
    // The host settles on a cursor of its own choosing.
    int32_t SetCursor(int32_t value) override
    {
        const int32_t previous = cursor;
        // The stored value differs from the requested one on purpose: a script that sets 3 must
        // read back 103, which shows that the getter asks the player and does not echo the
        // assignment.
        cursor = value + 100;
        return previous;
    }
    int32_t GetCursorOverride() override { return cursorOverride; }
    int32_t SetCursorOverride(int32_t value) override
    {
        const int32_t previous = cursorOverride;
        cursorOverride = value;
        return previous;
    }
    int32_t GetPresentationWidth() override { return width; }
    int32_t GetPresentationHeight() override { return height; }

    // One number stands for the pressed button, so at most one button is down at a time.
    int32_t mouseX = 12, mouseY = 34, downButton = -1, cursor = 0, cursorOverride = 0;
    int32_t width = 640, height = 480;
};

class PlayerGlobalsTest : public ::testing::Test {
protected:
    // The classes are installed before the scripting starts. Without sources, cursor and size are
    // left as the setup makes them. A failed ASSERT here leaves only this helper, not the test
    // that called it.
    void Start(bool withSources)
    {
        InstallPlayerScriptClasses();
        CScriptingSetup setup;
        setup.services = &m_Presentation;
        if (withSources) {
            setup.cursor = &m_Input;
            setup.size = &m_Input;
        }
        m_Dom.InitializeScripting(setup);
        ASSERT_NE(m_Dom.GetEngine(), nullptr);
    }
    void TearDown() override { m_Dom.ShutdownScripting(); }

    // A failed evaluation and an exception in the script both come back as "error", so a script
    // under test should not give that word as its own result.
    std::u16string Run(const std::u16string& script)
    {
        bool failed = false;
        CString result;
        const bool ok = m_Dom.GetEngine()->EvaluateInGlobal(CString(u"test"), CString(script), &failed, &result);
        return ok && !failed ? result.ToU16String() : u"error";
    }

    // Members are destroyed in reverse order, so the input and the presentation outlive the
    // manager that was given pointers to them.
    CFakePlayerInput m_Input;
    CTestPresentation m_Presentation;
    CDOMManager m_Dom;
};

}  // namespace

TEST_F(PlayerGlobalsTest, BothNamesReachOneObjectThatReadsThePlayerAnew)
{
    Start(true);
    EXPECT_EQ(Run(u"[window === Window, mouse === Mouse, Window.xWidth, window.yHeight].join()"), u"true,true,640,480");
    // The fields change after the first script has already read the width, so a value kept from
    // that read would show as 640 instead of 801. Button 1 is the middle one.
    m_Input.width = 801;
    m_Input.mouseX = -5;
    m_Input.downButton = 1;
    EXPECT_EQ(Run(u"[Window.xWidth, Mouse.x, Mouse.y, mouse.leftMouseDown, mouse.middleMouseDown,"
                  u" mouse.rightMouseDown].join()"),
              u"801,-5,34,false,true,false");
    // Read-only values ignore assignments; the cursor answers what the host chose.
    EXPECT_EQ(Run(u"Mouse.x = 99; Mouse.leftMouseDown = true; Mouse.cursor = 3; Mouse.cursorOverride = 7;"
                  u" [Mouse.x, Mouse.leftMouseDown, Mouse.cursor, Mouse.cursorOverride].join()"),
              u"-5,false,103,7");
    // The script catches the exception itself, so a refusal reads as "refused" and not as the
    // helper's "error".
    EXPECT_EQ(Run(u"try { new Window(); 'made' } catch (e) { 'refused' }"), u"refused");
}

TEST_F(PlayerGlobalsTest, WithoutPlayerSourcesEveryAccessIsAScriptError)
{
    Start(false);
    const char16_t* const accesses[] = {u"Window.xWidth",
                                        u"Window.yHeight",
                                        u"Mouse.x",
                                        u"Mouse.y",
                                        u"Mouse.cursor",
                                        u"Mouse.cursor = 1",
                                        u"Mouse.cursorOverride",
                                        u"Mouse.cursorOverride = 1",
                                        u"Mouse.leftMouseDown",
                                        u"Mouse.middleMouseDown",
                                        u"Mouse.rightMouseDown"};
    // Each access runs as its own script, because the first exception would end a shared one and
    // hide the rest. The list holds assignments too, since setters must fail like getters.
    for (size_t i = 0; i < std::size(accesses); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Run(accesses[i]), u"error");
    }
}
