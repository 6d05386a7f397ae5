#include "platform/window/QtViewPixelPage.h"

#include <QImage>
#include <QPainter>
#include <QResizeEvent>

CViewPixelPage::CViewPixelPage(IQtViewInputSink& sink, ViewWindowId view, std::shared_ptr<CViewPixelSurface> surface,
                               QWidget* parent)
    : CViewInputPage<QWidget>(sink, view, parent), m_Surface(std::move(surface))
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    // The player follows the pointer with no button held, as over the GL window.
    setMouseTracking(true);
    if (parent != nullptr)
        parent->installEventFilter(this);
}

void CViewPixelPage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    int32_t shownWidth = 0;
    int32_t shownHeight = 0;
    m_Surface->Read([&](const uint32_t* pixels, int32_t width, int32_t height) {
        if (pixels == nullptr)
            return;
        // 32-bit ARGB words are Qt's RGB32 pixels; the picture is painted
        // while the surface is held, so no frame is half written.
        const QImage picture(reinterpret_cast<const uchar*>(pixels), width, height, width * 4, QImage::Format_RGB32);
        painter.drawImage(0, 0, picture);
        shownWidth = width;
        shownHeight = height;
    });
    // What the picture does not cover yet (the view just grew).
    if (shownWidth < width())
        painter.fillRect(shownWidth, 0, width() - shownWidth, height(), Qt::black);
    if (shownHeight < height())
        painter.fillRect(0, shownHeight, shownWidth, height() - shownHeight, Qt::black);
}

bool CViewPixelPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parent() && event->type() == QEvent::Resize) {
        const QSize size = static_cast<QResizeEvent*>(event)->size();
        m_Surface->Resize(size.width(), size.height());
        m_Input.Resized(size.width(), size.height());
    }
    return QWidget::eventFilter(watched, event);
}
