// A player view's input as Qt delivers it to whichever page of the view shows
// the presentation (the GL window or the pixel picture): keys (the frame's
// accelerators were taken out before, CFrameKeyFilter), typed characters,
// buttons, moves, the wheel and resizes become the view's input events, all
// on the GUI thread.
#pragma once

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPoint>
#include <QWheelEvent>

#include <cstdint>
#include <utility>

#include "shell/app/WindowBackend.h"

// Where a view page's input goes: the window backend.
class IQtViewInputSink {
public:
    virtual ~IQtViewInputSink() = default;
    virtual void OnViewInput(ViewWindowId view, const CViewInputEvent& event) = 0;
    // A right button's release at the global point asks for the popup menu.
    virtual void ViewContextClick(ViewWindowId view, QPoint global) = 0;
    virtual void OnViewResized(ViewWindowId view, int32_t width, int32_t height) = 0;
};

class CQtViewInput {
public:
    CQtViewInput(IQtViewInputSink& sink, ViewWindowId view) : m_Sink(sink), m_View(view) {}

    void KeyPress(const QKeyEvent& event);
    void KeyRelease(const QKeyEvent& event);
    void Mouse(const QMouseEvent& event, CViewInputEvent::EKind kind);
    // The release, then for the right button the popup menu.
    void MouseRelease(const QMouseEvent& event);
    void Wheel(const QWheelEvent& event);
    void Resized(int32_t width, int32_t height) { m_Sink.OnViewResized(m_View, width, height); }

private:
    void Key(const QKeyEvent& event, CViewInputEvent::EKind kind);
    void Send(const CViewInputEvent& event) { m_Sink.OnViewInput(m_View, event); }

    IQtViewInputSink& m_Sink;
    ViewWindowId m_View;
};

// A page of a view (Base: a QWindow or a QWidget) whose keys, buttons, moves
// and wheel are the view's input.
template <class Base>
class CViewInputPage : public Base {
public:
    template <class... Args>
    CViewInputPage(IQtViewInputSink& sink, ViewWindowId view, Args&&... args)
        : Base(std::forward<Args>(args)...), m_Input(sink, view)
    {
    }

protected:
    void keyPressEvent(QKeyEvent* event) override { m_Input.KeyPress(*event); }
    void keyReleaseEvent(QKeyEvent* event) override { m_Input.KeyRelease(*event); }
    void mousePressEvent(QMouseEvent* event) override { m_Input.Mouse(*event, CViewInputEvent::EKind::kButtonDown); }
    void mouseReleaseEvent(QMouseEvent* event) override { m_Input.MouseRelease(*event); }
    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        m_Input.Mouse(*event, CViewInputEvent::EKind::kDoubleClick);
    }
    void mouseMoveEvent(QMouseEvent* event) override { m_Input.Mouse(*event, CViewInputEvent::EKind::kMouseMove); }
    void wheelEvent(QWheelEvent* event) override { m_Input.Wheel(*event); }

    CQtViewInput m_Input;
};
