#include "platform/window/QtWindowBackend.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCursor>
#include <QDialogButtonBox>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPlatformSurfaceEvent>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QStatusBar>
#include <QUrl>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <type_traits>

#include "foundation/text/TextConvert.h"
#include "foundation/threads/Cancellation.h"
#include "foundation/threads/StartupMarks.h"
#include "platform/gl/QtGLBinding.h"
#include "platform/window/DesktopProbe.h"
#include "platform/window/QtBlockedCloseFilter.h"
#include "platform/window/QtFrameKeys.h"
#include "platform/window/QtStatusParts.h"
#include "platform/window/QtViewInput.h"
#include "platform/window/QtViewPixelPage.h"
#include "platform/window/ViewPixelSurface.h"
#include "platform/window/XTestKeyboard.h"

namespace {

class CQtWindowBackend;

// The plug-ins' docking sides and the main window's areas.
constexpr int32_t kDockLeftSide = 1;
constexpr int32_t kDockBottomSide = 3;
constexpr int32_t kDockRightSide = 4;
constexpr int32_t kDockHiddenSide = 5;
const std::map<int32_t, Qt::DockWidgetArea> kDockAreas = {{kDockLeftSide, Qt::LeftDockWidgetArea},
                                                          {2, Qt::TopDockWidgetArea},
                                                          {kDockBottomSide, Qt::BottomDockWidgetArea},
                                                          {kDockRightSide, Qt::RightDockWidgetArea}};

// The frame's window: the close box asks the frame, which decides.
class CFrameWidget : public QMainWindow {
public:
    CFrameWidget(CQtWindowBackend& backend, FrameWindowId id) : m_Backend(backend), m_Id(id)
    {
        setCentralWidget(new QWidget(this));
        setAcceptDrops(true);
        // One part reaching the right end, showing the idle text; a menu's
        // help texts cover the parts while a menu is open.
        m_Parts = new CStatusParts(QStringLiteral("Ready"), statusBar());
        statusBar()->addWidget(m_Parts, 1);
    }

    CStatusParts& Parts() { return *m_Parts; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override
    {
        if (event->mimeData()->hasUrls())
            event->acceptProposedAction();
    }
    void dropEvent(QDropEvent* event) override;
    void moveEvent(QMoveEvent* event) override
    {
        QMainWindow::moveEvent(event);
        RecordState();
    }
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override
    {
        QMainWindow::changeEvent(event);
        if (event->type() == QEvent::WindowStateChange)
            RecordState();
    }

private:
    void RecordState();

    CQtWindowBackend& m_Backend;
    FrameWindowId m_Id;
    CStatusParts* m_Parts;
};

// A plug-in's docked window: where it stands is recorded for the frame
// whenever the user moves, resizes, closes or shows it.
class CPluginDock : public QDockWidget {
public:
    CPluginDock(CQtWindowBackend& backend, FrameWindowId frame, uintptr_t window, const QString& title,
                QMainWindow& parent);
    void Record();

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QDockWidget::resizeEvent(event);
        Record();
    }
    void hideEvent(QHideEvent* event) override
    {
        QDockWidget::hideEvent(event);
        // The frame minimised is no hidden window.
        if (!event->spontaneous())
            Record();
    }
    void showEvent(QShowEvent* event) override
    {
        QDockWidget::showEvent(event);
        Record();
    }

private:
    CQtWindowBackend& m_Backend;
    FrameWindowId m_Frame;
    uintptr_t m_Window;
    QMainWindow& m_Main;
};

// The player view's GL page: a GL window whose input goes to the frame's view.
class CViewSurface : public CViewInputPage<QWindow> {
public:
    CViewSurface(CQtWindowBackend& backend, ViewWindowId id);
    // Before the surface goes with the window, a control thread drawing into
    // it is waited for and kept out from then on.
    ~CViewSurface() override { ForgetGLWindow(*this); }

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override
    {
        QWindow::resizeEvent(event);
        m_Input.Resized(width(), height());
    }

private:
    CQtWindowBackend& m_Backend;
    ViewWindowId m_Id;
};

// What stands in for the view's surface while an error is shown: the
// picture the view painted, copied as it is. A click on it still reaches the
// view (the error screen's help link).
class CViewPicture : public QWidget {
public:
    CViewPicture(CQtWindowBackend& backend, ViewWindowId id, QWidget* parent);
    void SetImage(std::shared_ptr<const CViewImage> image)
    {
        m_Image = std::move(image);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::black);
        if (!m_Image || m_Image->width <= 0 || m_Image->height <= 0)
            return;
        // Bytes blue, green, red, alpha are Qt's 32-bit format on this (little-endian) system.
        const QImage picture(m_Image->bgra.data(), m_Image->width, m_Image->height, m_Image->width * 4,
                             QImage::Format_RGB32);
        painter.drawImage(0, 0, picture);
    }
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override { m_Input.KeyPress(*event); }
    void keyReleaseEvent(QKeyEvent* event) override { m_Input.KeyRelease(*event); }

private:
    CQtWindowBackend& m_Backend;
    ViewWindowId m_Id;
    CQtViewInput m_Input;
    std::shared_ptr<const CViewImage> m_Image;
};

// A message box a frame thread waits for.
struct PendingBox {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    int32_t answer = kIdCancel;
    // The GUI thread alone: the box while it is on the screen.
    QPointer<QDialog> open;

    void Finish(int32_t value)
    {
        std::lock_guard lock(mutex);
        if (done)
            return;
        answer = value;
        done = true;
        finished.notify_all();
    }
    bool IsDone()
    {
        std::lock_guard lock(mutex);
        return done;
    }
};

QRect ToQRect(const CWindowRect& rect)
{
    return QRect(rect.left, rect.top, rect.Width(), rect.Height());
}

CWindowRect ToWindowRect(const QRect& rect)
{
    return CWindowRect{rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()};
}

// A byte of a name that is not UTF-8 (kept as U+DC80 to U+DCFF) shows as
// U+FFFD, as file managers show it.
QString ToQString(const CString& text)
{
    QString shown = QString::fromUtf16(text.GetText(), text.GetLength());
    for (QChar& c : shown)
        if (IsKeptByte(c.unicode()))
            c = QChar::ReplacementCharacter;
    return shown;
}

// A dropped file's path byte for byte: its URL's escapes decoded here, since
// Qt's own decoding turns a byte that is not UTF-8 into U+FFFD, which names
// another file. A path holding a zero byte names none.
CString DroppedPath(const QUrl& url)
{
    if (!url.isLocalFile())
        return CString();
    QByteArray path = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    if (!url.host().isEmpty())
        path.prepend("//" + url.host(QUrl::FullyEncoded).toLatin1());
    if (path.contains('\0'))
        return CString();
    return CString::FromAnsi(path.constData());
}

// Local files as paths; anything else stays in the list, empty, so that the
// frame sees how many things were dropped.
std::vector<CString> DroppedPaths(const QMimeData& data)
{
    std::vector<CString> paths;
    for (const QUrl& url : data.urls())
        paths.push_back(DroppedPath(url));
    return paths;
}

// The GUI thread's end of the task queue: each event posted to it runs the
// tasks queued so far. Qt's own event queue is invisible to the race
// detector, so the hand-off goes through the backend's lock as well: the
// event is made and posted under it, and the runner takes it before it
// looks at the event. Whatever a task captured is then seen written before
// the task runs.
class CTaskRunner : public QObject {
public:
    static constexpr QEvent::Type kRunTasks = static_cast<QEvent::Type>(QEvent::User + 1);

    CTaskRunner(std::mutex& handOff, std::function<void()> run) : m_HandOff(handOff), m_Run(std::move(run)) {}

    // With the hand-off lock held.
    void Post() { QCoreApplication::postEvent(this, new QEvent(kRunTasks)); }

protected:
    bool event(QEvent* event) override
    {
        bool ours = false;
        {
            std::lock_guard lock(m_HandOff);
            ours = event->type() == kRunTasks;
        }
        if (!ours)
            return QObject::event(event);
        m_Run();
        return true;
    }

private:
    std::mutex& m_HandOff;
    std::function<void()> m_Run;
};

class CQtWindowBackend : public IWindowBackend, public IQtViewInputSink, public IFrameKeyTarget {
public:
    CQtWindowBackend(int& argc, char** argv) : m_Argc(argc), m_Argv(argv), m_MainThread(std::this_thread::get_id()) {}

    ~CQtWindowBackend() override
    {
        for (auto& [id, widget] : m_Widgets)
            delete widget.data();
        m_Widgets.clear();
        m_TaskRunner.reset();
        m_Application.reset();
        m_KeyFilter.reset();
        m_CloseFilter.reset();
    }

    int32_t RunMainLoop() override
    {
        // Before the desktop is needed: a plain queue, one task at a time. A
        // task may start the desktop and open a modal box, whose loop then
        // runs the tasks still waiting here.
        for (;;) {
            std::function<void()> task;
            {
                std::unique_lock lock(m_Mutex);
                m_Changed.wait(lock, [&] { return m_Quit || m_ApplicationReady || !m_Tasks.empty(); });
                if (m_Quit) {
                    m_Quit = false;
                    return m_ExitCode;
                }
                if (m_ApplicationReady)
                    break;
                task = std::move(m_Tasks.front());
                m_Tasks.pop_front();
            }
            task();
        }
        {
            std::lock_guard lock(m_Mutex);
            // Quit before the desktop's loop ran (exit() does nothing then).
            if (m_Quit) {
                m_Quit = false;
                return m_ExitCode;
            }
        }
        const int code = QApplication::exec();
        std::lock_guard lock(m_Mutex);
        m_Quit = false;
        return code;
    }

    // The main thread alone.
    void QuitMainLoop(int32_t exitCode) override
    {
        std::lock_guard lock(m_Mutex);
        m_Quit = true;
        m_ExitCode = exitCode;
        if (m_ApplicationReady)
            QApplication::exit(exitCode);
        m_Changed.notify_all();
    }

    void PostToMainThread(std::function<void()> task) override
    {
        std::lock_guard lock(m_Mutex);
        m_Tasks.push_back(std::move(task));
        if (m_ApplicationReady)
            m_TaskRunner->Post();
        else
            m_Changed.notify_all();
    }

    bool CanShowWindows() override
    {
        std::call_once(m_DesktopProbed, [this] { m_HasDesktop = CanReachDesktop(m_NoDesktopReason); });
        return m_HasDesktop;
    }

    FrameWindowId CreateFrameWindow(IFrameWindowEvents* events, const CWindowRect& initial) override
    {
        if (!CanShowWindows()) {
            SayNoDesktop();
            return kNoWindow;
        }
        FrameWindowId id;
        {
            std::lock_guard lock(m_Mutex);
            id = m_NextId++;
            m_Events[id] = events;
        }
        PostToMainThread([this, id, initial] {
            if (!EnsureApplication())
                return;
            auto* widget = new CFrameWidget(*this, id);
            // The rectangle inside the desktop's frame, as SetWindowRect and
            // the reported state have it, so that a saved place comes back the same.
            if (initial.Width() > 0 && initial.Height() > 0) {
                widget->setGeometry(ToQRect(initial));
            } else {
                widget->resize(kDefaultWidth, kDefaultHeight);
            }
            m_Widgets[id] = widget;
        });
        return id;
    }

    void DestroyFrameWindow(FrameWindowId window) override
    {
        {
            std::lock_guard lock(m_Mutex);
            m_Events.erase(window);
            m_States.erase(window);
            std::erase_if(m_DockStates, [window](const auto& entry) { return entry.first.first == window; });
        }
        PostToMainThread([this, window] {
            auto found = m_Widgets.find(window);
            if (found == m_Widgets.end())
                return;
            // The docks go first, while the window they report to is whole.
            std::erase_if(m_Docks, [window](const auto& entry) {
                if (entry.first.first != window)
                    return false;
                delete entry.second.data();
                return true;
            });
            delete found->second.data();
            m_Widgets.erase(found);
            m_Menus.erase(window);
        });
    }

    void SetWindowTitle(FrameWindowId window, const CString& title) override
    {
        // A projector's maker names the window. Qt reads "[*]" in a title as
        // its mark for unsaved changes; doubled, it shows as written.
        QString shown = ToQString(title);
        shown.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
        OnWidget(window, [shown](QWidget& widget) { widget.setWindowTitle(shown); });
    }

    void SetWindowRect(FrameWindowId window, const CWindowRect& rect, bool centre) override
    {
        OnWidget(window, [rect, centre](QWidget& widget) { PlaceWindow(widget, rect, centre); });
    }

    void ShowWindow(FrameWindowId window, int32_t showCommand) override
    {
        OnWidget(window, [showCommand](QWidget& widget) {
            switch (showCommand) {
                case SW_HIDE:
                    widget.hide();
                    break;
                case SW_SHOWMINIMIZED:
                    widget.showMinimized();
                    break;
                case SW_SHOWMAXIMIZED:
                    widget.showMaximized();
                    break;
                default:
                    widget.showNormal();
            }
            if (showCommand != SW_HIDE)
                MarkStartup("window");
        });
    }

    void SetForegroundWindow(FrameWindowId window) override
    {
        OnWidget(window, [](QWidget& widget) {
            widget.raise();
            widget.activateWindow();
        });
    }

    bool GetWindowState(FrameWindowId window, CWindowState& state) override
    {
        std::lock_guard lock(m_Mutex);
        auto found = m_States.find(window);
        if (found == m_States.end() || m_Events.count(window) == 0)
            return false;
        state = found->second;
        return true;
    }

    void SetWindowSizeLocked(FrameWindowId window, bool locked) override
    {
        OnWidget(window, [locked](QWidget& widget) {
            if (locked) {
                widget.setFixedSize(widget.size());
            } else {
                widget.setMinimumSize(0, 0);
                widget.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
            }
        });
    }

    CWindowRect GetWorkArea() override
    {
        return OnGuiAndWait<CWindowRect>(IWindowBackend::GetWorkArea(), [] {
            const QScreen* screen = QGuiApplication::primaryScreen();
            if (screen == nullptr)
                return CWindowRect{0, 0, 1024, 768};
            return ToWindowRect(screen->availableGeometry());
        });
    }

    void Beep() override
    {
        PostToMainThread([this] {
            if (EnsureApplication())
                QApplication::beep();
        });
    }

    void SetStatusParts(FrameWindowId window, const std::vector<int32_t>& rightEdges) override
    {
        OnWidget(window,
                 [rightEdges](QWidget& widget) { static_cast<CFrameWidget&>(widget).Parts().SetEdges(rightEdges); });
    }

    void SetStatusText(FrameWindowId window, int32_t part, const CString& text) override
    {
        OnWidget(window, [part, text](QWidget& widget) {
            static_cast<CFrameWidget&>(widget).Parts().SetText(part, ToQString(text));
        });
    }

    bool DockWindow(FrameWindowId frame, uintptr_t window, int32_t side, int32_t size, const CString& title) override
    {
        if (window == 0)
            return false;
        return OnGuiAndWait<bool>(false, [this, frame, window, side, size, title] {
            auto found = m_Widgets.find(frame);
            if (found == m_Widgets.end() || !found->second)
                return false;
            auto& main = static_cast<QMainWindow&>(*found->second);
            QPointer<CPluginDock>& dock = m_Docks[{frame, window}];
            if (!dock) {
                // Another program's window, embedded as X11 re-parents it.
                QWindow* foreign = QWindow::fromWinId(static_cast<WId>(window));
                if (!foreign)
                    return false;
                dock = new CPluginDock(*this, frame, window, ToQString(title), main);
                dock->setWidget(QWidget::createWindowContainer(foreign, dock));
            }
            // A window asked to start hidden waits at the bottom.
            const auto area = kDockAreas.find(side == kDockHiddenSide ? kDockBottomSide : side);
            main.addDockWidget(area != kDockAreas.end() ? area->second : Qt::RightDockWidgetArea, dock);
            if (side == kDockRightSide && size > 0) {
                // The width asked for, and twice that as height.
                main.resizeDocks({dock}, {size}, Qt::Horizontal);
                main.resizeDocks({dock}, {size * 2}, Qt::Vertical);
            } else if (size > 0 && side != kDockHiddenSide) {
                main.resizeDocks({dock}, {size}, side == kDockLeftSide ? Qt::Horizontal : Qt::Vertical);
            }
            dock->setVisible(side != kDockHiddenSide);
            dock->Record();
            return true;
        });
    }

    void ShowDockedWindow(FrameWindowId frame, uintptr_t window, bool show) override
    {
        PostToMainThread([this, frame, window, show] {
            auto found = m_Docks.find({frame, window});
            if (found != m_Docks.end() && found->second)
                found->second->setVisible(show);
        });
    }

    bool GetDockedWindowState(FrameWindowId frame, uintptr_t window, CDockState& state) override
    {
        std::lock_guard lock(m_Mutex);
        auto found = m_DockStates.find({frame, window});
        if (found == m_DockStates.end() || m_Events.count(frame) == 0)
            return false;
        state = found->second;
        return true;
    }

    // GUI thread: where a docked window now stands.
    void OnDockState(FrameWindowId frame, uintptr_t window, const CDockState& state)
    {
        std::lock_guard lock(m_Mutex);
        m_DockStates[{frame, window}] = state;
    }

    // GUI thread: the frame's client area has a new size.
    void OnFrameResized(FrameWindowId window, int32_t width, int32_t height)
    {
        std::lock_guard lock(m_Mutex);
        auto found = m_Events.find(window);
        if (found != m_Events.end())
            found->second->OnResized(width, height);
    }

    bool ToggleCapsLock() override { return ToggleCapsLockWithXTest(); }

    CString AskOpenFileName(FrameWindowId owner, const CString& filter) override
    {
        return OnGuiAndWait<CString>(CString(), [this, owner, filter] {
            QWidget* parent = nullptr;
            if (auto found = m_Widgets.find(owner); found != m_Widgets.end())
                parent = found->second.data();
            QFileDialog dialog(parent, QString(), QString(), ToQString(filter));
            dialog.setAcceptMode(QFileDialog::AcceptOpen);
            dialog.setFileMode(QFileDialog::ExistingFile);
            dialog.setDefaultSuffix(QStringLiteral("zm"));
            return ChosenFile(dialog);
        });
    }

    int32_t ShowAlertDialog(const CString& caption, const CString& text) override
    {
        return OnGuiAndWait<int32_t>(0, [this, caption, text] {
            // No owner, in front of every window; tabs every 10 characters.
            QDialog dialog(nullptr,
                           Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
            dialog.setObjectName(QStringLiteral("alert"));
            return RunDontShowAgain(dialog, caption, ExpandTabs(ToQString(text)), false) ? 1 : 0;
        });
    }

    bool ShowDontShowAgainDialog(FrameWindowId owner, const CString& caption, const CString& text) override
    {
        return OnGuiAndWait<bool>(false, [this, owner, caption, text] {
            QDialog dialog(WidgetOf(owner), Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
            dialog.setObjectName(QStringLiteral("warning"));
            return RunDontShowAgain(dialog, caption, ToQString(text), true);
        });
    }

    // GUI thread: the text, a "Do not display this message again" box and
    // OK, the only way out; true when the box was ticked. The alert grows
    // to its text; the warning wraps its text.
    bool RunDontShowAgain(QDialog& dialog, const CString& caption, const QString& text, bool wrap)
    {
        dialog.setWindowTitle(ToQString(caption));
        auto* layout = new QVBoxLayout(&dialog);
        auto* message = PlainLabel(text, &dialog);
        message->setWordWrap(wrap);
        if (wrap)
            message->setMinimumWidth(440);
        layout->addWidget(message);
        auto* suppress = new QCheckBox(QStringLiteral("Do not display this message again"), &dialog);
        layout->addWidget(suppress);
        RunWithOkButton(dialog, *layout);
        return !IsCancelled() && suppress->isChecked();
    }

    CString ShowPromptDialog(FrameWindowId owner, const CString& message, const CString& defaultText) override
    {
        return OnGuiAndWait<CString>(CString(), [this, owner, message, defaultText] {
            QDialog dialog(WidgetOf(owner), Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
            dialog.setWindowTitle(QStringLiteral("Prompt"));
            auto* layout = new QVBoxLayout(&dialog);
            layout->addWidget(PlainLabel(ToQString(message), &dialog));
            auto* field = new QLineEdit(ToQString(defaultText), &dialog);
            field->setMaxLength(255);
            field->selectAll();
            layout->addWidget(field);
            // Only OK closes it.
            RunWithOkButton(dialog, *layout, field);
            if (IsCancelled())
                return CString();
            return CString(field->text().toStdU16String());
        });
    }

    bool AskPermission(FrameWindowId owner, const CPermissionQuestion& question) override
    {
        return OnGuiAndWait<bool>(false, [this, owner, question] {
            QDialog dialog(WidgetOf(owner), Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
            dialog.setObjectName(QStringLiteral("permission"));
            dialog.setWindowTitle(ToQString(question.caption));
            auto* layout = new QVBoxLayout(&dialog);
            auto* explanation = PlainLabel(ToQString(question.explanation), &dialog);
            explanation->setWordWrap(true);
            explanation->setMinimumWidth(440);
            layout->addWidget(explanation);
            // What the presentation chose stays in fields of its own, plain and
            // whole: wrapped at any character rather than cut or scrolled.
            for (const auto& [label, text] :
                 {std::pair{question.sourceLabel, question.source}, std::pair{question.detailLabel, question.detail}}) {
                layout->addWidget(PlainLabel(ToQString(label), &dialog));
                auto* field = new QPlainTextEdit(ToQString(text), &dialog);
                field->setReadOnly(true);
                field->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
                field->setLineWrapMode(QPlainTextEdit::WidgetWidth);
                field->setWordWrapMode(QTextOption::WrapAnywhere);
                field->setTabChangesFocus(true);
                const auto lineHeight = static_cast<int32_t>(QFontMetricsF(field->font()).lineSpacing());
                field->setMinimumHeight(lineHeight * 3 + 2 * field->frameWidth() + 8);
                layout->addWidget(field);
            }
            auto* buttons = new QDialogButtonBox(&dialog);
            auto* allow = buttons->addButton(ToQString(question.allowButton), QDialogButtonBox::AcceptRole);
            auto* cancel = buttons->addButton(QDialogButtonBox::Cancel);
            allow->setAutoDefault(false);
            cancel->setDefault(true);
            QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
            QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
            layout->addWidget(buttons);
            cancel->setFocus();
            const bool accepted = RunTracked(dialog) == QDialog::Accepted;
            return accepted && !IsCancelled();
        });
    }

    // Text shown exactly as given: no markup, no links.
    static QLabel* PlainLabel(const QString& text, QWidget* parent)
    {
        auto* label = new QLabel(text, parent);
        label->setTextFormat(Qt::PlainText);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        return label;
    }

    void ShowProgramInfoDialog(FrameWindowId owner, const CString& name, const CString& author,
                               const CString& description) override
    {
        OnGuiAndWait<int32_t>(0, [this, owner, name, author, description] {
            QDialog dialog(WidgetOf(owner));
            dialog.setWindowTitle(QStringLiteral("About"));
            auto* layout = new QVBoxLayout(&dialog);
            auto* group = new QLabel(QStringLiteral("Program Information"), &dialog);
            QFont bold = group->font();
            bold.setBold(true);
            group->setFont(bold);
            layout->addWidget(group);
            // The projector's maker wrote these: shown as written, never as markup.
            layout->addWidget(PlainLabel(QStringLiteral("Name: ") + ToQString(name), &dialog));
            layout->addWidget(PlainLabel(QStringLiteral("Author: ") + ToQString(author), &dialog));
            layout->addWidget(new QLabel(QStringLiteral("Description:"), &dialog));
            auto* text = new QPlainTextEdit(ToQString(description), &dialog);
            text->setReadOnly(true);
            layout->addWidget(text);
            RunWithOkButton(dialog, *layout);
            return 0;
        });
    }

    QWidget* WidgetOf(FrameWindowId window)
    {
        auto found = m_Widgets.find(window);
        return found == m_Widgets.end() ? nullptr : found->second.data();
    }

    // Tabs stop every 10 characters, as the alert has always shown them.
    static QString ExpandTabs(const QString& text)
    {
        QString expanded;
        int32_t column = 0;
        for (QChar c : text) {
            if (c == u'\t') {
                const int32_t spaces = 10 - column % 10;
                expanded += QString(spaces, u' ');
                column += spaces;
            } else {
                expanded += c;
                column = c == u'\n' ? 0 : column + 1;
            }
        }
        return expanded;
    }

    // GUI thread: a menu item or accelerator chose the command.
    void SendCommand(FrameWindowId window, uint32_t command)
    {
        std::lock_guard lock(m_Mutex);
        auto found = m_Events.find(window);
        if (found != m_Events.end())
            found->second->OnCommand(command);
    }
    void SendContextMenu(FrameWindowId window, int32_t x, int32_t y, bool keyboard)
    {
        std::lock_guard lock(m_Mutex);
        auto found = m_Events.find(window);
        if (found != m_Events.end())
            found->second->OnContextMenu(x, y, keyboard);
    }
    // GUI thread: the frame whose key the object receives.
    FrameWindowId FrameOfKeyReceiver(QObject& receiver) override
    {
        if (receiver.isWidgetType()) {
            const QWidget* window = static_cast<QWidget&>(receiver).window();
            for (const auto& [id, widget] : m_Widgets)
                if (widget == window)
                    return id;
            return kNoWindow;
        }
        // The view's GL window is a native window of its own, with its own keys.
        for (const auto& [id, view] : m_Views)
            if (view.surface == &receiver)
                return view.frame;
        return kNoWindow;
    }
    void ChooseFrameCommand(FrameWindowId frame, uint32_t command) override
    {
        // A disabled item's accelerator does nothing.
        auto menus = m_Menus.find(frame);
        if (menus != m_Menus.end()) {
            auto action = menus->second.actions.find(command);
            if (action != menus->second.actions.end() && action->second && !action->second->isEnabled())
                return;
        }
        SendCommand(frame, command);
    }
    void AskFramePopupMenu(FrameWindowId frame) override { SendContextMenu(frame, 0, 0, true); }
    // GUI thread: a right click in a view.
    void ViewContextClick(ViewWindowId view, QPoint global) override
    {
        auto found = m_Views.find(view);
        if (found != m_Views.end())
            SendContextMenu(found->second.frame, global.x(), global.y(), false);
    }

    QMenu* BuildMenu(FrameWindowId window, const CMenuItem& popup, QWidget* parent)
    {
        auto* menu = new QMenu(ToQString(CString(popup.text)), parent);
        for (const CMenuItem& item : popup.items) {
            if (item.IsSeparator()) {
                menu->addSeparator();
            } else if (item.IsPopup()) {
                menu->addMenu(BuildMenu(window, item, menu));
            } else {
                QAction* action = menu->addAction(ToQString(CString(item.text)));
                action->setStatusTip(ToQString(CString(GetCommandHelpText(item.id))));
                const uint32_t command = item.id;
                QObject::connect(action, &QAction::triggered,
                                 [this, window, command] { SendCommand(window, command); });
                m_Menus[window].actions.emplace(command, action);
            }
        }
        return menu;
    }

    void SetFrameMenus(FrameWindowId window, const CMenuItem& menuBar, const CMenuItem& popup) override
    {
        OnWidget(window, [this, window, menuBar, popup](QWidget& widget) {
            auto& frame = static_cast<QMainWindow&>(widget);
            frame.menuBar()->clear();
            m_Menus[window] = FrameMenus{};
            for (const CMenuItem& item : menuBar.items)
                frame.menuBar()->addMenu(BuildMenu(window, item, frame.menuBar()));
            m_Menus[window].popup = BuildMenu(window, popup, &frame);
        });
    }

    void SetCommandStates(FrameWindowId window, const std::vector<CCommandState>& states) override
    {
        OnWidget(window, [this, window, states](QWidget&) {
            auto& actions = m_Menus[window].actions;
            for (const CCommandState& state : states)
                for (auto [at, end] = actions.equal_range(state.command); at != end; ++at)
                    if (QAction* action = at->second) {
                        action->setEnabled(state.enabled);
                        action->setCheckable(state.checked || action->isCheckable());
                        action->setChecked(state.checked);
                    }
        });
    }

    void ShowPopupMenu(FrameWindowId window, int32_t x, int32_t y) override
    {
        OnWidget(window, [this, window, x, y](QWidget& widget) {
            QMenu* popup = m_Menus[window].popup;
            if (popup == nullptr || popup->isVisible())
                return;
            QPoint at(x, y);
            if (x == -1 && y == -1) {
                QWidget* view = static_cast<QMainWindow&>(widget).centralWidget();
                const QRect area(view->mapToGlobal(QPoint(0, 0)), view->size());
                int32_t px = 0;
                int32_t py = 0;
                const QPoint cursor = QCursor::pos();
                PlaceKeyboardPopupMenu(cursor.x(), cursor.y(), ToWindowRect(area), px, py);
                at = QPoint(px, py);
            }
            popup->popup(at);
        });
    }

    CWindowRect GetScreenRect() override
    {
        return OnGuiAndWait<CWindowRect>(IWindowBackend::GetScreenRect(), [] {
            const QScreen* screen = QGuiApplication::primaryScreen();
            if (screen == nullptr)
                return CWindowRect{0, 0, 1024, 768};
            return ToWindowRect(screen->geometry());
        });
    }

    void SetViewMode(FrameWindowId window, const CViewModeRequest& request) override
    {
        OnWidget(window, [request](QWidget& widget) {
            auto& frame = static_cast<QMainWindow&>(widget);
            const bool bars = request.mode == kViewModeNormal;
            const bool wasVisible = frame.isVisible();
            Qt::WindowFlags flags = Qt::Window;
            if (!bars)
                flags |= Qt::FramelessWindowHint;
            if (request.topmost)
                flags |= Qt::WindowStaysOnTopHint;
            SetFrameFlags(frame, flags);
            frame.menuBar()->setVisible(bars);
            frame.statusBar()->setVisible(bars);
            PlaceWindow(frame, request.rect, request.centre);
            // A hidden window shows now for a user's switch.
            if (wasVisible || request.show)
                frame.show();
        });
    }

    // GUI thread: the window's rectangle inside the desktop's frame, centred
    // on the work area when asked. Never a position that includes the frame
    // (QWidget::move): Qt works it out with the frame it last saw, which is
    // stale while the window gains or loses its frame with a view mode, and
    // the window landed off by the frame's width and caption.
    static void PlaceWindow(QWidget& widget, const CWindowRect& rect, bool centre)
    {
        QRect placed = ToQRect(rect);
        if (centre)
            placed.moveCenter(widget.screen()->availableGeometry().center());
        widget.setGeometry(placed);
    }

    // GUI thread. A window whose native window exists keeps it: the flags go
    // to the native window as it stands. Through the widget they would hide
    // the window, and showing it again would make the X server a new one
    // without the view's GL surface, a native child of the old.
    static void SetFrameFlags(QWidget& frame, Qt::WindowFlags flags)
    {
        QWindow* native = frame.windowHandle();
        if (native == nullptr || native->handle() == nullptr) {
            frame.setWindowFlags(flags);
            return;
        }
        frame.overrideWindowFlags(flags);
        native->setFlags(flags);
    }

    // GUI thread: where a frame window now stands.
    void OnWindowState(FrameWindowId window, const CWindowState& state)
    {
        std::lock_guard lock(m_Mutex);
        m_States[window] = state;
    }

    // GUI thread: files dropped on a frame window.
    void OnFilesDropped(FrameWindowId window, const std::vector<CString>& paths)
    {
        std::lock_guard lock(m_Mutex);
        auto found = m_Events.find(window);
        if (found != m_Events.end())
            found->second->OnFilesDropped(paths);
    }
    // GUI thread: files dropped on a view, which are its frame's.
    void ViewFilesDropped(ViewWindowId view, const std::vector<CString>& paths)
    {
        auto found = m_Views.find(view);
        if (found != m_Views.end())
            OnFilesDropped(found->second.frame, paths);
    }

    int32_t MessageBox(FrameWindowId owner, const CString& text, const CString& caption, uint32_t style) override
    {
        if (std::this_thread::get_id() == m_MainThread)
            return ShowBox(owner, text, caption, style);
        auto pending = std::make_shared<PendingBox>();
        {
            std::lock_guard lock(m_Mutex);
            if (m_Cancelled)
                return kIdCancel;
            m_Pending.insert(pending);
        }
        PostToMainThread([this, pending, owner, text, caption, style] {
            if (!IsCancelled() && !pending->IsDone())
                pending->Finish(ShowingFor(pending, [&] { return ShowBox(owner, text, caption, style); }));
        });
        const CCancellationWatch closing = EndOnCancel(pending);
        int32_t answer;
        {
            std::unique_lock wait(pending->mutex);
            pending->finished.wait(wait, [&] { return pending->done; });
            answer = pending->answer;
        }
        std::lock_guard lock(m_Mutex);
        m_Pending.erase(pending);
        return answer;
    }

    void CancelBlockingCalls() override
    {
        std::set<std::shared_ptr<PendingBox>> pending;
        {
            std::lock_guard lock(m_Mutex);
            m_Cancelled = true;
            pending = m_Pending;
        }
        for (auto& box : pending)
            box->Finish(kIdCancel);
        // Boxes already open end as if cancelled, so their nested loops return.
        for (auto& box : m_OpenBoxes)
            if (box)
                box->done(QMessageBox::Cancel);
        for (auto& dialog : m_OpenDialogs)
            if (dialog)
                dialog->reject();
    }

    bool AreBlockingCallsCancelled() const override { return IsCancelled(); }

    std::vector<CScreenInfo> GetScreens() override
    {
        return OnGuiAndWait<std::vector<CScreenInfo>>({}, [this] {
            std::vector<CScreenInfo> screens;
            for (QScreen* screen : QGuiApplication::screens()) {
                CScreenInfo info;
                const std::u16string name = screen->name().toStdU16String();
                info.name = CString(name);
                info.width = screen->size().width();
                info.height = screen->size().height();
                info.colorDepth = screen->depth();
                info.refreshRate = screen->refreshRate();
                screens.push_back(info);
            }
            return screens;
        });
    }

    CReportDialogAnswer ShowReportDialog(const CReportDialogRequest& request) override
    {
        CReportDialogAnswer cancelled{EReportChoice::DontSend, request.fields};
        return OnGuiAndWait<CReportDialogAnswer>(cancelled, [this, request] { return RunReportDialog(request); });
    }

    CString AskSaveFileName(const CString& caption, const CString& suggestedName) override
    {
        return OnGuiAndWait<CString>(CString(), [this, caption, suggestedName] {
            QFileDialog dialog(nullptr, ToQString(caption), QString(), QStringLiteral("XML files (*.xml)"));
            dialog.setAcceptMode(QFileDialog::AcceptSave);
            dialog.selectFile(ToQString(suggestedName));
            return ChosenFile(dialog);
        });
    }

    void WriteUserText(const CString& text) override
    {
        std::fputs(text.ToUtf8().c_str(), stdout);
        std::fflush(stdout);
    }

    ViewWindowId CreateViewWindow(FrameWindowId frame, IViewWindowEvents* events) override
    {
        auto pending = std::make_shared<PendingBox>();
        ViewWindowId id;
        {
            std::lock_guard lock(m_Mutex);
            if (m_Cancelled)
                return kNoWindow;
            id = m_NextId++;
            m_ViewEvents[id] = events;
            m_Pending.insert(pending);
        }
        PostToMainThread([this, pending, frame, id] {
            if (!IsCancelled())
                pending->Finish(MakeView(frame, id) ? kIdOk : kIdCancel);
        });
        int32_t made;
        {
            std::unique_lock wait(pending->mutex);
            pending->finished.wait(wait, [&] { return pending->done; });
            made = pending->answer;
        }
        std::lock_guard lock(m_Mutex);
        m_Pending.erase(pending);
        if (made != kIdOk) {
            m_ViewEvents.erase(id);
            return kNoWindow;
        }
        return id;
    }

    void DestroyViewWindow(ViewWindowId view) override
    {
        {
            std::lock_guard lock(m_Mutex);
            m_ViewEvents.erase(view);
            // The view's players are gone: its pixels are no render target any more.
            if (auto handle = m_ViewHandles.find(view); handle != m_ViewHandles.end())
                UnregisterViewPixelSurface(handle->second);
            m_ViewHandles.erase(view);
            m_ViewPointers.erase(view);
            m_ViewsWithGL.erase(view);
        }
        PostToMainThread([this, view] {
            auto found = m_Views.find(view);
            if (found == m_Views.end())
                return;
            delete found->second.stack.data();
            m_Views.erase(found);
        });
    }

    bool MakeViewGLWindow(ViewWindowId view) override
    {
        {
            std::lock_guard lock(m_Mutex);
            if (m_ViewsWithGL.count(view) != 0)
                return true;
        }
        const bool made = OnGuiAndWait(false, [this, view] {
            auto found = m_Views.find(view);
            if (found == m_Views.end() || !found->second.surface)
                return false;
            found->second.surface->create();
            return found->second.surface->handle() != nullptr;
        });
        if (made) {
            std::lock_guard lock(m_Mutex);
            m_ViewsWithGL.insert(view);
        }
        return made;
    }

    bool MakesViewGLWindowOnRequest() const override { return true; }

    uintptr_t GetViewSurfaceHandle(ViewWindowId view) override
    {
        std::lock_guard lock(m_Mutex);
        auto found = m_ViewHandles.find(view);
        return found != m_ViewHandles.end() ? found->second : 0;
    }

    void SetViewImage(ViewWindowId view, std::shared_ptr<const CViewImage> image) override
    {
        PostToMainThread([this, view, image = std::move(image)]() mutable {
            auto found = m_Views.find(view);
            if (found == m_Views.end() || !found->second.stack || !found->second.picture)
                return;
            found->second.showingImage = image != nullptr;
            found->second.picture->SetImage(std::move(image));
            ShowCurrentPage(view);
        });
    }

    // GUI thread: the error picture above everything, else the page the
    // presentation is drawn on; the keys follow the page shown.
    void ShowCurrentPage(ViewWindowId id)
    {
        auto found = m_Views.find(id);
        if (found == m_Views.end() || !found->second.stack)
            return;
        const auto& view = found->second;
        const int page = view.showingImage ? kPicturePage : view.showingPixels ? kPixelPage : kGLPage;
        if (view.stack->currentIndex() == page)
            return;
        view.stack->setCurrentIndex(page);
        if (view.stack->currentWidget() != nullptr)
            view.stack->currentWidget()->setFocus();
    }

    void SetViewCursor(ViewWindowId view, ECursorShape shape) override
    {
        PostToMainThread([this, view, shape] {
            auto found = m_Views.find(view);
            if (found == m_Views.end())
                return;
            const QCursor cursor(CursorOf(shape));
            if (found->second.surface)
                found->second.surface->setCursor(cursor);
            if (found->second.picture)
                found->second.picture->setCursor(cursor);
            if (found->second.pixels)
                found->second.pixels->setCursor(cursor);
        });
    }

    bool GetViewCursorPosition(ViewWindowId view, int32_t& x, int32_t& y) override
    {
        std::lock_guard lock(m_Mutex);
        auto found = m_ViewPointers.find(view);
        x = y = -1;
        if (found == m_ViewPointers.end())
            return false;
        x = found->second.x();
        y = found->second.y();
        return true;
    }

    void SetViewCursorPosition(ViewWindowId view, int32_t x, int32_t y) override
    {
        {
            std::lock_guard lock(m_Mutex);
            if (m_ViewEvents.count(view) != 0)
                m_ViewPointers[view] = QPoint(x, y);
        }
        PostToMainThread([this, view, x, y] {
            auto found = m_Views.find(view);
            // Every page of the view fills the stack.
            if (found != m_Views.end() && found->second.stack)
                QCursor::setPos(found->second.stack->mapToGlobal(QPoint(x, y)));
        });
    }

    static Qt::CursorShape CursorOf(ECursorShape shape)
    {
        switch (shape) {
            case ECursorShape::kHidden:
                return Qt::BlankCursor;
            case ECursorShape::kCross:
                return Qt::CrossCursor;
            case ECursorShape::kPointingHand:
                return Qt::PointingHandCursor;
            case ECursorShape::kClosedHand:
                return Qt::ClosedHandCursor;
            case ECursorShape::kWhatsThis:
                return Qt::WhatsThisCursor;
            case ECursorShape::kIBeam:
                return Qt::IBeamCursor;
            case ECursorShape::kForbidden:
                return Qt::ForbiddenCursor;
            case ECursorShape::kSizeAll:
                return Qt::SizeAllCursor;
            case ECursorShape::kSizeNeSw:
                return Qt::SizeBDiagCursor;
            case ECursorShape::kSizeNS:
                return Qt::SizeVerCursor;
            case ECursorShape::kSizeNwSe:
                return Qt::SizeFDiagCursor;
            case ECursorShape::kSizeWE:
                return Qt::SizeHorCursor;
            case ECursorShape::kWait:
                return Qt::WaitCursor;
            case ECursorShape::kArrow:
            default:
                return Qt::ArrowCursor;
        }
    }

    // GUI thread: a view's events, under the lock so that none arrives after
    // DestroyViewWindow returned.
    void OnViewInput(ViewWindowId view, const CViewInputEvent& event) override
    {
        std::lock_guard lock(m_Mutex);
        auto found = m_ViewEvents.find(view);
        if (found == m_ViewEvents.end())
            return;
        if (event.kind != CViewInputEvent::EKind::kKeyDown && event.kind != CViewInputEvent::EKind::kKeyUp &&
            event.kind != CViewInputEvent::EKind::kCharacter)
            m_ViewPointers[view] = QPoint(event.x, event.y);
        found->second->OnViewInput(event);
    }

    void OnViewResized(ViewWindowId view, int32_t width, int32_t height) override
    {
        std::lock_guard lock(m_Mutex);
        auto found = m_ViewEvents.find(view);
        if (found != m_ViewEvents.end())
            found->second->OnViewResized(width, height);
    }

    // GUI thread: the program gained or lost the input. Only changes are
    // told: until the first, frames count as active.
    void OnApplicationState(bool active)
    {
        if (active == m_Active)
            return;
        m_Active = active;
        std::lock_guard lock(m_Mutex);
        for (auto& [window, events] : m_Events)
            events->OnActivationChanged(active);
    }

    // GUI thread: the keyboard came to a window. The view's surface is a
    // window of its own inside the frame's: when the window manager hands the
    // keyboard to the frame window (also after the view had it), it goes on
    // to the view unless another of the frame's widgets has the focus, so
    // keys reach the presentation without a click in it first.
    void OnFocusWindow(QWindow* window)
    {
        if (window == nullptr)
            return;
        for (auto& [id, view] : m_Views) {
            QWidget* frame = WidgetOf(view.frame);
            const int page = view.stack ? view.stack->currentIndex() : -1;
            if (!frame || frame->windowHandle() != window || (page != kGLPage && page != kPixelPage) || !view.surface)
                continue;
            QWidget* shown = view.stack->currentWidget();
            QWidget* focus = QApplication::focusWidget();
            if (focus == nullptr || focus == shown) {
                shown->setFocus(Qt::ActiveWindowFocusReason);
                if (page == kGLPage)
                    view.surface->requestActivate();
            }
        }
    }

    // GUI thread: a close request for a native window, which Qt drops while
    // a modal box is open. The frame is told as by its close box, once the
    // event that brought the request is done; its close ends the box.
    bool TakeBlockedClose(uintptr_t native)
    {
        if (QGuiApplication::modalWindow() == nullptr)
            return false;
        for (const auto& [id, widget] : m_Widgets) {
            if (widget && widget->internalWinId() == native) {
                PostToMainThread([this, id = id] { OnCloseRequested(id); });
                return true;
            }
        }
        return false;
    }

    // GUI thread: the close box of a frame's window.
    void OnCloseRequested(FrameWindowId window)
    {
        // Under the lock, so that a frame destroying its window meanwhile is
        // never told after DestroyFrameWindow returned.
        std::lock_guard lock(m_Mutex);
        auto found = m_Events.find(window);
        if (found != m_Events.end())
            found->second->OnCloseRequested();
    }

private:
    static constexpr int kDefaultWidth = 640;
    static constexpr int kDefaultHeight = 480;

    bool IsCancelled() const
    {
        std::lock_guard lock(m_Mutex);
        return m_Cancelled;
    }

    // GUI thread: runs show with its box known to the pending record.
    template <class Show>
    std::invoke_result_t<Show&> ShowingFor(const std::shared_ptr<PendingBox>& pending, Show show)
    {
        PendingBox* const outer = std::exchange(m_Showing, pending.get());
        struct Restore {
            PendingBox*& showing;
            PendingBox* outer;
            ~Restore() { showing = outer; }
        } restore{m_Showing, outer};
        return show();
    }

    // The box of a thread whose frame closes ends at once as cancelled, and
    // one not yet on the screen never shows.
    CCancellationWatch EndOnCancel(const std::shared_ptr<PendingBox>& pending)
    {
        return CCancellationWatch(CCancellation::Current(), [this, pending] {
            pending->Finish(kIdCancel);
            // The window's thread may be the one cancelling, with the lock of
            // PostToMainThread held: it closes the box itself.
            const auto close = [pending] {
                if (pending->open)
                    pending->open->done(QDialog::Rejected);
            };
            if (std::this_thread::get_id() == m_MainThread)
                close();
            else
                PostToMainThread(close);
        });
    }

    // A dialog's modal loop, with the dialog listed so that shutdown can close it.
    int RunTracked(QDialog& dialog)
    {
        m_OpenDialogs.push_back(&dialog);
        if (m_Showing)
            m_Showing->open = &dialog;
        const int result = dialog.exec();
        std::erase(m_OpenDialogs, QPointer<QDialog>(&dialog));
        return result;
    }

    // Ends the layout with an OK button, the only way out, and runs the dialog.
    void RunWithOkButton(QDialog& dialog, QBoxLayout& layout, QWidget* focus = nullptr)
    {
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &dialog);
        QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
        layout.addWidget(buttons);
        if (focus)
            focus->setFocus();
        RunTracked(dialog);
    }

    // The file chosen in a file dialog, or empty when none was or shutdown came.
    CString ChosenFile(QFileDialog& dialog)
    {
        const bool accepted = RunTracked(dialog) == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
        if (!accepted || IsCancelled())
            return CString();
        return CString(dialog.selectedFiles().first().toStdU16String());
    }

    // Once, on the standard error: why no window opens.
    void SayNoDesktop()
    {
        std::call_once(m_NoDesktopSaid, [this] {
            const char* program = m_Argc > 0 && m_Argv[0] ? std::strrchr(m_Argv[0], '/') : nullptr;
            std::fprintf(stderr, "%s: no window can be shown: %s\n",
                         program ? program + 1 : (m_Argc > 0 && m_Argv[0] ? m_Argv[0] : "zmplayer"),
                         m_NoDesktopReason.c_str());
        });
    }

    // From here on tasks go through the desktop's loop, which also runs
    // inside a modal box's loop. False without a desktop: Qt is never started
    // then, as it would end the process.
    bool EnsureApplication()
    {
        if (m_Application)
            return true;
        if (!CanShowWindows()) {
            SayNoDesktop();
            return false;
        }
        m_Application = std::make_unique<QApplication>(m_Argc, m_Argv);
        // Frames end through their threads; the last one ends the loop.
        QApplication::setQuitOnLastWindowClosed(false);
        QObject::connect(m_Application.get(), &QGuiApplication::applicationStateChanged,
                         [this](Qt::ApplicationState state) { OnApplicationState(state == Qt::ApplicationActive); });
        QObject::connect(m_Application.get(), &QGuiApplication::focusWindowChanged,
                         [this](QWindow* window) { OnFocusWindow(window); });
        m_KeyFilter = std::make_unique<CFrameKeyFilter>(*this);
        m_Application->installEventFilter(m_KeyFilter.get());
        m_CloseFilter =
            MakeBlockedCloseFilter(*m_Application, [this](uintptr_t window) { return TakeBlockedClose(window); });
        if (m_CloseFilter)
            m_Application->installNativeEventFilter(m_CloseFilter.get());
        std::lock_guard lock(m_Mutex);
        m_TaskRunner = std::make_unique<CTaskRunner>(m_Mutex, [this] { RunTasks(); });
        m_ApplicationReady = true;
        m_TaskRunner->Post();
        return true;
    }

    // One task at a time: a task that opens a modal box runs a nested loop,
    // which must still reach the tasks queued behind it (another frame's
    // window, a check of the box itself), through their own queued calls.
    void RunTasks()
    {
        for (;;) {
            std::function<void()> task;
            {
                std::lock_guard lock(m_Mutex);
                if (m_Tasks.empty())
                    return;
                task = std::move(m_Tasks.front());
                m_Tasks.pop_front();
            }
            task();
        }
    }

    // Runs show on the GUI thread and waits for its result, as MessageBox
    // waits for its box; cancelled once CancelBlockingCalls has run.
    template <class Result, class Show>
    Result OnGuiAndWait(Result cancelled, Show show)
    {
        if (std::this_thread::get_id() == m_MainThread) {
            if (IsCancelled() || !EnsureApplication())
                return cancelled;
            return show();
        }
        auto pending = std::make_shared<PendingBox>();
        auto result = std::make_shared<Result>(cancelled);
        {
            std::lock_guard lock(m_Mutex);
            if (m_Cancelled)
                return cancelled;
            m_Pending.insert(pending);
        }
        // The task keeps its own copies: a cancelled caller may be gone when it runs.
        PostToMainThread([this, pending, result, show] {
            if (IsCancelled() || pending->IsDone())
                return;
            if (!EnsureApplication()) {
                pending->Finish(kIdCancel);
                return;
            }
            // The result goes first: a caller reads it only once told kIdOk,
            // and one its frame's close released keeps the cancelled answer.
            *result = ShowingFor(pending, show);
            pending->Finish(kIdOk);
        });
        const CCancellationWatch closing = EndOnCancel(pending);
        bool finished;
        {
            std::unique_lock wait(pending->mutex);
            pending->finished.wait(wait, [&] { return pending->done; });
            finished = pending->answer == kIdOk;
        }
        std::lock_guard lock(m_Mutex);
        m_Pending.erase(pending);
        return finished ? *result : cancelled;
    }

    CReportDialogAnswer RunReportDialog(const CReportDialogRequest& request)
    {
        QDialog dialog;
        dialog.setWindowTitle(ToQString(request.title));
        dialog.resize(720, 640);
        auto* layout = new QVBoxLayout(&dialog);
        auto* explanation = new QLabel(ToQString(request.explanation));
        explanation->setTextFormat(Qt::PlainText);
        explanation->setWordWrap(true);
        layout->addWidget(explanation);
        layout->addWidget(new QLabel(QStringLiteral("Please describe what you were doing at the time of the error.")));
        auto* description = new QPlainTextEdit(ToQString(request.fields.description));
        description->setMaximumBlockCount(0);
        layout->addWidget(description, 1);
        layout->addWidget(new QLabel(QStringLiteral(
            "Email Address (optional)- Used by customer support to respond to you on the status of this error.")));
        auto* email = new QLineEdit(ToQString(request.fields.email));
        email->setMaxLength(255);
        layout->addWidget(email);
        auto* systemInfo =
            new QCheckBox(QStringLiteral("Include System Information (OS, Processor and VideoCard data)"));
        systemInfo->setChecked(request.fields.includeSystemInfo);
        layout->addWidget(systemInfo);
        layout->addWidget(new QLabel(QStringLiteral("The report as it will be sent:")));
        auto* document = new QPlainTextEdit;
        document->setReadOnly(true);
        document->setLineWrapMode(QPlainTextEdit::NoWrap);
        document->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        document->setTabStopDistance(4 * QFontMetricsF(document->font()).horizontalAdvance(QLatin1Char(' ')));
        layout->addWidget(document, 3);
        auto* buttons = new QDialogButtonBox;
        QPushButton* submit = buttons->addButton(QStringLiteral("Submit"), QDialogButtonBox::AcceptRole);
        QPushButton* save = buttons->addButton(QStringLiteral("Save..."), QDialogButtonBox::ActionRole);
        QPushButton* dontSend = buttons->addButton(QStringLiteral("Don't Send"), QDialogButtonBox::RejectRole);
        submit->setDefault(true);
        layout->addWidget(buttons);

        auto fields = [&] {
            CReportDialogFields now;
            now.description = CString(description->toPlainText().left(31999).toStdU16String());
            now.email = CString(email->text().toStdU16String());
            now.includeSystemInfo = systemInfo->isChecked();
            return now;
        };
        auto refresh = [&] {
            if (request.makeDocument)
                document->setPlainText(ToQString(request.makeDocument(fields())));
        };
        refresh();
        QObject::connect(description, &QPlainTextEdit::textChanged, &dialog, refresh);
        QObject::connect(email, &QLineEdit::textChanged, &dialog, refresh);
        QObject::connect(systemInfo, &QCheckBox::toggled, &dialog, refresh);
        EReportChoice choice = EReportChoice::DontSend;
        QObject::connect(submit, &QPushButton::clicked, &dialog, [&] {
            choice = EReportChoice::Submit;
            dialog.accept();
        });
        QObject::connect(save, &QPushButton::clicked, &dialog, [&] {
            choice = EReportChoice::Save;
            dialog.accept();
        });
        QObject::connect(dontSend, &QPushButton::clicked, &dialog, &QDialog::reject);

        const int result = RunTracked(dialog);
        CReportDialogAnswer answer{EReportChoice::DontSend, fields()};
        if (result == QDialog::Accepted && !IsCancelled())
            answer.choice = choice;
        return answer;
    }

    // GUI thread: the view fills the frame's client area. Its presentation
    // shows on the GL page or on the pixel page, whichever a render context
    // drew on last; the picture page stands in for both while an error is shown.
    // The view starts on the pixel page and its GL window is made only when
    // asked for (MakeViewGLWindow): making it loads the GL driver, which
    // takes longer than a first frame drawn in software.
    bool MakeView(FrameWindowId frame, ViewWindowId id)
    {
        auto found = m_Widgets.find(frame);
        if (found == m_Widgets.end() || !found->second)
            return false;
        auto* window = static_cast<QMainWindow*>(found->second.data());
        auto* surface = new CViewSurface(*this, id);
        PrepareGLWindow(*surface, 0);
        auto* stack = new QStackedWidget(window);
        QWidget* container = QWidget::createWindowContainer(surface, stack);
        container->setFocusPolicy(Qt::StrongFocus);
        auto* picture = new CViewPicture(*this, id, stack);
        std::shared_ptr<CViewPixelSurface> pixelSurface = MakePixelSurface(id);
        auto* pixels = new CViewPixelPage(*this, id, pixelSurface, stack);
        stack->insertWidget(kGLPage, container);
        stack->insertWidget(kPicturePage, picture);
        stack->insertWidget(kPixelPage, pixels);
        stack->setCurrentIndex(kPixelPage);
        window->setCentralWidget(stack);
        // Shown and laid out now rather than a moment later: the view is
        // made at the size of its area, below the menu bar and above the
        // status bar, and that is the size it reports. A player starting at
        // once draws its first frame at the size it keeps (a frame drawn
        // before the view's resize is lost).
        stack->show();
        if (QLayout* layout = window->layout())
            layout->activate();
        pixels->setFocus();
        m_Views[id] = ViewWidgets{stack, picture, surface, frame, pixels};
        m_Views[id].showingPixels = true;
        const auto handle = reinterpret_cast<uintptr_t>(surface);
        RegisterViewPixelSurface(handle, std::move(pixelSurface));
        {
            std::lock_guard lock(m_Mutex);
            m_ViewHandles[id] = handle;
        }
        const QSize size = stack->size();
        OnViewResized(id, size.width(), size.height());
        return true;
    }

    // GUI thread: the view's pixel surface, which asks the GUI thread (from
    // the drawing thread) to paint it again, at most one request at a time,
    // and to show its page or the GL page.
    std::shared_ptr<CViewPixelSurface> MakePixelSurface(ViewWindowId id)
    {
        auto pending = std::make_shared<std::atomic<bool>>(false);
        auto repaint = [this, id, pending] {
            if (pending->exchange(true))
                return;
            PostToMainThread([this, id, pending] {
                pending->store(false);
                auto found = m_Views.find(id);
                if (found != m_Views.end() && found->second.pixels)
                    found->second.pixels->update();
            });
        };
        auto show = [this, id](bool showPixels) {
            PostToMainThread([this, id, showPixels] {
                auto found = m_Views.find(id);
                if (found == m_Views.end())
                    return;
                found->second.showingPixels = showPixels;
                ShowCurrentPage(id);
            });
        };
        return std::make_shared<CViewPixelSurface>(std::move(repaint), std::move(show), true);
    }

    template <class Call>
    void OnWidget(FrameWindowId window, Call call)
    {
        PostToMainThread([this, window, call] {
            auto found = m_Widgets.find(window);
            if (found != m_Widgets.end() && found->second)
                call(*found->second);
        });
    }

    int32_t ShowBox(FrameWindowId owner, const CString& text, const CString& caption, uint32_t style)
    {
        if (IsCancelled())
            return kIdCancel;
        if (!EnsureApplication()) {
            // Nobody to ask: the text goes where a terminal shows it.
            std::fprintf(stderr, "%s: %s\n", caption.ToUtf8().c_str(), text.ToUtf8().c_str());
            return kIdCancel;
        }
        QWidget* parent = nullptr;
        if (auto found = m_Widgets.find(owner); found != m_Widgets.end())
            parent = found->second.data();
        QMessageBox box(parent);
        box.setWindowTitle(ToQString(caption));
        // Scripts' texts pass through here: markup shows as it was written.
        box.setTextFormat(Qt::PlainText);
        box.setText(ToQString(text));
        switch (style & 0xF0) {
            case MB_ICONHAND:
                box.setIcon(QMessageBox::Critical);
                break;
            case MB_ICONQUESTION:
                box.setIcon(QMessageBox::Question);
                break;
            case MB_ICONEXCLAMATION:
                box.setIcon(QMessageBox::Warning);
                break;
            case MB_ICONINFORMATION:
                box.setIcon(QMessageBox::Information);
                break;
            default:
                break;
        }
        switch (style & 0x0F) {
            case MB_OKCANCEL:
                box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
                break;
            case MB_YESNO:
                box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
                break;
            case MB_RETRYCANCEL:
                box.setStandardButtons(QMessageBox::Retry | QMessageBox::Cancel);
                break;
            default:
                box.setStandardButtons(QMessageBox::Ok);
        }
        m_OpenBoxes.push_back(&box);
        if (m_Showing)
            m_Showing->open = &box;
        const int pressed = box.exec();
        std::erase(m_OpenBoxes, QPointer<QMessageBox>(&box));
        if (IsCancelled())
            return kIdCancel;
        switch (pressed) {
            case QMessageBox::Ok:
                return kIdOk;
            case QMessageBox::Retry:
                return kIdRetry;
            case QMessageBox::Yes:
                return kIdYes;
            case QMessageBox::No:
                return kIdNo;
            default:
                return kIdCancel;
        }
    }

    int& m_Argc;
    char** m_Argv;
    const std::thread::id m_MainThread;
    std::once_flag m_DesktopProbed;
    bool m_HasDesktop = false;
    std::string m_NoDesktopReason;
    std::once_flag m_NoDesktopSaid;
    std::unique_ptr<QApplication> m_Application;
    // The accelerators of every frame, wherever in the frame the keyboard is.
    std::unique_ptr<CFrameKeyFilter> m_KeyFilter;
    // The window manager's close of a frame a box blocks.
    std::unique_ptr<QAbstractNativeEventFilter> m_CloseFilter;

    mutable std::mutex m_Mutex;
    // Made with the application, under the lock; posted to under it.
    std::unique_ptr<CTaskRunner> m_TaskRunner;
    std::condition_variable m_Changed;
    std::deque<std::function<void()>> m_Tasks;
    bool m_ApplicationReady = false;
    bool m_Quit = false;
    int32_t m_ExitCode = 0;
    bool m_Cancelled = false;
    FrameWindowId m_NextId = 1;
    std::map<FrameWindowId, IFrameWindowEvents*> m_Events;
    std::map<ViewWindowId, IViewWindowEvents*> m_ViewEvents;
    std::map<ViewWindowId, uintptr_t> m_ViewHandles;
    // The pointer as each view last saw it.
    std::map<ViewWindowId, QPoint> m_ViewPointers;
    // The views whose GL window is made.
    std::set<ViewWindowId> m_ViewsWithGL;
    std::map<FrameWindowId, CWindowState> m_States;
    std::map<std::pair<FrameWindowId, uintptr_t>, CDockState> m_DockStates;
    std::set<std::shared_ptr<PendingBox>> m_Pending;

    // The GUI thread alone.
    bool m_Active = true;
    std::map<FrameWindowId, QPointer<QWidget>> m_Widgets;
    std::vector<QPointer<QMessageBox>> m_OpenBoxes;
    std::vector<QPointer<QDialog>> m_OpenDialogs;
    PendingBox* m_Showing = nullptr;  // whose box the running show makes
    // The view stack's pages.
    static constexpr int kGLPage = 0;
    static constexpr int kPicturePage = 1;
    static constexpr int kPixelPage = 2;
    struct ViewWidgets {
        QPointer<QStackedWidget> stack;
        QPointer<CViewPicture> picture;
        QPointer<CViewSurface> surface;
        FrameWindowId frame = kNoWindow;
        QPointer<CViewPixelPage> pixels;
        bool showingImage = false;
        bool showingPixels = false;
    };
    // Each frame's menu actions by command, and its popup menu.
    struct FrameMenus {
        std::multimap<uint32_t, QPointer<QAction>> actions;
        QPointer<QMenu> popup;
    };
    std::map<FrameWindowId, FrameMenus> m_Menus;
    std::map<std::pair<FrameWindowId, uintptr_t>, QPointer<CPluginDock>> m_Docks;
    std::map<ViewWindowId, ViewWidgets> m_Views;
};

CViewSurface::CViewSurface(CQtWindowBackend& backend, ViewWindowId id)
    : CViewInputPage<QWindow>(backend, id), m_Backend(backend), m_Id(id)
{
}

CViewPicture::CViewPicture(CQtWindowBackend& backend, ViewWindowId id, QWidget* parent)
    : QWidget(parent), m_Backend(backend), m_Id(id), m_Input(backend, id)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    // While it shows, the keys are the view's: accelerators work on the error screen too.
    setFocusPolicy(Qt::StrongFocus);
}

bool CViewSurface::event(QEvent* event)
{
    switch (event->type()) {
        case QEvent::PlatformSurface:
            SetGLWindowOpen(*this, static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType() ==
                                       QPlatformSurfaceEvent::SurfaceCreated);
            break;
        // The view is a native window of its own, so files dropped on the
        // picture arrive here rather than at the frame; they go to the frame.
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* drag = static_cast<QDragMoveEvent*>(event);
            if (drag->mimeData()->hasUrls())
                drag->acceptProposedAction();
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            drop->acceptProposedAction();
            m_Backend.ViewFilesDropped(m_Id, DroppedPaths(*drop->mimeData()));
            return true;
        }
        default:
            break;
    }
    return CViewInputPage<QWindow>::event(event);
}

void CViewPicture::mousePressEvent(QMouseEvent* event)
{
    CViewInputEvent input;
    input.kind = CViewInputEvent::EKind::kButtonDown;
    const QPoint at = event->position().toPoint();
    input.x = at.x();
    input.y = at.y();
    if (event->button() != Qt::LeftButton)
        return;
    input.button = CViewInputEvent::EButton::kLeft;
    m_Backend.OnViewInput(m_Id, input);
}

void CViewPicture::mouseReleaseEvent(QMouseEvent* event)
{
    // The popup menu works over the picture as over the surface.
    if (event->button() == Qt::RightButton)
        m_Backend.ViewContextClick(m_Id, event->globalPosition().toPoint());
}

void CFrameWidget::dropEvent(QDropEvent* event)
{
    event->acceptProposedAction();
    m_Backend.OnFilesDropped(m_Id, DroppedPaths(*event->mimeData()));
}

void CFrameWidget::RecordState()
{
    CWindowState state;
    const Qt::WindowStates now = windowState();
    state.showCommand = (now & Qt::WindowMinimized)   ? SW_SHOWMINIMIZED
                        : (now & Qt::WindowMaximized) ? SW_SHOWMAXIMIZED
                                                      : SW_SHOWNORMAL;
    // The normal rectangle changes only while the window is in its normal state.
    CWindowState before;
    if (m_Backend.GetWindowState(m_Id, before))
        state.normal = before.normal;
    if ((now & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)) == 0) {
        state.normal = ToWindowRect(geometry());
    }
    m_Backend.OnWindowState(m_Id, state);
}

void CFrameWidget::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    RecordState();
    m_Backend.OnFrameResized(m_Id, width(), height());
}

CPluginDock::CPluginDock(CQtWindowBackend& backend, FrameWindowId frame, uintptr_t window, const QString& title,
                         QMainWindow& parent)
    : QDockWidget(title, &parent), m_Backend(backend), m_Frame(frame), m_Window(window), m_Main(parent)
{
    connect(this, &QDockWidget::dockLocationChanged, this, [this] { Record(); });
}

void CPluginDock::Record()
{
    const Qt::DockWidgetArea area = m_Main.dockWidgetArea(this);
    CDockState state;
    state.side = kDockRightSide;
    for (const auto& [side, known] : kDockAreas)
        if (known == area)
            state.side = side;
    const bool across = state.side == kDockLeftSide || state.side == kDockRightSide;
    state.size = across ? width() : height();
    // Hidden by the user or the frame, not merely out of sight.
    state.shown = !isHidden();
    m_Backend.OnDockState(m_Frame, m_Window, state);
}

void CFrameWidget::closeEvent(QCloseEvent* event)
{
    // The frame closes itself (and this widget) when it handles the request.
    event->ignore();
    m_Backend.OnCloseRequested(m_Id);
}

}  // namespace

std::unique_ptr<IWindowBackend> CreateQtWindowBackend(int& argc, char** argv)
{
    return std::make_unique<CQtWindowBackend>(argc, argv);
}
