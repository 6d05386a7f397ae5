/*
 * Keeps a row of labels in step with a list of right edges and places them across the bar. A
 * change of edges, text or bar size runs Place, which measures each label and lets
 * LayOutStatusParts decide the widths. The labels then shorten their own text when painting.
 */
#include "platform/window/QtStatusParts.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>

#include <algorithm>
#include <cmath>

#include "platform/window/StatusPartsLayout.h"

int32_t CStatusPart::TextWidth() const
{
    return WidthOf(text());
}

int32_t CStatusPart::LeastWidth() const
{
    return WidthOf(text().left(1) + QChar(0x2026));
}

int32_t CStatusPart::WidthOf(const QString& shown) const
{
    // Measured in the font the part paints with, which the style sets.
    ensurePolished();
    const QMargins margins = contentsMargins();
    // Rounded up: a part one fraction of a pixel short shortens the text.
    const auto advance = static_cast<int32_t>(std::ceil(QFontMetricsF(font()).horizontalAdvance(shown)));
    // An advance of 40.3 with no label margin takes 41 + 8 = 49 pixels, the 8 being the gap.
    // TextArea takes off the same margins.
    return advance + 2 * margin() + margins.left() + margins.right();
}

QRect CStatusPart::TextArea() const
{
    return contentsRect().adjusted(margin(), margin(), -margin(), -margin());
}

QString CStatusPart::ShownText() const
{
    return fontMetrics().elidedText(text(), Qt::ElideRight, TextArea().width());
}

void CStatusPart::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Drawn here because QLabel would cut a long plain text without an ellipsis. No mnemonic flag
    // is passed, so an ampersand shows as written.
    style()->drawItemText(&painter, TextArea(), static_cast<int>(Qt::AlignLeft | Qt::AlignVCenter), palette(),
                          isEnabled(), ShownText(), foregroundRole());
}

CStatusParts::CStatusParts(const QString& text, QWidget* parent) : QWidget(parent)
{
    // The edges come first: they create part 0, without which SetText would ignore the text.
    SetEdges({-1});
    SetText(0, text);
}

void CStatusParts::SetEdges(const std::vector<int32_t>& rightEdges)
{
    // An empty list becomes one part to the end, so part 0 always exists.
    m_Edges = rightEdges.empty() ? std::vector<int32_t>{-1} : rightEdges;
    while (m_Parts.size() > m_Edges.size()) {
        delete m_Parts.back();
        m_Parts.pop_back();
    }
    while (m_Parts.size() < m_Edges.size()) {
        auto* part = new CStatusPart(QString(), this);
        part->setObjectName(QStringLiteral("part%1").arg(m_Parts.size()));
        // A child added to a parent already on screen stays hidden until shown.
        part->show();
        m_Parts.push_back(part);
    }
    Place();
}

void CStatusParts::SetText(int32_t part, const QString& text)
{
    if (part < 0 || static_cast<size_t>(part) >= m_Parts.size())
        return;
    m_Parts[static_cast<size_t>(part)]->setText(text);
    // Widths depend on the texts, so a new text can move the neighbouring parts too.
    Place();
}

QSize CStatusParts::sizeHint() const
{
    int32_t height = 0;
    for (const CStatusPart* part : m_Parts)
        height = std::max(height, part->sizeHint().height());
    return QSize(0, height);
}

void CStatusParts::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Place();
}

void CStatusParts::Place()
{
    std::vector<CStatusPartRoom> rooms;
    rooms.reserve(m_Parts.size());
    // An empty part passes a default room, as LeastWidth would still count an ellipsis and the gap
    // for it. Rooms and edges must match in number, which SetEdges ensures before it calls this.
    for (const CStatusPart* part : m_Parts)
        rooms.push_back(part->text().isEmpty() ? CStatusPartRoom{}
                                               : CStatusPartRoom{part->TextWidth(), part->LeastWidth()});
    const std::vector<int32_t> widths = LayOutStatusParts(width(), m_Edges, rooms);
    int32_t left = 0;
    for (size_t i = 0; i < m_Parts.size(); ++i) {
        m_Parts[i]->setGeometry(left, 0, widths[i], height());
        left += widths[i];
    }
}
