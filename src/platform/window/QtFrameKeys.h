// The frame's key translation for the whole frame: a key pressed anywhere
// inside a frame window (the view's pages, the menu bar, the status bar) is
// looked up in the accelerator table before the widget with the focus sees
// it, as a message loop translates accelerators before it dispatches. Keys
// that are no accelerator go on as they came. Popup menus and dialogs are
// windows of their own and keep their keys; while a popup menu is open no
// key is translated.
#pragma once

#include <QObject>

#include <cstdint>

#include "shell/app/WindowBackend.h"

class QKeyEvent;

// Where the translated keys go: the window backend, on the GUI thread.
class IFrameKeyTarget {
public:
    virtual ~IFrameKeyTarget() = default;
    // The frame window whose key the object receives: a widget inside the
    // frame, or the view's own GL window; kNoWindow for anything else.
    virtual FrameWindowId FrameOfKeyReceiver(QObject& receiver) = 0;
    // An accelerator pressed in the frame.
    virtual void ChooseFrameCommand(FrameWindowId frame, uint32_t command) = 0;
    // The keyboard's menu key pressed in the frame.
    virtual void AskFramePopupMenu(FrameWindowId frame) = 0;
};

// Installed on the application, so that it sees every key press first.
class CFrameKeyFilter : public QObject {
public:
    explicit CFrameKeyFilter(IFrameKeyTarget& target) : m_Target(target) {}

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override;

private:
    IFrameKeyTarget& m_Target;
};

// The accelerator command a key press stands for; 0 for none.
uint32_t AcceleratorOfKey(const QKeyEvent& event);
