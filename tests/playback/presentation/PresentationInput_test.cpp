/*
 * Covers two ways into a presentation. Input events raised on the global target are turned into
 * mouse events for the picked or pressed asset, or for the root asset id when there is none;
 * command events are passed on to the root asset id. Numbered commands go to the script host or
 * the script manager. The input tests replace the pick with a fixed answer, so they need no
 * rendered frame. Both groups record calls as text and compare the log, which checks order and
 * absence along with content.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../../components/ComponentDoubles.h"
#include "components/asset/Asset.h"
#include "components/asset/VAssetMediator.h"
#include "foundation/ThrownCode.h"
#include "playback/presentation/PlayerScriptInterfaces.h"
#include "playback/presentation/Presentation.h"
#include "playback/vasset/VAsset.h"
#include "properties/attributes/Attribute.h"
#include "properties/events/BuiltInEvents.h"
#include "properties/events/EventController.h"
#include "properties/events/EventParameters.h"
#include "properties/events/EventTargets.h"

namespace {

using Log = std::vector<std::string>;

// The pick the frame makes: whatever the test puts under the pointer.
class CPickingPresentation : public CPresentation {
public:
    CAsset* PickAtPointer(const CPointerPosition&) override { return m_Hit; }
    // Null means nothing is under the pointer. The pointer is not owned, so a test must clear it
    // before the component is destroyed.
    CAsset* m_Hit = nullptr;
};

class PresentationInputTest : public ::testing::Test {
protected:
    PresentationInputTest()
    {
        m_Presentation.Initialize(3, nullptr, nullptr, nullptr, nullptr, nullptr);
        // No frame runs here to report the pointer as inside, and the root asset id hears clicks
        // only while it is.
        m_Presentation.SetMouseInside(true);
        for (int32_t id : {kEventOnMouseDown, kEventOnMouseUp, kEventOnMouseClick, kEventOnRightMouseDblClick})
            Registry().AddListener(CPresentation::GetRootAssetId(), id, &m_Root);
    }
    CEventController& Registry() { return *m_Presentation.GetEventRegistry(); }
    // A registered asset whose component listens for the left button.
    CVAsset* MakeButton()
    {
        CVAsset* asset = m_Presentation.CreateAsset(kTypeGroup);
        for (int32_t id : {kEventOnMouseDown, kEventOnMouseUp, kEventOnMouseClick})
            Registry().AddListener(asset->GetId(), id, &m_Button);
        // Follows the registration of the listeners, since before that there would be none for the
        // component to take up.
        asset->GetRealAsset()->ResetEventSources();
        return asset;
    }
    // Input as the filter posts it: on the global target with the position.
    bool Raise(int32_t eventId)
    {
        CEvent event(g_GlobalEventTarget, eventId);
        // The values 5 and 6 are carried over into the event the presentation sends on, where the
        // first test reads the 5 back.
        event.SetParameter(CString(u"positionX"), CAttribute(int32_t{5}));
        event.SetParameter(CString(u"positionY"), CAttribute(int32_t{6}));
        return Registry().DispatchEvent(event);
    }

    CPickingPresentation m_Presentation;
    // Declared ahead of the listeners, which are given this log to write to.
    Log m_Log;
    CNotingListener m_Root{"root", m_Log};
    CNotingListener m_Button{"button", m_Log};
};

TEST_F(PresentationInputTest, AClickOnNoObjectInsideTheViewGoesToTheRootAssetIdOnlyInside)
{
    EXPECT_FALSE(Raise(kEventOnMouseDown));
    EXPECT_FALSE(Raise(kEventOnMouseUp));
    // An entry is the listener's name and the event id: 8 for the press, 9 for the release, 10 for
    // the click. The one release gives two entries, because press and release both met no object
    // and so count as a click.
    EXPECT_EQ(m_Log, (Log{"root 8", "root 9", "root 10"}));
    const CAttribute* object = m_Root.last.FindParameter(CString(u"object"));
    ASSERT_NE(object, nullptr);
    // With no asset under the pointer, the object parameter names the root asset id instead.
    EXPECT_EQ(object->RefGuid(), CPresentation::GetRootAssetId());
    EXPECT_EQ(m_Root.last.FindParameter(CString(u"positionX"))->AsLong(), 5);

    // A double click is a press with its own id.
    m_Log.clear();
    Raise(kEventOnRightMouseDblClick);
    EXPECT_EQ(m_Log, (Log{"root 19"}));

    // The same press and release with the pointer outside the view reach nobody.
    m_Presentation.SetMouseInside(false);
    m_Log.clear();
    Raise(kEventOnMouseDown);
    Raise(kEventOnMouseUp);
    EXPECT_TRUE(m_Log.empty());
}

TEST_F(PresentationInputTest, ThePressedAssetGetsEveryReleaseAndTheClickOnlyWhileUnderThePointer)
{
    std::unique_ptr<CVAsset> button(MakeButton());
    m_Presentation.m_Hit = button->GetRealAsset();
    Raise(kEventOnMouseDown);
    m_Presentation.m_Hit = nullptr;  // released elsewhere: the pointer is not over it
    Raise(kEventOnMouseUp);
    Raise(kEventOnMouseUp);  // no new press: the same asset again
    // There is no "button 10", since the click needs the pressed asset under the pointer at the
    // release. There are no root entries either: the button still counts as pressed, even after
    // the first release, and takes both.
    EXPECT_EQ(m_Log, (Log{"button 8", "button 9", "button 9"}));
    const CAttribute* object = m_Button.last.FindParameter(CString(u"object"));
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->RefGuid(), button->GetId());
}

TEST_F(PresentationInputTest, AnAssetDisposedBetweenPressAndReleaseIsNotTouched)
{
    std::unique_ptr<CVAsset> button(MakeButton());
    m_Presentation.m_Hit = button->GetRealAsset();
    Raise(kEventOnMouseDown);
    // Cleared before the asset goes, because the pick would otherwise return a pointer to a
    // destroyed component.
    m_Presentation.m_Hit = nullptr;
    // Unregistered before it is deleted, so the mediator no longer knows the asset when the
    // release looks for it.
    m_Presentation.GetMediator()->Unregister(button.get());
    button.reset();
    m_Log.clear();
    Raise(kEventOnMouseUp);  // counts as no pressed asset
    // Unlike in the test before, the release falls to the root asset id. The pressed asset is gone
    // and nothing is under the pointer, so the two match and the click follows.
    EXPECT_EQ(m_Log, (Log{"root 9", "root 10"}));
}

TEST_F(PresentationInputTest, KeysAreNotHandledAndCommandsReachTheRootAssetId)
{
    EXPECT_FALSE(Raise(kEventOnKeyDown));
    EXPECT_FALSE(Raise(kEventOnKeyUp));

    Registry().AddListener(CPresentation::GetRootAssetId(), kEventOnCommand, &m_Root);
    // The command is sent to the global target; the check on the target below shows that it
    // arrives under the root asset id.
    CEvent command(g_GlobalEventTarget, kEventOnCommand);
    SetEventInternalCommand(command, CString(u"go"), CString(u"there"));
    Registry().DispatchEvent(command);
    EXPECT_EQ(m_Log, (Log{"root 37"}));
    EXPECT_EQ(m_Root.last.GetTarget(), CPresentation::GetRootAssetId());
    EXPECT_EQ(m_Root.last.FindParameter(CString(u"internalCmdCmd"))->RefString(), CString(u"go"));
    EXPECT_EQ(m_Root.last.FindParameter(CString(u"internalCmdParam"))->RefString(), CString(u"there"));
}

// ---- Commands

class CRecordingScriptHost : public IPlayerScriptHost {
public:
    void Alert(const CString& text) override { Note("alert " + text.ToUtf8()); }
    void Output(const CString& text) override { Note("output " + text.ToUtf8()); }
    void Beep() override { Note("beep"); }
    uint8_t Navigate(const CNavigateRequest& request) override
    {
        // All six fields go into the entry, so the values used for arguments that were left out
        // show up in the log as well.
        Note("navigate " + request.url.ToUtf8() + " " + request.target.ToUtf8() + " " + request.extra1.ToUtf8() + " " +
             request.extra2.ToUtf8() + " " + std::to_string(request.value1) + " " + std::to_string(request.value2));
        return 1;
    }
    void ExternalCommand(const CString& command, const CString& parameter) override
    {
        Note("external " + command.ToUtf8() + " " + parameter.ToUtf8());
    }
    uint8_t Confirm(const CString&) override { return 0; }
    // An empty string is written because the caller may read the buffer after the call.
    void Prompt(const CString&, const CString&, int32_t, char16_t* buffer) override { buffer[0] = 0; }
    void ReportScriptError(const CScriptErrorReport&) override {}
    void Note(const std::string& entry) { m_Log.push_back(entry); }
    Log m_Log;
};

class CRecordingScriptManager : public IScriptManager {
public:
    explicit CRecordingScriptManager(Log& log) : m_Log(log) {}
    bool EvaluateScriptlet(const CString& text, int32_t*, CVAsset* scope) override
    {
        // The scope is optional: without one the entry ends after the text, with one the asset's
        // name follows.
        m_Log.push_back("script " + text.ToUtf8() + (scope ? " in " + scope->GetName().ToUtf8() : ""));
        return true;
    }
    Log& m_Log;
};

// Kept outside the fixture because the factory function below captures nothing. It outlives each
// test, so the fixture's constructor clears it.
Log g_ScriptLog;

class PresentationCommandsTest : public ::testing::Test {
protected:
    PresentationCommandsTest()
    {
        g_ScriptLog.clear();
        m_Presentation = std::make_unique<CPresentation>();
        m_Presentation->Initialize(3, &m_Host, nullptr, nullptr, nullptr, nullptr);
    }
    static std::vector<CAttribute> Texts(std::initializer_list<const char16_t*> texts)
    {
        std::vector<CAttribute> arguments;
        for (const char16_t* text : texts)
            arguments.emplace_back(text);
        return arguments;
    }
    bool Run(int32_t command, const std::vector<CAttribute>& arguments)
    {
        // An empty list passes a count of 0 with a pointer that may be null, so the count has to
        // be looked at first.
        return m_Presentation->HandleCommand(command, nullptr, arguments.data(),
                                             static_cast<int32_t>(arguments.size()));
    }

    // In place before the constructor body creates the presentation, so its script manager is the
    // recording one. The presentation is declared last and therefore destroyed first, while the
    // host it was given still exists.
    CScopedScriptManagerFactory m_Scripts{
        [] { return std::unique_ptr<IScriptManager>(new CRecordingScriptManager(g_ScriptLog)); }};
    CRecordingScriptHost m_Host;
    std::unique_ptr<CPresentation> m_Presentation;
};

TEST_F(PresentationCommandsTest, EachCommandReachesTheHostOrTheScriptsWithItsArguments)
{
    EXPECT_TRUE(Run(30001, Texts({u"hello"})));
    EXPECT_TRUE(Run(30002, Texts({u"line"})));
    EXPECT_TRUE(Run(30003, {}));
    EXPECT_TRUE(Run(30004, Texts({u"cmd", u"rm -rf /; echo"})));  // data for the host, nothing more
    // With four arguments the two numbers are not given and reach the host as -1; with six they
    // are passed on as 640 and 480.
    EXPECT_TRUE(Run(30005, Texts({u"page.zm", u"_self", u"a", u"b"})));
    std::vector<CAttribute> six = Texts({u"page.zm", u"win", u"a", u"b"});
    six.emplace_back(int32_t{640});
    six.emplace_back(int32_t{480});
    EXPECT_TRUE(Run(30005, six));
    // False does not mean that nothing happened: 30006 runs its scriptlet and still returns false,
    // while 30007 returns false and leaves no entry.
    EXPECT_FALSE(Run(30006, Texts({u"x = 1"})));
    EXPECT_FALSE(Run(30007, {}));
    EXPECT_EQ(m_Host.m_Log, (Log{"alert hello", "output line", "beep", "external cmd rm -rf /; echo",
                                 "navigate page.zm _self a b -1 -1", "navigate page.zm win a b 640 480"}));
    EXPECT_EQ(g_ScriptLog, (Log{"script x = 1"}));
    // A scriptlet runs in the scope of the asset that sent it.
    std::unique_ptr<CVAsset> sender(m_Presentation->CreateAsset(kTypeGroup));
    sender->SetName(CString(u"Sender"));
    const std::vector<CAttribute> text = Texts({u"y = 2"});
    EXPECT_FALSE(m_Presentation->HandleCommand(30006, sender.get(), text.data(), 1));
    EXPECT_EQ(g_ScriptLog.back(), "script y = 2 in Sender");
}

TEST_F(PresentationCommandsTest, AWrongCountRaisesTheGenericFailureWithTheCommandsLine)
{
    // Each row holds a command, a wrong argument count and the line the exception must carry. The
    // line depends on the command and not on the count: 30001 gives 2412 for none and for two.
    // Command 30005 takes four or six arguments, so both three and five fail.
    const struct {
        int32_t command;
        int32_t count;
        int32_t line;
    } rows[] = {{30001, 0, 2412}, {30001, 2, 2412}, {30002, 2, 2421}, {30003, 1, 2430},
                {30004, 1, 2438}, {30005, 5, 2449}, {30005, 3, 2449}, {30006, 0, 2470}};
    for (const auto& row : rows) {
        // All arguments are strings, so the count is the one thing wrong with them.
        std::vector<CAttribute> arguments(static_cast<size_t>(row.count), CAttribute(CString(u"t")));
        // Both start at zero, so a command that does not throw fails the two checks below.
        int32_t line = 0;
        uint32_t code = 0;
        try {
            Run(row.command, arguments);
        } catch (const CZVExceptionClass& error) {
            code = error.GetCode();
            line = error.GetLine();
        }
        EXPECT_EQ(code, 0x80004005u) << row.command << " " << row.count;
        EXPECT_EQ(line, row.line) << row.command << " " << row.count;
    }
    // The count is checked before the host is called: 30003 with one argument does not even beep.
    EXPECT_TRUE(m_Host.m_Log.empty());
}

TEST_F(PresentationCommandsTest, ATextArgumentThatIsNoStringRaisesAndReachesNoHost)
{
    // The count is right and the type wrong, so it is the reading of the text that must raise,
    // before the host is called.
    const std::vector<CAttribute> number{CAttribute(int32_t{7})};
    EXPECT_NE(ThrownCode([&] { Run(30001, number); }), 0u);
    EXPECT_TRUE(m_Host.m_Log.empty());
}

}  // namespace
