// The Qt backend on Qt's offscreen platform: widgets stay on the GUI thread,
// the close box only asks the frame, and a box a frame thread waits for ends
// with "cancel" at shutdown, even while it is open.
#include "platform/window/QtWindowBackend.h"

#include "XvfbRun.h"
#include "foundation/threads/Cancellation.h"
#include "platform/window/QtStatusParts.h"
#include "platform/window/ViewPixelFrames.h"
#include "platform/window/ViewPixelSurface.h"
#include "shell/frame/FrameCommands.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QUrl>
#include <QWidget>
#include <QWindow>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// For threads other than the GUI thread: it sleeps between tries, and a sleeping GUI thread could
// not run the tasks that most conditions here wait for. The condition is tried before the clock is
// read, so it runs at least once, and a condition that waits itself can overrun the limit.
bool WaitUntil(const std::function<bool()>& condition, int seconds = 20)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Filled by the backend's calls and read by the driver, which runs on another thread; hence the
// atomic counters and the lock around the paths.
class CountingEvents : public IFrameWindowEvents {
public:
    void OnCloseRequested() override { ++closeRequests; }
    void OnFilesDropped(const std::vector<CString>& paths) override
    {
        std::lock_guard hold(lock);
        for (const CString& path : paths)
            dropped.push_back(path.ToUtf8());
        // Raised after the paths are stored and still under the lock, so a test that has seen the
        // count and then takes the lock finds the paths of that drop.
        ++drops;
    }
    std::atomic<int32_t> closeRequests{0};
    std::atomic<int32_t> drops{0};
    std::mutex lock;
    std::vector<std::string> dropped;
};

// Keeps the commands in the order they came, so that a test can compare the whole list: a command
// too many, one missing or two swapped would all show.
class CommandEvents : public IFrameWindowEvents {
public:
    void OnCloseRequested() override {}
    void OnCommand(uint32_t command) override
    {
        std::lock_guard hold(lock);
        commands.push_back(command);
    }
    // A menu asked for with the mouse is let through uncounted.
    void OnContextMenu(int32_t, int32_t, bool keyboard) override { keyboardMenus += keyboard ? 1 : 0; }
    std::atomic<int32_t> keyboardMenus{0};
    // Hands out a copy made under the lock, so the caller can compare it at leisure while further
    // commands come in.
    std::vector<uint32_t> Commands()
    {
        std::lock_guard hold(lock);
        return commands;
    }
    std::mutex lock;
    std::vector<uint32_t> commands;
};

// For tests that need a view but do not look at what it reports, such as those on drops and
// accelerators.
class CNoViewEvents : public IViewWindowEvents {
public:
    void OnViewInput(const CViewInputEvent&) override {}
    void OnViewResized(int32_t, int32_t) override {}
};

// The kinds of the input events a view reported, and its last size.
class CRecordingViewEvents : public IViewWindowEvents {
public:
    void OnViewInput(const CViewInputEvent& event) override
    {
        std::lock_guard hold(lock);
        kinds.push_back(event.kind);
    }
    void OnViewResized(int32_t width, int32_t height) override
    {
        std::lock_guard hold(lock);
        // A later report replaces the earlier one, so the value read is the size the view reported
        // last.
        size = {width, height};
    }
    std::vector<CViewInputEvent::EKind> Kinds()
    {
        std::lock_guard hold(lock);
        return kinds;
    }
    std::mutex lock;
    std::vector<CViewInputEvent::EKind> kinds;
    // A pair starts out as 0 by 0, which no laid out view should match, so a view that reported
    // nothing is told from one that did.
    std::pair<int32_t, int32_t> size;
};

// Width and height are stored one after the other, so a reader can meet a new width beside an old
// height. Tests therefore wait until both have the expected value.
class ResizeEvents : public IFrameWindowEvents {
public:
    void OnCloseRequested() override {}
    void OnResized(int32_t clientWidth, int32_t clientHeight) override
    {
        width = clientWidth;
        height = clientHeight;
    }
    std::atomic<int32_t> width{0};
    std::atomic<int32_t> height{0};
};

class QtWindowBackendTest : public testing::Test {
protected:
    // Offscreen unless a run under a real X server asks for its own platform.
    void SetUp() override
    {
        const char* platform = std::getenv("ZM_QT_TEST_PLATFORM");
        // The backend member is constructed before SetUp runs, yet the variable is in time,
        // because the application object that reads it is made later, when a window is needed. The
        // last argument replaces a value already in the environment, so a desktop's own setting
        // does not decide the platform.
        setenv("QT_QPA_PLATFORM", platform != nullptr ? platform : "offscreen", 1);
    }

    // Runs the check on the GUI thread and waits for its answer.
    // The task owns what it touches, so that one answered late never reaches
    // a finished caller's stack.
    bool AskGui(const std::function<bool()>& check)
    {
        // -1 means not answered, 0 and 1 are the check's own answers.
        auto answer = std::make_shared<std::atomic<int>>(-1);
        m_Backend->PostToMainThread([answer, check] { *answer = check() ? 1 : 0; });
        // The result of the wait is not looked at: when the time runs out the answer is still -1
        // and the function returns false. A check that something is gone thus fails as well when
        // the GUI thread is stuck, instead of passing by accident.
        WaitUntil([&] { return answer->load() >= 0; });
        return answer->load() == 1;
    }
    static QWidget* VisibleMessageBox()
    {
        // Before the desktop is started there is no application object and so no box. A task
        // queued ahead of the loop may ask this early.
        if (!QApplication::instance())
            return nullptr;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (qobject_cast<QMessageBox*>(widget) != nullptr && widget->isVisible())
                return widget;
        return nullptr;
    }
    // Finds the first visible window of that title, so a test gives the windows it has open at one
    // time different titles. To be called on the GUI thread; callers look the widget up again in
    // their next task rather than carry the pointer from one task to another.
    static QWidget* TopLevel(const QString& title)
    {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->windowTitle() == title && widget->isVisible())
                return widget;
        return nullptr;
    }
    // A frame of that title placed at the rectangle and shown; whether it
    // showed. Called from the driver.
    bool ShowFrame(IFrameWindowEvents& events, const char16_t* title, const CWindowRect& rect, FrameWindowId& window)
    {
        // The id is handed out before the wait, so the caller has it even when the frame did not
        // show in time. The window is made with an empty rectangle and gets its place before it is
        // shown.
        window = m_Backend->CreateFrameWindow(&events, CWindowRect{});
        m_Backend->SetWindowTitle(window, CString(title));
        m_Backend->SetWindowRect(window, rect, true);
        m_Backend->ShowWindow(window, SW_SHOWNORMAL);
        const QString name = QString::fromUtf16(title);
        // True once a visible window carries the title, which is proof that the title, too, has
        // reached the GUI thread.
        return WaitUntil([&] { return AskGui([&] { return TopLevel(name) != nullptr; }); });
    }
    // The driver works from another thread while this one runs the GUI loop;
    // the loop is ended afterwards whatever happened.
    int32_t RunWith(const std::function<void()>& driver)
    {
        // A failed ASSERT inside the driver returns from the driver alone, so the quit below is
        // still posted and the loop does not run on. The quit goes through the same queue as the
        // driver's own tasks.
        std::thread driving([&] {
            driver();
            m_Backend->PostToMainThread([this] { m_Backend->QuitMainLoop(7); });
        });
        // The loop runs on the test's own thread, which thereby is the GUI thread. The join has to
        // come after it: joined first, the driver would wait for tasks that nobody runs.
        const int32_t code = m_Backend->RunMainLoop();
        driving.join();
        return code;
    }

    // Qt wants the argument count and array to stay valid as long as the application object lives.
    // Declared before the backend, these members are made before it and destroyed after it.
    int m_Argc = 1;
    char m_Name[16] = "zmplayer_test";
    char* m_Argv[2] = {m_Name, nullptr};
    std::unique_ptr<IWindowBackend> m_Backend = CreateQtWindowBackend(m_Argc, m_Argv);
};

TEST_F(QtWindowBackendTest, TheCloseBoxOnlyAsksTheFrameAndEventsStopWithTheWindow)
{
    CountingEvents events;
    const int32_t code = RunWith([&] {
        const FrameWindowId window = m_Backend->CreateFrameWindow(&events, CWindowRect{});
        m_Backend->SetWindowTitle(window, CString(u"Frame A"));
        m_Backend->SetWindowRect(window, CWindowRect{0, 0, 320, 200}, true);
        m_Backend->ShowWindow(window, SW_SHOWNORMAL);
        ASSERT_TRUE(WaitUntil([&] { return AskGui([] { return TopLevel("Frame A") != nullptr; }); }));
        // A widget's size leaves out the border a window manager adds, so it is the rectangle's
        // own 320 by 200.
        EXPECT_TRUE(AskGui([] { return TopLevel("Frame A")->size() == QSize(320, 200); }));

        EXPECT_TRUE(AskGui([] { return !TopLevel("Frame A")->close(); }));  // refused: the frame decides
        // Read without a wait: the frame is expected to be asked within close() itself, before
        // AskGui has its answer.
        EXPECT_EQ(events.closeRequests.load(), 1);
        EXPECT_TRUE(AskGui([] { return TopLevel("Frame A") != nullptr; }));

        m_Backend->DestroyFrameWindow(window);
        EXPECT_TRUE(WaitUntil([&] { return AskGui([] { return TopLevel("Frame A") == nullptr; }); }));
        // Still one: destroying the window from the program must not look like a user's click on
        // the close box.
        EXPECT_EQ(events.closeRequests.load(), 1);
    });
    EXPECT_EQ(code, 7);
}

TEST_F(QtWindowBackendTest, TheWindowStateFollowsTheWindowAndDropsArriveAsLocalPaths)
{
    CountingEvents events;
    RunWith([&] {
        const FrameWindowId window = m_Backend->CreateFrameWindow(&events, CWindowRect{10, 20, 410, 320});
        m_Backend->SetWindowTitle(window, CString(u"Frame S"));
        m_Backend->ShowWindow(window, SW_SHOWNORMAL);
        ASSERT_TRUE(WaitUntil([&] { return AskGui([] { return TopLevel("Frame S") != nullptr; }); }));
        // 530 - 30 = 500 wide and 440 - 40 = 400 high, different from the rectangle the window was
        // made with, so the state below cannot be a leftover of the creation.
        m_Backend->SetWindowRect(window, CWindowRect{30, 40, 530, 440}, false);
        CWindowState state;
        // Asked again and again, since the window takes its new place on the GUI thread some time
        // after the call. The state is filled at each try, so a failure prints the last one seen.
        EXPECT_TRUE(WaitUntil([&] {
            return m_Backend->GetWindowState(window, state) && state.normal.left == 30 && state.normal.top == 40 &&
                   state.normal.Width() == 500 && state.normal.Height() == 400;
        })) << state.normal.left
            << "," << state.normal.top << " " << state.normal.Width() << "x" << state.normal.Height();
        // Maximised: the normal rectangle is kept for the next start.
        m_Backend->ShowWindow(window, SW_SHOWMAXIMIZED);
        EXPECT_TRUE(WaitUntil(
            [&] { return m_Backend->GetWindowState(window, state) && state.showCommand == SW_SHOWMAXIMIZED; }));
        // The maximised window covers more than this; the state must still give the left edge 30
        // and the width 500 from before.
        EXPECT_EQ(state.normal.left, 30);
        EXPECT_EQ(state.normal.Width(), 500);

        // One local file and one web address: the address has no path.
        EXPECT_TRUE(AskGui([] {
            QMimeData data;
            // The blank in the file name is there to show that the path arrives as a plain path
            // and not in the escaped form of an address.
            data.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/a b.zm")), QUrl(QStringLiteral("https://x/y.zm"))});
            // Entered first, as the desktop does: the window becomes the drop's target.
            QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(TopLevel("Frame S"), &enter);
            QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(TopLevel("Frame S"), &drop);
            // The enter event has to be accepted, as a desktop offers the drop itself just to a
            // window that took the enter.
            return enter.isAccepted();
        }));
        EXPECT_TRUE(WaitUntil([&] { return events.drops.load() == 1; }));
        {
            std::lock_guard hold(events.lock);
            // The web address keeps its place as an empty string, so two things dropped give two
            // entries, in the order they were dropped.
            EXPECT_EQ(events.dropped, (std::vector<std::string>{"/tmp/a b.zm", ""}));
        }
        // The view is a window of its own: a drop on its picture is the frame's too.
        CNoViewEvents viewEvents;
        const ViewWindowId view = m_Backend->CreateViewWindow(window, &viewEvents);
        // The handle is the address of the view's QWindow, so the events below can be sent to that
        // window directly, past the frame's widgets.
        auto* surface = reinterpret_cast<QWindow*>(m_Backend->GetViewSurfaceHandle(view));
        ASSERT_NE(surface, nullptr);
        EXPECT_TRUE(AskGui([surface] {
            QMimeData data;
            data.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/view.zm"))});
            QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(surface, &enter);
            QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(surface, &drop);
            return enter.isAccepted() && drop.isAccepted();
        }));
        // The same listener's count goes from 1 to 2: the drop on the view arrived at the frame,
        // as one drop more.
        EXPECT_TRUE(WaitUntil([&] { return events.drops.load() == 2; }));
        {
            std::lock_guard hold(events.lock);
            EXPECT_EQ(events.dropped.back(), "/tmp/view.zm");
        }
        m_Backend->DestroyViewWindow(view);
        m_Backend->DestroyFrameWindow(window);
        // The id stops being known with the window: the question straight after the destruction is
        // answered with false, with no wait in between.
        EXPECT_FALSE(m_Backend->GetWindowState(window, state));
    });
}

TEST_F(QtWindowBackendTest, AnOpenBoxAFrameWaitsForEndsWithCancelAtShutdown)
{
    std::atomic<int32_t> answer{0};
    const int32_t code = RunWith([&] {
        // MessageBox blocks the thread that calls it until the box is answered, so it gets a
        // thread of its own and the driver stays free to cancel.
        std::thread frame(
            [&] { answer = m_Backend->MessageBox(kNoWindow, CString(u"Really?"), CString(u"Question"), MB_OKCANCEL); });
        // A box on screen, whether or not the platform has activated it yet;
        // the frame is joined whatever happened.
        EXPECT_TRUE(WaitUntil([&] { return AskGui([] { return VisibleMessageBox() != nullptr; }); }));
        // Posted rather than called here: the GUI thread is inside the open box at this moment,
        // and the loop the box runs has to pick the task up.
        m_Backend->PostToMainThread([&] { m_Backend->CancelBlockingCalls(); });
        frame.join();
        EXPECT_EQ(answer.load(), kIdCancel);
        // The waiting thread has its answer by now, but the box on the GUI thread must be gone as
        // well, or it would go on blocking the other windows.
        EXPECT_TRUE(AskGui([] { return QApplication::activeModalWidget() == nullptr; }));
        // Later boxes are answered at once, from any thread.
        std::thread late([&] { answer = m_Backend->MessageBox(kNoWindow, CString(u"?"), CString(u"?"), MB_OK); });
        late.join();
        EXPECT_EQ(answer.load(), kIdCancel);
        // Cancelling is a lasting state and not a single event. That is why the late box, which
        // offers no Cancel button at all, was answered with cancel too.
        EXPECT_TRUE(m_Backend->AreBlockingCallsCancelled());
    });
    EXPECT_EQ(code, 7);
}

// A frame that closes ends the box its thread waits for, and shows no later
// one; another frame's boxes go on as before.
TEST_F(QtWindowBackendTest, AClosingFramesBoxEndsWithCancelAndItsLaterBoxesDoNotShow)
{
    std::atomic<int32_t> answer{0};
    std::atomic<int32_t> late{0};
    std::atomic<int32_t> other{0};
    // Shared between the driver, which cancels it, and the scope on the frame's thread, which ties
    // it to the boxes asked for there.
    auto closing = std::make_shared<CCancellation>();
    const int32_t code = RunWith([&] {
        std::thread frame([&] {
            // Holds for the calls this thread makes while the scope lives, here both boxes. The
            // thread started further down has no such scope, so the cancelling does not touch its
            // box.
            const CCancellationScope scope(closing);
            answer = m_Backend->MessageBox(kNoWindow, CString(u"Again?"), CString(u"Confirm"), MB_OKCANCEL);
            // Asked for when the cancellation has already happened: it has to return cancel
            // without a box coming up.
            late = m_Backend->MessageBox(kNoWindow, CString(u"Again?"), CString(u"Confirm"), MB_OKCANCEL);
        });
        EXPECT_TRUE(WaitUntil([&] { return AskGui([] { return VisibleMessageBox() != nullptr; }); }));
        closing->Cancel();
        frame.join();
        EXPECT_EQ(answer.load(), kIdCancel);
        EXPECT_EQ(late.load(), kIdCancel);
        // The answer can reach the waiting thread before the GUI thread has closed the box, so its
        // disappearance is waited for.
        EXPECT_TRUE(WaitUntil([&] { return AskGui([] { return VisibleMessageBox() == nullptr; }); }));
        // One frame's closing must not be mistaken for the shutdown, which would answer the boxes
        // of the other frames as well.
        EXPECT_FALSE(m_Backend->AreBlockingCallsCancelled());
        std::thread another([&] { other = m_Backend->MessageBox(kNoWindow, CString(u"?"), CString(u"?"), MB_OK); });
        EXPECT_TRUE(WaitUntil([&] { return AskGui([] { return VisibleMessageBox() != nullptr; }); }));
        // This box does not belong to the closed frame, so it takes the cancelling of the whole
        // backend to end it.
        m_Backend->PostToMainThread([&] { m_Backend->CancelBlockingCalls(); });
        another.join();
    });
    EXPECT_EQ(other.load(), kIdCancel);
    EXPECT_EQ(code, 7);
}

// Tasks queued before the desktop starts run one at a time: when the first
// opens a modal box, the ones behind it still run inside the box's loop.
TEST_F(QtWindowBackendTest, TasksQueuedBeforeTheDesktopStartsRunInsideABoxTheFirstOpens)
{
    std::atomic<bool> seen{false};
    std::atomic<int32_t> answer{0};
    // Called on the GUI thread itself this time: MessageBox does not return to the queue until the
    // box is closed, so the task behind it can run in time just from within the box's own loop.
    m_Backend->PostToMainThread(
        [&] { answer = m_Backend->MessageBox(kNoWindow, CString(u"First"), CString(u"Box"), MB_OK); });
    m_Backend->PostToMainThread([&] {
        // Seeing the box open proves that this task ran while the first one had not yet returned.
        seen = VisibleMessageBox() != nullptr;
        m_Backend->CancelBlockingCalls();
    });
    const int32_t code = RunWith([&] {
        // The answer is 0 as long as the box is open. Normally the second task ends the box and
        // this wait is short; after the limit the way round the backend's queue is taken, so that
        // the test fails instead of hanging.
        if (!WaitUntil([&] { return answer.load() != 0; })) {
            // Held back behind the box: end it through the desktop's own queue.
            QMetaObject::invokeMethod(
                QApplication::instance(), [this] { m_Backend->CancelBlockingCalls(); }, Qt::QueuedConnection);
            WaitUntil([&] { return answer.load() != 0; });
        }
    });
    // Tells the two ways apart: had the box been ended by the driver's fallback, the second task
    // would not have seen it on screen.
    EXPECT_TRUE(seen.load());
    EXPECT_EQ(answer.load(), kIdCancel);
    EXPECT_EQ(code, 7);
}

TEST_F(QtWindowBackendTest, ReportDialogShowsTheDocumentAsTheFieldsChangeAndAnswersWithThem)
{
    CReportDialogAnswer answer;
    std::vector<CScreenInfo> screens;
    const int32_t code = RunWith([&] {
        screens = m_Backend->GetScreens();
        std::thread frame([&] {
            CReportDialogRequest request;
            request.title = CString(u"Report");
            request.explanation = CString(u"Everything below is sent.");
            // Makes the text to be sent out of the present fields. With no description and the
            // system information ticked it gives the report tags around +sys, which is what the
            // dialog must show at first.
            request.makeDocument = [](const CReportDialogFields& fields) {
                return CString(u"<report>") + fields.description + CString(fields.includeSystemInfo ? u"+sys" : u"") +
                       CString(u"</report>");
            };
            // Blocks until the dialog is answered, and writes the answer on this thread; the test
            // reads it after the join, which orders the two.
            answer = m_Backend->ShowReportDialog(request);
        });
        // A shown dialog, not an activated one: on a busy machine the offscreen
        // platform may activate it late. The frame is joined whatever happened.
        if (!WaitUntil([&] { return AskGui([] { return TopLevel("Report") != nullptr; }); }, 60)) {
            m_Backend->PostToMainThread([&] { m_Backend->CancelBlockingCalls(); });
            frame.join();
            FAIL() << "the report dialog never showed";
        }
        EXPECT_TRUE(AskGui([] {
            QWidget* dialog = TopLevel("Report");
            const auto edits = dialog->findChildren<QPlainTextEdit*>();
            // The description is the first text field in the dialog and the document the second.
            // value() gives a null pointer when there are fewer, which the check below catches.
            QPlainTextEdit* description = edits.value(0);
            QPlainTextEdit* document = edits.value(1);
            if (!description || !document || document->toPlainText() != "<report>+sys</report>")
                return false;
            // Both fields are changed as a user would change them, and the document is read
            // straight afterwards in the same task: it has to follow the fields at once, not at
            // the next round of the loop.
            description->setPlainText("I pressed play");
            dialog->findChild<QCheckBox*>()->setChecked(false);
            const bool shown = document->toPlainText() == "<report>I pressed play</report>";
            // For looking at the dialog by eye: when the variable names a file, a picture of the
            // dialog is saved there. It has no part in the result.
            if (const char* png = std::getenv("ZM_REPORT_DIALOG_PNG"))
                dialog->grab().save(png);
            // The tick box is a button to Qt too, so the loop goes by the text. The click comes
            // last, after the document has been compared, because it ends the dialog.
            for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>())
                if (button->text() == "Submit")
                    button->click();
            return shown;
        }));
        frame.join();
    });
    EXPECT_EQ(code, 7);
    EXPECT_FALSE(screens.empty());
    EXPECT_EQ(answer.choice, EReportChoice::Submit);
    // The answer must carry the fields as they were when Submit was clicked, not as the dialog
    // opened.
    EXPECT_EQ(answer.fields.description.ToUtf8(), "I pressed play");
    EXPECT_FALSE(answer.fields.includeSystemInfo);
}

TEST_F(QtWindowBackendTest, TheViewShowsThePaintedPictureInPlaceOfItsSurfaceWithItsCursorAndKeys)
{
    CNoViewEvents viewEvents;
    CommandEvents events;
    const int32_t code = RunWith([&] {
        FrameWindowId window = 0;
        ASSERT_TRUE(ShowFrame(events, u"Frame P", CWindowRect{0, 0, 200, 120}, window));
        const ViewWindowId view = m_Backend->CreateViewWindow(window, &viewEvents);
        ASSERT_NE(view, kNoWindow);
        // The widget that holds the view's pages, of which one shows at a time: 0 is the GL
        // window, 1 the painted picture, 2 the pixels a renderer draws. To be called on the GUI
        // thread.
        const auto stack = [] { return TopLevel("Frame P")->findChild<QStackedWidget*>(); };
        ASSERT_TRUE(AskGui([&] { return stack() != nullptr && stack()->currentIndex() == 2; }));

        auto picture = std::make_shared<CViewImage>(200, 120);
        // Four bytes a pixel in the order blue, green, red, alpha, so red is at offset 2 and alpha
        // at 3. With blue and green left as the image was made, the page must show the colour
        // (0xC0, 0, 0).
        for (size_t i = 0; i < picture->bgra.size(); i += 4) {
            picture->bgra[i + 2] = 0xC0;  // red
            picture->bgra[i + 3] = 0xFF;
        }
        m_Backend->SetViewImage(view, picture);
        m_Backend->SetViewCursor(view, ECursorShape::kWait);
        ASSERT_TRUE(WaitUntil([&] { return AskGui([&] { return stack()->currentIndex() == 1; }); }));
        EXPECT_TRUE(AskGui([&] {
            QWidget* shown = stack()->currentWidget();
            const QImage seen = shown->grab().toImage();
            // The cursor was set on the view before the picture's page came up, so the page must
            // have taken it over rather than show the ordinary arrow.
            return seen.pixelColor(10, 10) == QColor(0xC0, 0, 0) && shown->cursor().shape() == Qt::WaitCursor;
        }));
        // The picture has the keys now: an accelerator there is the frame's command.
        EXPECT_TRUE(AskGui([&] {
            QWidget* shown = stack()->currentWidget();
            // The frame's focusWidget() tells which child has the focus within the frame, whether
            // or not the platform has activated the window; hasFocus() would depend on that.
            if (TopLevel("Frame P")->focusWidget() != shown)
                return false;
            // The text is what Ctrl+O types: O is the 15th letter, and 15 is 0x0F.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_O, Qt::ControlModifier, QStringLiteral("\x0f"));
            QApplication::sendEvent(shown, &press);
            return true;
        }));
        // Exactly one command: the key must neither be lost on the picture's page nor be sent
        // twice.
        EXPECT_TRUE(WaitUntil([&] { return events.Commands() == std::vector<uint32_t>{ID_FILE_OPEN}; }));
        // Taking the picture away brings back the page that showed before it, here the pixels.
        m_Backend->SetViewImage(view, nullptr);
        EXPECT_TRUE(WaitUntil([&] { return AskGui([&] { return stack()->currentIndex() == 2; }); }));
        m_Backend->DestroyViewWindow(view);
        m_Backend->DestroyFrameWindow(window);
    });
    EXPECT_EQ(code, 7);
}

// The last size a view reported when it is made is its area between the menu
// and status bars, the size it is laid out at afterwards: a player starting
// at once draws at that size, and a first frame drawn before a resize is lost.
TEST_F(QtWindowBackendTest, AViewReportsTheSizeOfItsAreaFromTheStart)
{
    CRecordingViewEvents viewEvents;
    CommandEvents events;
    RunWith([&] {
        FrameWindowId window = 0;
        ASSERT_TRUE(ShowFrame(events, u"Frame V", CWindowRect{0, 0, 400, 300}, window));
        const ViewWindowId view = m_Backend->CreateViewWindow(window, &viewEvents);
        ASSERT_NE(view, kNoWindow);
        // Copied as soon as CreateViewWindow has returned, with no wait, since the size has to be
        // reported by then. The small function keeps the lock for just the copy, so a resize
        // reported meanwhile is not held up during AskGui.
        const auto made = [&] {
            std::lock_guard hold(viewEvents.lock);
            return viewEvents.size;
        }();
        EXPECT_TRUE(AskGui([&] {
            const QSize area = TopLevel("Frame V")->findChild<QStackedWidget*>()->size();
            // Less than 300 high shows that the bars take their share of the frame. A view that
            // first reported the whole 400 by 300 would fail the comparison.
            return area.height() < 300 && made == std::make_pair(area.width(), area.height());
        }));
        m_Backend->DestroyViewWindow(view);
        m_Backend->DestroyFrameWindow(window);
    });
}

// A renderer without the GL window presents into the view's pixels: their
// page shows from the start, with the same input as the GL window, until a
// GL context binds the window; the error picture stays above both. The GL
// window (and with it the GL driver) is made only when asked for.
TEST_F(QtWindowBackendTest, AViewDrawnInPixelsShowsThemWithItsInputUnderTheErrorPicture)
{
    CRecordingViewEvents viewEvents;
    CommandEvents events;
    const int32_t code = RunWith([&] {
        FrameWindowId window = 0;
        ASSERT_TRUE(ShowFrame(events, u"Frame X", CWindowRect{0, 0, 200, 120}, window));
        const ViewWindowId view = m_Backend->CreateViewWindow(window, &viewEvents);
        ASSERT_NE(view, kNoWindow);
        const WindowHandle handle = m_Backend->GetViewSurfaceHandle(view);
        const std::shared_ptr<CViewPixelSurface> pixels = FindViewPixelSurface(handle);
        ASSERT_NE(pixels, nullptr);
        // The same object must be found both ways: by the view's own lookup and through the table
        // of targets a renderer presents to.
        ASSERT_EQ(GetViewPresentTargets().FindPresentTarget(handle), pixels.get());
        const auto stack = [] { return TopLevel("Frame X")->findChild<QStackedWidget*>(); };
        const auto page = [&] { return stack()->currentIndex(); };
        // A QWindow can exist without a native window behind it; its handle() is null until that
        // one is made. This is how the test sees that no GL window has been made yet although the
        // view already has its surface handle.
        const auto glWindowMade = [&] { return reinterpret_cast<QWindow*>(handle)->handle() != nullptr; };
        ASSERT_TRUE(AskGui([&] { return stack() != nullptr && page() == 2 && !glWindowMade(); }));
        // The surface takes the view's size once the page has been laid out.
        ASSERT_TRUE(WaitUntil([&] {
            RasterSurface locked;
            const bool sized = pixels->LockPixels(locked);
            // Unlocked at once, as the GUI thread needs the pixels too. The width is read
            // afterwards from the local description and not from the pixels.
            if (sized)
                pixels->UnlockPixels();
            return sized && locked.width > 0;
        }));

        // The four bytes of 0xFF0000C0 are alpha FF, red 00, green 00 and blue C0, which the page
        // must show as the colour (0, 0, 0xC0).
        PresentColour(*pixels, 0xFF0000C0u);  // blue
        ASSERT_TRUE(WaitUntil([&] { return AskGui([&] { return page() == 2; }); }));
        EXPECT_TRUE(WaitUntil([&] {
            return AskGui(
                [&] { return stack()->currentWidget()->grab().toImage().pixelColor(10, 10) == QColor(0, 0, 0xC0); });
        }));
        // The pixel page has the keys and the mouse the GL window had.
        EXPECT_TRUE(AskGui([&] {
            QWidget* shown = stack()->currentWidget();
            if (TopLevel("Frame X")->focusWidget() != shown)
                return false;
            // The press goes to the pixel page's widget, so the page has to pass it on to the
            // view's listener as the GL window would.
            QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                              Qt::NoModifier);
            QApplication::sendEvent(shown, &press);
            QKeyEvent accelerator(QEvent::KeyPress, Qt::Key_O, Qt::ControlModifier, QStringLiteral("\x0f"));
            QApplication::sendEvent(shown, &accelerator);
            return true;
        }));
        EXPECT_TRUE(WaitUntil([&] { return events.Commands() == std::vector<uint32_t>{ID_FILE_OPEN}; }));
        // One button press and nothing else: the accelerator became the frame's command and did
        // not reach the view as a key as well.
        EXPECT_EQ(viewEvents.Kinds(), std::vector<CViewInputEvent::EKind>{CViewInputEvent::EKind::kButtonDown});

        // The error picture covers the pixels, which go on being drawn below it.
        m_Backend->SetViewImage(view, std::make_shared<CViewImage>(200, 120));
        ASSERT_TRUE(WaitUntil([&] { return AskGui([&] { return page() == 1; }); }));
        // Three requests for a page while the picture lies on top: pixels, GL, pixels. None may
        // show through, but the last one has to be remembered.
        PresentColour(*pixels, 0xFF00C000u);
        pixels->ShowGL();
        PresentColour(*pixels, 0xFF00C000u);
        EXPECT_TRUE(AskGui([&] { return page() == 1; }));
        m_Backend->SetViewImage(view, nullptr);
        // The pixel page returns and not the GL page, because the presenting after ShowGL() was
        // the latest request.
        EXPECT_TRUE(WaitUntil([&] { return AskGui([&] { return page() == 2; }); }));
        // The GL window made on request; a GL context bound to it brings the GL page.
        EXPECT_TRUE(AskGui([&] { return !glWindowMade(); }));
        // Makes the native window without changing the page: a window with no context bound to it
        // has nothing to show yet, so the pixels stay.
        EXPECT_TRUE(m_Backend->MakeViewGLWindow(view));
        EXPECT_TRUE(AskGui([&] { return glWindowMade() && page() == 2; }));
        // Asking a second time is allowed and answers true again, so a caller need not know
        // whether the window is already there.
        EXPECT_TRUE(m_Backend->MakeViewGLWindow(view));
        // The step that does change the page, now that there is a GL window for page 0 to show.
        pixels->ShowGL();
        EXPECT_TRUE(WaitUntil([&] { return AskGui([&] { return page() == 0; }); }));

        m_Backend->DestroyViewWindow(view);
        // With the view gone its handle leads nowhere in either lookup, although the test's own
        // shared pointer still keeps the pixel object itself alive.
        EXPECT_EQ(FindViewPixelSurface(handle), nullptr);
        EXPECT_EQ(GetViewPresentTargets().FindPresentTarget(handle), nullptr);
        m_Backend->DestroyFrameWindow(window);
    });
    EXPECT_EQ(code, 7);
}

TEST_F(QtWindowBackendTest, ARunWithoutWindowsNeedsNoDesktop)
{
    // Takes back what SetUp has set. With no platform named and no display, a start of the desktop
    // could not find a screen to work on.
    unsetenv("QT_QPA_PLATFORM");
    const char* display = std::getenv("DISPLAY");
    // A copy, because the pointer from getenv need not stay valid once the variable is removed.
    const std::string kept = display == nullptr ? "" : display;
    unsetenv("DISPLAY");
    std::atomic<bool> ran{false};
    // The driver's task is posted ahead of the quit that RunWith adds, so it has run by the time
    // the loop ends.
    EXPECT_EQ(RunWith([&] { m_Backend->PostToMainThread([&] { ran = true; }); }), 7);
    EXPECT_TRUE(ran.load());
    // The direct proof: tasks were run and the loop ended with its code without an application
    // object ever being made.
    EXPECT_EQ(QApplication::instance(), nullptr);
    // Put back for the tests that run after this one in the same process.
    if (!kept.empty())
        setenv("DISPLAY", kept.c_str(), 1);
}

TEST_F(QtWindowBackendTest, TheMenusBecomeActionsThatFollowTheirStatesAndSendTheirCommands)
{
    CommandEvents events;
    RunWith([&] {
        const FrameWindowId window = m_Backend->CreateFrameWindow(&events, CWindowRect{10, 20, 410, 320});
        m_Backend->SetWindowTitle(window, CString(u"Frame M"));
        CMenuItem popup = BuildPopupMenu(false);
        // Takes one entry out of the popup menu before the frame gets it; the menu bar is built on
        // its own and keeps its entries.
        RemoveMenuCommand(popup, ID_RENDERER_DX9);
        m_Backend->SetFrameMenus(window, BuildMenuBar(false), popup);
        // Each entry is a command, whether it is enabled and whether it is ticked. The normal mode
        // is thus disabled and ticked, which the first item of the View menu must show below.
        m_Backend->SetCommandStates(window, {{ID_VIEW_NORMAL, false, true}, {ID_CONTROL_PAUSE, true, true}});
        m_Backend->ShowWindow(window, SW_SHOWNORMAL);
        ASSERT_TRUE(WaitUntil([&] { return AskGui([] { return TopLevel("Frame M") != nullptr; }); }));
        EXPECT_TRUE(AskGui([] {
            auto* frame = static_cast<QMainWindow*>(TopLevel("Frame M"));
            QStringList titles;
            for (QAction* action : frame->menuBar()->actions())
                titles << action->text();
            if (titles != QStringList{"&File", "&View", "&Control", "&Help"})
                return false;
            QAction* view = frame->menuBar()->actions()[1];
            const QList<QAction*> items = view->menu()->actions();
            // The part of a text behind the tab is the key shown at the item's right edge. The
            // states were set before the window was shown and must have reached the actions all
            // the same.
            return items.size() == 3 && items[0]->text() == "&Normal Mode\tESC" && !items[0]->isEnabled() &&
                   items[0]->isChecked() && items[2]->text() == "Full Screen Mode\tF11" &&
                   items[0]->statusTip() == "Switch to Normal Viewing Mode (with Menus and Borders)";
        }));
        // Choosing an item sends its command.
        EXPECT_TRUE(AskGui([] {
            auto* frame = static_cast<QMainWindow*>(TopLevel("Frame M"));
            QAction* control = frame->menuBar()->actions()[2];
            // The first item of the Control menu is the pause, enabled by the states above; a
            // disabled action would not answer to trigger().
            control->menu()->actions()[0]->trigger();
            return true;
        }));
        // The command arrives by its number and once, as if the user had clicked the item.
        EXPECT_TRUE(WaitUntil([&] { return events.Commands() == std::vector<uint32_t>{ID_CONTROL_PAUSE}; }));

        // Full screen: no menu or status bar, on top, past the screen's edges; normal brings them back.
        const CWindowRect screen = m_Backend->GetScreenRect();
        CViewModeRequest full;
        full.mode = kViewModeFullScreen;
        // One pixel out on the left and three on the right make the frame 4 wider than the screen;
        // two above and three below make it 5 higher. These are the sums the check below looks
        // for.
        full.rect = {screen.left - 1, screen.top - 2, screen.right + 3, screen.bottom + 3};
        full.topmost = true;
        full.show = true;
        m_Backend->SetViewMode(window, full);
        EXPECT_TRUE(WaitUntil([&] {
            return AskGui([&] {
                auto* frame = static_cast<QMainWindow*>(TopLevel("Frame M"));
                // Qt hides a widget when its window flags change, so for a moment no visible frame
                // may be found; the wait simply tries again.
                return frame != nullptr && !frame->menuBar()->isVisible() && !frame->statusBar()->isVisible() &&
                       (frame->windowFlags() & Qt::WindowStaysOnTopHint) && frame->width() == screen.Width() + 4 &&
                       frame->height() == screen.Height() + 5;
            });
        }));
        CViewModeRequest normal;
        normal.rect = {10, 20, 410, 320};
        normal.show = true;
        m_Backend->SetViewMode(window, normal);
        EXPECT_TRUE(WaitUntil([&] {
            return AskGui([&] {
                auto* frame = static_cast<QMainWindow*>(TopLevel("Frame M"));
                // The frameless flag must be gone and the width be back at 410 - 10 = 400, besides
                // the menu bar showing again.
                return frame != nullptr && frame->menuBar()->isVisible() &&
                       !(frame->windowFlags() & Qt::FramelessWindowHint) && frame->width() == 400;
            });
        }));
        m_Backend->DestroyFrameWindow(window);
    });
}

// The accelerators are the frame's wherever in it the keyboard is: the menu
// bar that a menu closed with Esc leaves holding the keys (where a second
// Esc is the bar's own, leaving it), the status bar, the view. An open popup
// menu, a window of its own, keeps its keys, and a disabled item's key does
// nothing.
TEST_F(QtWindowBackendTest, TheAcceleratorsWorkWhereverTheKeyboardIsInTheFrame)
{
    CNoViewEvents viewEvents;
    CommandEvents events;
    RunWith([&] {
        FrameWindowId window = 0;
        ASSERT_TRUE(ShowFrame(events, u"Frame K", CWindowRect{0, 0, 400, 300}, window));
        m_Backend->SetFrameMenus(window, BuildMenuBar(false), BuildPopupMenu(false));
        // The restart is disabled so that its key, pressed further down, can show that it does
        // nothing.
        m_Backend->SetCommandStates(window, {{ID_CONTROL_RESTART, false, false}});
        const ViewWindowId view = m_Backend->CreateViewWindow(window, &viewEvents);
        ASSERT_NE(view, kNoWindow);
        // Sends the key straight to the given object, whatever has the focus, so that each place
        // in the frame can be tried in turn.
        const auto press = [](QObject* to, int key, Qt::KeyboardModifiers held) {
            QKeyEvent event(QEvent::KeyPress, key, held);
            QApplication::sendEvent(to, &event);
        };
        const auto frame = [] { return static_cast<QMainWindow*>(TopLevel("Frame K")); };
        const auto control = [&] { return frame()->menuBar()->actions()[2]; };
        // The "Control" menu open, then closed with Esc.
        ASSERT_TRUE(AskGui([&] {
            // Making the title active opens its menu, as a click on the bar would.
            frame()->menuBar()->setActiveAction(control());
            return control()->menu()->isVisible();
        }));
        EXPECT_TRUE(AskGui([&] {
            // Ctrl+O goes to the open menu and must not become the frame's command; its absence
            // from the list at the end is the test of that. The Esc after it closes the menu.
            press(control()->menu(), Qt::Key_O, Qt::ControlModifier);
            press(control()->menu(), Qt::Key_Escape, Qt::NoModifier);
            return !control()->menu()->isVisible();
        }));
        // The bar holds the keys, its title still marked.
        EXPECT_TRUE(AskGui([&] { return frame()->focusWidget() == frame()->menuBar(); }));
        EXPECT_TRUE(AskGui([&] {
            QMenuBar* bar = frame()->menuBar();
            // On the bar, Ctrl+P is the frame's accelerator, while the Esc that follows belongs to
            // the bar: it must clear the marked title and not switch the frame to normal mode.
            press(bar, Qt::Key_P, Qt::ControlModifier);
            press(bar, Qt::Key_Escape, Qt::NoModifier);
            const bool left = bar->activeAction() == nullptr;
            QWidget* part = frame()->statusBar()->findChild<QLabel*>(QStringLiteral("part0"));
            press(part, Qt::Key_F11, Qt::NoModifier);
            // The disabled restart: no command may come of it.
            press(part, Qt::Key_R, Qt::ControlModifier);
            // The same Esc as on the bar, now on the view's page, where it is the frame's
            // accelerator for normal mode.
            press(frame()->findChild<QStackedWidget*>()->currentWidget(), Qt::Key_Escape, Qt::NoModifier);
            press(part, Qt::Key_Menu, Qt::NoModifier);
            return left;
        }));
        // Ctrl+P, F11 and the last Esc, in that order. The Ctrl+O in the menu, the two earlier Esc
        // keys and the disabled Ctrl+R have left nothing behind.
        EXPECT_EQ(events.Commands(), (std::vector<uint32_t>{ID_CONTROL_PAUSE, ID_VIEW_FULLSCREEN, ID_VIEW_NORMAL}));
        EXPECT_EQ(events.keyboardMenus.load(), 1);
        m_Backend->DestroyViewWindow(view);
        m_Backend->DestroyFrameWindow(window);
    });
}

TEST_F(QtWindowBackendTest, TheStatusBarKeepsItsTextsAcrossPartsAndResizesAreReported)
{
    ResizeEvents events;
    RunWith([&] {
        const FrameWindowId window = m_Backend->CreateFrameWindow(&events, CWindowRect{10, 20, 410, 320});
        m_Backend->SetWindowTitle(window, CString(u"Frame S"));
        m_Backend->ShowWindow(window, SW_SHOWNORMAL);
        ASSERT_TRUE(WaitUntil([&] { return AskGui([] { return TopLevel("Frame S") != nullptr; }); }));
        // Reads the texts of the labels named part0, part1 and so on, up to the first number
        // without a label, so the length of the list is the number of parts.
        auto parts = [&] {
            QStringList texts;
            AskGui([&texts] {
                QStatusBar* bar = static_cast<QMainWindow*>(TopLevel("Frame S"))->statusBar();
                for (int part = 0;; ++part) {
                    auto* label = bar->findChild<QLabel*>(QStringLiteral("part%1").arg(part));
                    if (label == nullptr)
                        return true;
                    texts << label->text();
                }
            });
            return texts;
        };
        // The idle text stands in the first part, and stays as the parts change.
        EXPECT_TRUE(WaitUntil([&] { return parts() == QStringList{"Ready"}; }));
        m_Backend->SetStatusParts(window, {100, 160, 200, -1});
        m_Backend->SetStatusText(window, 2, CString(u"1ms"));
        // Of the new parts just the third was given a text; the first keeps its idle text and the
        // others are empty.
        EXPECT_TRUE(WaitUntil([&] { return parts() == QStringList{"Ready", "", "1ms", ""}; }));
        // Back to a single part: the three others must go, labels included, and the first text
        // must outlive this change as well.
        m_Backend->SetStatusParts(window, {-1});
        EXPECT_TRUE(WaitUntil([&] { return parts() == QStringList{"Ready"}; }));

        m_Backend->SetWindowRect(window, CWindowRect{10, 20, 610, 420}, false);
        // 610 - 10 = 600 and 420 - 20 = 400. Both are waited for together, as they are stored one
        // after the other.
        EXPECT_TRUE(WaitUntil([&] { return events.width == 600 && events.height == 400; }));
        m_Backend->DestroyFrameWindow(window);
    });
}

// The status bar at every width from 320 to 640 pixels, with the frame-rate
// display's four parts, the middle ones filled (limiter off, a fixed frame
// time) or empty (as after Ctrl+F1 alone): each part shows its whole text or
// ends it visibly with an ellipsis; while a text is cut, no part without text
// takes room; where the texts fit the bar, all show whole; at 640 pixels the
// figures are whole.
TEST_F(QtWindowBackendTest, EveryStatusPartShowsItsWholeTextOrAnEllipsisAtEveryWidth)
{
    ResizeEvents events;
    const QString rate = QStringLiteral("FPS: 060 [Min:059 Max:061], Time: 00012345");
    // One part as laid out: the text it was given, what it really shows of it, its place and
    // width, and the width the whole text would need.
    struct Part {
        QString text;
        QString shown;
        int32_t left = 0;
        int32_t width = 0;
        int32_t whole = 0;
    };
    struct Bar {
        int32_t frameWidth = 0;
        int32_t barWidth = 0;
        int32_t partsWidth = 0;
        std::vector<Part> parts;
    };
    RunWith([&] {
        FrameWindowId window = 0;
        ASSERT_TRUE(ShowFrame(events, u"Frame R", CWindowRect{0, 0, 640, 400}, window));
        // Takes all figures within one GUI task, so that they belong to the same layout. If a
        // label is missing the list stays shorter than four, which the wait below treats as not
        // ready.
        const auto look = [&] {
            Bar seen;
            AskGui([&] {
                auto* frame = static_cast<QMainWindow*>(TopLevel("Frame R"));
                QStatusBar* bar = frame->statusBar();
                seen.frameWidth = frame->width();
                seen.barWidth = bar->width();
                for (int part = 0; part < 4; ++part) {
                    auto* label =
                        dynamic_cast<CStatusPart*>(bar->findChild<QLabel*>(QStringLiteral("part%1").arg(part)));
                    if (label == nullptr)
                        return false;
                    // The parts sit in a widget of their own within the bar, and their left edges
                    // count from that widget, so its width is the one their widths must add up to.
                    seen.partsWidth = label->parentWidget()->width();
                    seen.parts.push_back(
                        {label->text(), label->ShownText(), label->x(), label->width(), label->TextWidth()});
                }
                return true;
            });
            return seen;
        };
        const auto describe = [](const Bar& bar) {
            std::string text = "bar " + std::to_string(bar.barWidth) + ", parts " + std::to_string(bar.partsWidth);
            for (const Part& part : bar.parts)
                text += " | " + part.shown.toStdString() + " (" + std::to_string(part.left) + "+" +
                        std::to_string(part.width) + ", whole " + std::to_string(part.whole) + ")";
            return text;
        };
        // What the bar keeps beside the parts (the size grip), once laid out at 640.
        int32_t beside = -1;
        // Filled comes first and 640 is the first width, so the space kept beside the parts is
        // taken from the roomiest layout.
        for (const bool filled : {true, false}) {
            const QString maxFps = filled ? QStringLiteral("MaxFPS") : QString();
            const QString frameTime = filled ? QStringLiteral("60ms") : QString();
            // Steps of 20 from 640 down to 320 give 17 widths, each tried with the middle parts
            // filled and again with them empty.
            for (int32_t width = 640; width >= 320; width -= 20) {
                SCOPED_TRACE(std::to_string(width) + (filled ? " filled" : " empty"));
                m_Backend->SetWindowRect(window, CWindowRect{0, 0, width, 400}, false);
                // The numbers move with the width: at 640 they are 290, 350, 390 and -1, at 320
                // they are -30, 30, 70 and -1. The narrow end thus also tries a first number below
                // zero.
                m_Backend->SetStatusParts(window, {width - 350, width - 290, width - 250, -1});
                m_Backend->SetStatusText(window, 1, CString(maxFps.toStdU16String()));
                m_Backend->SetStatusText(window, 2, CString(frameTime.toStdU16String()));
                m_Backend->SetStatusText(window, 3, CString(rate.toStdU16String()));
                // Laid out at the new width: the texts in, the bar across the
                // frame, the parts across the bar less what it keeps beside them.
                Bar seen;
                // The rectangle, the parts and the texts are separate calls, so a look in between
                // can catch a half finished layout. Judging waits until the texts are the new ones
                // and the widths add up.
                const bool laidOut = WaitUntil([&] {
                    seen = look();
                    if (seen.parts.size() != 4 || seen.parts[1].text != maxFps || seen.parts[3].text != rate ||
                        seen.frameWidth != width || seen.barWidth != width)
                        return false;
                    // Set at the first layout of the right width and kept from then on; later
                    // layouts have to leave the same space free.
                    if (beside < 0)
                        beside = seen.barWidth - seen.partsWidth;
                    int32_t sum = 0;
                    for (const Part& part : seen.parts)
                        sum += part.width;
                    return seen.barWidth - seen.partsWidth == beside && sum == seen.partsWidth;
                });
                ASSERT_TRUE(laidOut) << describe(seen);
                // Both figures cover the whole bar, so they are gathered in this first pass over
                // the parts and used in a second one.
                bool cut = false;
                int32_t wholeWidths = 0;
                int32_t right = 0;
                for (const Part& part : seen.parts) {
                    // Each part starts where the one before it ended, the first at 0: no gaps and
                    // no overlaps.
                    EXPECT_EQ(part.left, right) << describe(seen);
                    right = part.left + part.width;
                    if (part.text.isEmpty())
                        continue;
                    wholeWidths += part.whole;
                    if (part.shown == part.text)
                        continue;
                    cut = true;
                    // A cut text must keep at least one character before the ellipsis, and what is
                    // left without the ellipsis must be the beginning of the text. FPS: 060
                    // followed by an ellipsis would pass, an ellipsis alone would not.
                    EXPECT_TRUE(part.shown.size() >= 2 && part.shown.endsWith(QChar(0x2026)) &&
                                part.text.startsWith(part.shown.chopped(1)))
                        << describe(seen);
                }
                for (const Part& part : seen.parts) {
                    if (cut && part.text.isEmpty()) {
                        // An empty part that kept its width would take room the cut text could
                        // have used.
                        EXPECT_EQ(part.width, 0) << describe(seen);
                    }
                    // The texts have to be whole when their full widths together fit the parts'
                    // widget, however unevenly the requested parts would divide it; at 640 this is
                    // demanded whatever the sum.
                    if (wholeWidths <= seen.partsWidth || width == 640) {
                        EXPECT_EQ(part.shown, part.text) << describe(seen);
                    }
                }
            }
        }
        m_Backend->DestroyFrameWindow(window);
    });
}

TEST_F(QtWindowBackendTest, ADockedWindowReportsWhereItStandsAndHidesAndShows)
{
    // Docking another program's window takes a real X server: the run under Xvfb below.
    if (std::getenv("ZM_QT_TEST_PLATFORM") == nullptr)
        GTEST_SKIP() << "foreign windows need a real display";
    ResizeEvents events;
    RunWith([&] {
        const FrameWindowId frame = m_Backend->CreateFrameWindow(&events, CWindowRect{10, 20, 610, 420});
        m_Backend->ShowWindow(frame, SW_SHOWNORMAL);
        // Another program's window stands in as one of ours.
        std::atomic<uintptr_t> id{0};
        // The window is made and destroyed on the GUI thread, while this holder is shared with the
        // tasks that do so.
        auto other = std::make_shared<std::unique_ptr<QWindow>>();
        AskGui([&id, other] {
            *other = std::make_unique<QWindow>();
            (*other)->resize(100, 100);
            // Asking for the id makes Qt create the native window, which docking needs; before
            // that there would be nothing to dock.
            id = static_cast<uintptr_t>((*other)->winId());
            return true;
        });
        ASSERT_NE(id.load(), 0u);
        CDockState state;
        // The window exists but is not docked, and so has no state to report.
        EXPECT_FALSE(m_Backend->GetDockedWindowState(frame, id, state));
        ASSERT_TRUE(m_Backend->DockWindow(frame, id, 1, 150, CString(u"Tool")));
        EXPECT_TRUE(WaitUntil([&] { return m_Backend->GetDockedWindowState(frame, id, state) && state.shown; }));
        EXPECT_EQ(state.side, 1);
        m_Backend->ShowDockedWindow(frame, id, false);
        // Hidden is not the same as undocked: the question is still answered with true, with shown
        // at false.
        EXPECT_TRUE(WaitUntil([&] { return m_Backend->GetDockedWindowState(frame, id, state) && !state.shown; }));
        m_Backend->ShowDockedWindow(frame, id, true);
        EXPECT_TRUE(WaitUntil([&] { return m_Backend->GetDockedWindowState(frame, id, state) && state.shown; }));
        // Hiding and showing must bring the window back to the side it was docked at.
        EXPECT_EQ(state.side, 1);
        m_Backend->DestroyFrameWindow(frame);
        // The docked window itself still lives, but with its frame gone there is no dock left to
        // report on.
        EXPECT_FALSE(m_Backend->GetDockedWindowState(frame, id, state));
        // After the frame, and on the GUI thread, where a QWindow has to be destroyed.
        AskGui([other] {
            other->reset();
            return true;
        });
    });
}

TEST_F(QtWindowBackendTest, TheAlertAnswersWhetherItsBoxWasTickedAndThePromptItsText)
{
    RunWith([&] {
        // A start value that stands for no answer yet, so an answer of 1 can come from the dialog
        // alone.
        std::atomic<int32_t> alert{-2};
        std::thread asking(
            [&] { alert = m_Backend->ShowAlertDialog(CString(u"Zevro Script Alert"), CString(u"a\tb")); });
        // On a busy machine the box can take a while; the asking thread is
        // joined whatever happened (cancelling answers a box never shown).
        if (!WaitUntil([&] { return AskGui([] { return TopLevel("Zevro Script Alert") != nullptr; }); }, 60)) {
            m_Backend->PostToMainThread([&] { m_Backend->CancelBlockingCalls(); });
            asking.join();
            FAIL() << "the alert never showed";
        }
        EXPECT_TRUE(AskGui([] {
            QWidget* dialog = TopLevel("Zevro Script Alert");
            auto* label = dialog->findChild<QLabel*>();
            // The tab in the text must come out as nine blanks between the two letters.
            if (label == nullptr || label->text() != QString("a") + QString(9, ' ') + "b")
                return false;
            dialog->findChild<QCheckBox*>()->setChecked(true);
            static_cast<QDialog*>(dialog)->accept();
            return true;
        }));
        asking.join();
        EXPECT_EQ(alert.load(), 1);

        CString answer;
        std::thread prompting(
            [&] { answer = m_Backend->ShowPromptDialog(kNoWindow, CString(u"name?"), CString(u"abc")); });
        if (!WaitUntil([&] { return AskGui([] { return TopLevel("Prompt") != nullptr; }); }, 60)) {
            m_Backend->PostToMainThread([&] { m_Backend->CancelBlockingCalls(); });
            prompting.join();
            FAIL() << "the prompt never showed";
        }
        EXPECT_TRUE(AskGui([] {
            QWidget* dialog = TopLevel("Prompt");
            auto* field = dialog->findChild<QLineEdit*>();
            // The default text starts selected: typing replaces it.
            if (field->selectedText() != "abc")
                return false;
            // Inserting replaces the selected default text. More is typed than the field takes, to
            // find its limit.
            field->insert(QString(300, 'y'));
            static_cast<QDialog*>(dialog)->accept();
            return true;
        }));
        prompting.join();
        // 300 characters went in and 255 are kept, with nothing left of the default text abc.
        EXPECT_EQ(answer.ToU16String(), std::u16string(255, u'y'));

        // The warning's box answers the same way, its text wrapped.
        std::atomic<int32_t> warned{-1};
        std::thread warning([&] {
            // The answer is a bool, turned into 1 or 0 so that -1 can stand for not answered.
            warned = m_Backend->ShowDontShowAgainDialog(kNoWindow, CString(u"Warning"), CString(u"old")) ? 1 : 0;
        });
        if (!WaitUntil([&] { return AskGui([] { return TopLevel("Warning") != nullptr; }); }, 60)) {
            m_Backend->PostToMainThread([&] { m_Backend->CancelBlockingCalls(); });
            warning.join();
            FAIL() << "the warning never showed";
        }
        EXPECT_TRUE(AskGui([] {
            QWidget* dialog = TopLevel("Warning");
            auto* label = dialog->findChild<QLabel*>();
            if (label == nullptr || label->text() != "old" || !label->wordWrap())
                return false;
            dialog->findChild<QCheckBox*>()->setChecked(true);
            static_cast<QDialog*>(dialog)->accept();
            return true;
        }));
        warning.join();
        EXPECT_EQ(warned.load(), 1);
    });
}

// A script's text is shown as the characters it holds: markup stays markup
// and no link can be clicked. The program's own question keeps what the
// presentation chose in read-only fields that wrap rather than cut, and
// Cancel is its default. A projector's name and author show as written.
TEST_F(QtWindowBackendTest, ScriptTextsShowAsPlainTextAndThePermissionBoxIsTheProgramsOwn)
{
    // A link and an image: shown as rich text, the label would read just Click and the tags would
    // vanish, so comparing the text format and the text finds any such reading.
    const QString markup = QStringLiteral("<a href=\"file:///etc/passwd\">Click</a><img src=\"/x.png\">");
    const CString text(markup.toStdU16String());
    RunWith([&] {
        std::atomic<int32_t> confirmed{-1};
        std::thread confirming(
            [&] { confirmed = m_Backend->MessageBox(kNoWindow, text, CString(u"Zevro Script Confirm"), MB_OKCANCEL); });
        if (!WaitUntil([&] { return AskGui([] { return VisibleMessageBox() != nullptr; }); }, 60)) {
            m_Backend->PostToMainThread([&] { m_Backend->CancelBlockingCalls(); });
            confirming.join();
            FAIL() << "the confirm box never showed";
        }
        EXPECT_TRUE(AskGui([markup] {
            auto* box = qobject_cast<QMessageBox*>(VisibleMessageBox());
            // Looked at before done(), which closes the box.
            const bool plain = box->textFormat() == Qt::PlainText && box->text() == markup;
            box->done(QMessageBox::Ok);
            return plain;
        }));
        confirming.join();
        // The box was ended with Qt's own OK code, and the caller must get the program's number
        // for it.
        EXPECT_EQ(confirmed.load(), kIdOk);

        std::thread prompting([&] { m_Backend->ShowPromptDialog(kNoWindow, text, CString(u"x")); });
        if (!WaitUntil([&] { return AskGui([] { return TopLevel("Prompt") != nullptr; }); }, 60)) {
            m_Backend->PostToMainThread([&] { m_Backend->CancelBlockingCalls(); });
            prompting.join();
            FAIL() << "the prompt never showed";
        }
        EXPECT_TRUE(AskGui([markup] {
            QWidget* dialog = TopLevel("Prompt");
            auto* label = dialog->findChild<QLabel*>();
            const bool plain = label->textFormat() == Qt::PlainText && label->text() == markup;
            static_cast<QDialog*>(dialog)->accept();
            return plain;
        }));
        prompting.join();

        CPermissionQuestion question;
        question.caption = CString(u"Security Warning");
        question.explanation = CString(u"A presentation wants to start a program.");
        question.sourceLabel = CString(u"Presentation:");
        question.source = text;
        question.detailLabel = CString(u"Command:");
        // Long enough to need several lines: all of it shows, none is cut.
        const QString command = QStringLiteral("sh -c 'echo hi' ") + QString(300, u'x') + QStringLiteral(" end");
        question.detail = CString(command.toStdU16String());
        question.allowButton = CString(u"Start the Program");
        // Refusing is tried first and allowing second, with a new dialog each time, so both
        // answers are seen to reach the caller.
        for (const bool allow : {false, true}) {
            std::atomic<int32_t> allowed{-1};
            std::thread asking([&] { allowed = m_Backend->AskPermission(kNoWindow, question) ? 1 : 0; });
            if (!WaitUntil([&] { return AskGui([] { return TopLevel("Security Warning") != nullptr; }); }, 60)) {
                m_Backend->PostToMainThread([&] { m_Backend->CancelBlockingCalls(); });
                asking.join();
                FAIL() << "the question never showed";
            }
            EXPECT_TRUE(AskGui([markup, command, allow] {
                QWidget* dialog = TopLevel("Security Warning");
                const auto fields = dialog->findChildren<QPlainTextEdit*>();
                // The source comes first and the detail second. The detail may break at any
                // character, since a run of 300 letters has no blank where a line could end.
                bool shown = fields.size() == 2 && fields[0]->toPlainText() == markup && fields[0]->isReadOnly() &&
                             fields[1]->toPlainText() == command && fields[1]->isReadOnly() &&
                             fields[1]->lineWrapMode() == QPlainTextEdit::WidgetWidth &&
                             fields[1]->wordWrapMode() == QTextOption::WrapAnywhere;
                for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>()) {
                    auto* push = qobject_cast<QPushButton*>(button);
                    if (button->text() == "Start the Program") {
                        // The button that allows must not be the default, so pressing Enter
                        // without reading does not start the program.
                        shown = shown && push && !push->isDefault();
                        if (allow)
                            button->click();
                    } else if (push && push->isDefault() && !allow) {
                        button->click();  // Cancel
                    }
                }
                return shown;
            }));
            asking.join();
            EXPECT_EQ(allowed.load(), allow ? 1 : 0);
        }

        // A projector's name and author, as its maker wrote them.
        std::thread informing([&] { m_Backend->ShowProgramInfoDialog(kNoWindow, text, text, text); });
        if (!WaitUntil([&] { return AskGui([] { return TopLevel("About") != nullptr; }); }, 60)) {
            m_Backend->PostToMainThread([&] { m_Backend->CancelBlockingCalls(); });
            informing.join();
            FAIL() << "the program information never showed";
        }
        EXPECT_TRUE(AskGui([markup] {
            QWidget* dialog = TopLevel("About");
            int32_t plain = 0;
            // A label may have words of its own before the given text, so the end is compared.
            // Exactly two such labels are expected, both plain and neither opening links.
            for (QLabel* label : dialog->findChildren<QLabel*>())
                if (label->text().endsWith(markup))
                    plain += label->textFormat() == Qt::PlainText && label->openExternalLinks() == false ? 1 : 0;
            static_cast<QDialog*>(dialog)->accept();
            return plain == 2;
        }));
        informing.join();

        // And the title it gives the window.
        CountingEvents events;
        const FrameWindowId window = m_Backend->CreateFrameWindow(&events, CWindowRect{0, 0, 200, 100});
        m_Backend->SetWindowTitle(window, CString(u"Show [*] <b>x</b>"));
        m_Backend->ShowWindow(window, SW_SHOWNORMAL);
        // In a widget's title Qt takes [*] for the place of its modified mark and drops it on the
        // way to the window. So the title of the native window is read here and not the widget's,
        // which would hold the text before that step.
        EXPECT_TRUE(WaitUntil([&] {
            return AskGui([] {
                for (QWidget* frame : QApplication::topLevelWidgets())
                    if (frame->isVisible() && frame->windowHandle() &&
                        frame->windowHandle()->title() == QStringLiteral("Show [*] <b>x</b>"))
                        return true;
                return false;
            });
        }));
        m_Backend->DestroyFrameWindow(window);
    });
}

// The same menus, and a docked window, on a real X server: this program runs
// those tests again under Xvfb with Qt's X11 platform.
TEST(QtWindowBackendXvfb, TheMenuBarAndADockedWindowWorkOnARealDisplay)
{
    // The run started below has this variable set, so it cannot start another run of itself.
    if (std::getenv("ZM_QT_TEST_PLATFORM") != nullptr)
        GTEST_SKIP() << "already the run under Xvfb";
    if (!ToolsPresent("Xvfb"))
        GTEST_SKIP() << "Xvfb is needed (package xvfb)";
    // The variable handed over is the one SetUp reads, which moves the chosen tests from the
    // offscreen platform to X11. The docking test skips itself without it, so this run is where it
    // does its work.
    const CChildRun run =
        RunTestOnOwnDisplay("1024x768x24", 120, "ZM_QT_TEST_PLATFORM=xcb",
                            "QtWindowBackendTest.TheMenusBecomeActions*:QtWindowBackendTest.ADockedWindow*");
    // Failures in the child appear here as one status, so its report is printed with it.
    EXPECT_EQ(run.status, 0) << ChildRunReport(run);
}

}  // namespace
