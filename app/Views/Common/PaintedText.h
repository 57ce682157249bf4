#pragma once
// Text drawing for painted views: a paragraph wrapped to a width (measured or drawn), and a line
// cut with an ellipsis to fit. Measuring passes no painter. Logical pixels.
#include <QColor>
#include <QFont>
#include <QString>

class QPainter;
class QWidget;

namespace orv {

class PaintedText {
public:
    PaintedText() = delete;

    // The height of `text` wrapped at `width`, drawn at (x, y) when `painter` is given.
    static double wrapped(QPainter* painter, const QFont& font, const QColor& color, const QString& text,
                          double x, double y, double width, Qt::Alignment alignment = Qt::AlignLeft);
    // One line, cut with "…" to `width`; aligned within it. Returns the line's height. A cut is
    // reported to TextFit's observer for `widget`, the widget it is painted on (none for pictures).
    static double line(QPainter* painter, const QFont& font, const QColor& color, const QString& text,
                       double x, double y, double width, Qt::Alignment alignment = Qt::AlignLeft,
                       const QWidget* widget = nullptr);
    static double lineHeight(const QFont& font);
    static double width(const QFont& font, const QString& text);
};

}  // namespace orv
