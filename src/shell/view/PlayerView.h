// The frame's player view: the child window the player draws in, with its
// container. The desktop's key and mouse events arrive on the GUI thread,
// wait in a queue and become the player's input records on the frame thread;
// resizes and load failures go the same way. The view follows one held mouse
// button: its release reaches the player even outside the view, and a
// capture cancel (the application deactivated) sends the release at once and
// ignores the real one later.
#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "shell/app/MessageLoop.h"
#include "shell/app/WindowBackend.h"
#include "shell/app/WindowMessage.h"
#include "shell/plugins/PluginInterface.h"
#include "shell/view/KeyDownTable.h"
#include "shell/view/PlayerContainer.h"

// Posted to the view: a failed load announced on another thread.
constexpr uint32_t WM_VIEW_LOAD_FAILED = WM_USER + 25;
// Posted to the view when the application is deactivated.
constexpr uint32_t WM_VIEW_CANCEL_CAPTURE = WM_USER + 2001;
// The view's own: queued events to take.
constexpr uint32_t WM_VIEW_EVENTS = WM_USER + 2002;
// The view's own: a presentation's first frame was drawn.
constexpr uint32_t WM_VIEW_FIRST_FRAME = WM_USER + 2003;

class CSoundSystem;

class CPlayerView : public IMessageTarget, public IViewWindowEvents {
public:
    CPlayerView(IWindowBackend& backend, CPlayerContainerServices services);
    ~CPlayerView() override;
    CPlayerView(const CPlayerView&) = delete;
    CPlayerView& operator=(const CPlayerView&) = delete;

    // Frame thread: makes the view window in the frame; the loop must outlive
    // it. The view's own messages are posted to the router, which hands them
    // to the view while it lives (a message may still wait in the loop when
    // the view is gone); without one they are posted to the view itself.
    bool Create(CMessageLoop& loop, FrameWindowId frame, IMessageTarget* router = nullptr);
    // Create in two halves, so that the player can start while the desktop
    // makes the view's GL window (which loads the GL driver): BeginCreate
    // starts making it on a thread of its own, StartPlayer starts the next
    // open's player without it, FinishCreate waits for the window and answers
    // whether it exists. The view must not be used in between.
    void BeginCreate(CMessageLoop& loop, FrameWindowId frame, IMessageTarget* router = nullptr);
    // Starts the sound library, which opens its device, for a player made
    // soon after (whose own sound system then finds it started); null when
    // it cannot start (that player's sound system reports why).
    static std::unique_ptr<CSoundSystem> StartSound();
    void StartPlayer(const CString& name = CString(), int32_t flags = 0) { m_Container.StartPlayer(name, flags); }
    bool FinishCreate();
    static bool IsViewMessage(uint32_t message);
    void Destroy();
    ViewWindowId GetWindow() const { return m_View; }
    CPlayerContainer& GetContainer() { return m_Container; }
    // Frame thread: the filter offered every input event while a player
    // exists (null: none); it must outlive the view or be cleared.
    void SetMessageFilter(IPluginMessageFilter* filter) { m_Filter = filter; }

    // Opens the file, or only the built-in presentation when the name is
    // empty; a failure shows the error screen.
    bool Open(const CString& name, int32_t flags = 1);
    // Opens a presentation held in a stream (a projector's own) the same way.
    bool OpenStream(CInputStream* stream, const CString& name);
    // Shows the container's error screen, or the presentation when there is none.
    void ShowErrorScreen();

    // Frame thread: sees every key and mouse event before the player; an

    // Frame thread: the input dispatcher; answers the player's result, -1 for
    // an event that reached no player. Key events also set the key table,
    // player or not.
    int32_t OnInput(const CViewInputEvent& event);
    // The application lost the input: a held button is released and every
    // key counts as up.
    void CancelCapture();
    // Any thread: the keys held down, as the view's key events left them.
    const CKeyDownTable& GetKeyTable() const { return m_Keys; }

    // Any thread (the player asks on its control thread): the cursor of the
    // process's table shown over this view, answering the index before; the
    // pointer in view pixels, (-1, -1) when unknown.
    int32_t SetCursorIndex(int32_t index);
    void GetCursorPosition(int32_t& x, int32_t& y);
    void SetCursorPosition(int32_t x, int32_t y);

    intptr_t HandleMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) override;
    // GUI thread: only queue.
    void OnViewInput(const CViewInputEvent& event) override;
    void OnViewResized(int32_t width, int32_t height) override;

protected:
    // Hands a record to the player; answers whether it took it.
    virtual bool SendRecord(const IInputMessage& record) { return m_Container.HandleInput(record); }

private:
    struct CQueued {
        bool resize = false;
        CViewInputEvent event;
        int32_t width = 0;
        int32_t height = 0;
    };
    void Queue(const CQueued& item);
    void TakeQueued();
    int32_t Send(const CViewInputEvent& event);

    IWindowBackend& m_Backend;
    CPlayerContainer m_Container;
    // Keeps the sound library started from the view's creation until the
    // first player holds its own sound system. Frame thread only.
    std::unique_ptr<CSoundSystem> m_StartingSound;
    // Makes the view's window between BeginCreate and FinishCreate.
    std::thread m_WindowMaker;
    std::atomic<ViewWindowId> m_View{kNoWindow};
    std::atomic<CMessageLoop*> m_Loop{nullptr};
    std::atomic<IMessageTarget*> m_Router{nullptr};

    CKeyDownTable m_Keys;

    std::mutex m_QueueLock;
    std::deque<CQueued> m_Queue;
    bool m_Posted = false;

    // Frame thread only.
    IPluginMessageFilter* m_Filter = nullptr;
    CViewInputEvent::EButton m_HeldButton = CViewInputEvent::EButton::kNone;
    bool m_CaptureLost = false;
    // The backend shows our picture rather than the player's surface.
    bool m_ShowingImage = false;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    // The last pointer position, for a release the view makes itself.
    int32_t m_LastX = 0;
    int32_t m_LastY = 0;
};
