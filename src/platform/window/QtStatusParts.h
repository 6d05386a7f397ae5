// The parts of a frame's status bar, side by side, each ending at the right
// edge the frame gave it and the last at the bar's end, as far as their texts
// let them (StatusPartsLayout.h): each part shows its whole text or ends it
// visibly with an ellipsis. No text ever widens the window.
#pragma once

#include <QLabel>
#include <QWidget>

#include <cstdint>
#include <vector>

// One part: its text on one line, ended with an ellipsis when the part is
// narrower than the text. Named "partN" (N from 0).
class CStatusPart : public QLabel {
public:
    // A status text is shown as written, never as markup.
    CStatusPart(const QString& text, QWidget* parent) : QLabel(text, parent)
    {
        setTextFormat(Qt::PlainText);
        // Parts sized to their texts would read as one: a gap after each.
        setContentsMargins(0, 0, kGap, 0);
    }
    static constexpr int32_t kGap = 8;
    // The width its whole text takes, with the gap.
    int32_t TextWidth() const;
    // The width its text's first letter and an ellipsis take, with the gap.
    int32_t LeastWidth() const;
    // The text as the part's width lets it show.
    QString ShownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Inside the frame and the margin, where the text goes.
    QRect TextArea() const;
    int32_t WidthOf(const QString& text) const;
};

class CStatusParts : public QWidget {
public:
    // One part reaching the end, with the text.
    CStatusParts(const QString& text, QWidget* parent);

    // The right edges in pixels, -1 for the end; the parts that stay keep
    // their texts.
    void SetEdges(const std::vector<int32_t>& rightEdges);
    void SetText(int32_t part, const QString& text);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return QSize(0, sizeHint().height()); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Place();

    std::vector<int32_t> m_Edges;
    std::vector<CStatusPart*> m_Parts;
};
