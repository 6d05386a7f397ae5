// The window manager's close of a frame window that a box blocks. Qt drops
// a close request for a window a modal box blocks, as it drops any input to
// it, so the frame would never learn of it and a presentation raising one box
// after another could keep its window from ever closing. This filter sees the
// request (WM_DELETE_WINDOW under X11) before Qt does and hands it on; the
// frame's close then ends the box.
#pragma once

#include <QAbstractNativeEventFilter>
#include <cstdint>
#include <functional>
#include <memory>

class QGuiApplication;

// take is asked, on the GUI thread, about each close request for a native
// window: true when it took the request (Qt then never sees it).
using BlockedCloseTaker = std::function<bool(uintptr_t window)>;

// Null where the desktop is not X11 (no request to see there).
std::unique_ptr<QAbstractNativeEventFilter> MakeBlockedCloseFilter(QGuiApplication& application,
                                                                   BlockedCloseTaker take);
