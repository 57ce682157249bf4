#pragma once
// The small drawn icon of one of the welcome page's three selling points: a rounded tile in a wash of
// the accent colour with a glyph on it (a bell with a badge, speed lines with a lightning bolt, a
// speech bubble with a rising bar chart). Drawn in a 48 × 48 design square scaled to the view, so it
// stays sharp at any size and scale; it repaints in the accent of the current appearance. An image
// for assistive technology, named after what it shows.
#include <QString>
#include <QWidget>

namespace orv {

class PitchIconView : public QWidget {
    Q_OBJECT

public:
    enum class Kind { monitoring, instantAccess, dataChat };

    explicit PitchIconView(Kind kind, QWidget* parent = nullptr);

    Kind kind() const { return m_kind; }
    // "Continuous analytics monitoring", "Locally cached analytics", "Conversation about analytics".
    static QString accessibilityLabel(Kind kind);

    static constexpr int side = 40;
    QSize sizeHint() const override { return QSize(side, side); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    Kind m_kind;
};

}  // namespace orv
