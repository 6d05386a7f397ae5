// The page of a player view that shows its pixel surface (the frames of the
// software and Direct3D 7 renderers), taking the same input as the view's GL
// window. Its surface follows the size of the stack of pages it sits in, hidden
// or shown, so that the first frame has a size to be drawn at. GUI thread only.
#pragma once

#include <QWidget>

#include <memory>

#include "platform/window/QtViewInput.h"
#include "platform/window/ViewPixelSurface.h"

class CViewPixelPage : public CViewInputPage<QWidget> {
public:
    // parent: the stack of the view's pages.
    CViewPixelPage(IQtViewInputSink& sink, ViewWindowId view, std::shared_ptr<CViewPixelSurface> surface,
                   QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::shared_ptr<CViewPixelSurface> m_Surface;
};
