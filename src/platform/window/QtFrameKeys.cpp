#include "platform/window/QtFrameKeys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenuBar>

#include "platform/window/QtKeyMap.h"
#include "shell/frame/FrameCommands.h"

uint32_t AcceleratorOfKey(const QKeyEvent& event)
{
    const Qt::KeyboardModifiers held = event.modifiers();
    const int32_t key = QtKeyToVirtualKey(event.key(), (held & Qt::KeypadModifier) != 0);
    uint32_t modifiers = 0;
    if (held & Qt::ShiftModifier)
        modifiers |= kAccelShift;
    if (held & Qt::ControlModifier)
        modifiers |= kAccelControl;
    if (held & Qt::AltModifier)
        modifiers |= kAccelAlt;
    return FindAcceleratorCommand(key, modifiers);
}

bool CFrameKeyFilter::eventFilter(QObject* receiver, QEvent* event)
{
    // Keys go to widgets and windows (the view's GL window is one). The
    // event of anything else is not looked at: the backend's tasks come as
    // events that other threads made, which become the GUI thread's only
    // once their runner has taken the hand-off lock.
    if (receiver == nullptr || !(receiver->isWidgetType() || receiver->isWindowType()))
        return false;
    if (event->type() != QEvent::KeyPress)
        return false;
    // An open popup menu has the keys, as a menu's own loop does; the keys
    // it does not take it hands to its menu bar, which must not run them.
    if (QApplication::activePopupWidget() != nullptr)
        return false;
    const auto& key = static_cast<const QKeyEvent&>(*event);
    // A menu closed with Esc leaves the menu bar holding the keyboard; the
    // next Esc takes it off there (a menu bar shows only in normal view,
    // where Esc's command has nothing to do).
    if (key.key() == Qt::Key_Escape && qobject_cast<QMenuBar*>(receiver) != nullptr)
        return false;
    const FrameWindowId frame = m_Target.FrameOfKeyReceiver(*receiver);
    if (frame == kNoWindow)
        return false;
    if (key.key() == Qt::Key_Menu) {
        m_Target.AskFramePopupMenu(frame);
        return true;
    }
    const uint32_t command = AcceleratorOfKey(key);
    if (command == 0)
        return false;
    m_Target.ChooseFrameCommand(frame, command);
    return true;
}
