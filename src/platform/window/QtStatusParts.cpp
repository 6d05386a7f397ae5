#include "platform/window/QtStatusParts.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>

#include <algorithm>
#include <cmath>

int32_t CStatusPart::TextWidth() const
{
    // Measured in the font the part paints with, which the style sets.
    ensurePolished();
    const QMargins margins = contentsMargins();
    // Rounded up: a part one fraction of a pixel short shortens the text.
    const auto advance = static_cast<int32_t>(std::ceil(QFontMetricsF(font()).horizontalAdvance(text())));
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
    style()->drawItemText(&painter, TextArea(), static_cast<int>(Qt::AlignLeft | Qt::AlignVCenter), palette(),
                          isEnabled(), ShownText(), foregroundRole());
}

CStatusParts::CStatusParts(const QString& text, QWidget* parent) : QWidget(parent)
{
    SetEdges({-1});
    SetText(0, text);
}

void CStatusParts::SetEdges(const std::vector<int32_t>& rightEdges)
{
    m_Edges = rightEdges.empty() ? std::vector<int32_t>{-1} : rightEdges;
    while (m_Parts.size() > m_Edges.size()) {
        delete m_Parts.back();
        m_Parts.pop_back();
    }
    while (m_Parts.size() < m_Edges.size()) {
        auto* part = new CStatusPart(QString(), this);
        part->setObjectName(QStringLiteral("part%1").arg(m_Parts.size()));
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
    // Only the last part's text moves the parts.
    if (static_cast<size_t>(part) + 1 == m_Parts.size())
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
    const int32_t total = width();
    const size_t count = m_Parts.size();
    // The edges as given, within the bar.
    std::vector<int32_t> rights(count);
    int32_t left = 0;
    for (size_t i = 0; i < count; ++i) {
        const bool last = i + 1 == count || m_Edges[i] < 0;
        rights[i] = last ? total : std::clamp(m_Edges[i], left, total);
        left = rights[i];
    }
    // The last part's text takes what it lacks from the first part.
    if (count > 1) {
        const int32_t lastLeft = rights[count - 2];
        const int32_t lacking = m_Parts.back()->TextWidth() - (total - lastLeft);
        const int32_t taken = std::clamp(lacking, 0, rights[0]);
        for (size_t i = 0; i + 1 < count; ++i)
            rights[i] = std::max(0, rights[i] - taken);
    }
    left = 0;
    for (size_t i = 0; i < count; ++i) {
        m_Parts[i]->setGeometry(left, 0, std::max(0, rights[i] - left), height());
        left = rights[i];
    }
}
