/*
 * Measures text and, when given a painter, draws it from the same metrics, so one layout routine
 * can serve both to find a height and to paint. Heights are rounded up to whole pixels, and the
 * painter's font and pen are restored after each drawing.
 */
#include "app/Views/Common/PaintedText.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

#include "app/Views/Common/TextFit.h"

namespace orv {

double PaintedText::wrapped(QPainter* painter, const QFont& font, const QColor& color, const QString& text,
                            double x, double y, double width, Qt::Alignment alignment) {
    // Empty text takes no height here, whereas line() still returns a full line height for it.
    if (text.isEmpty()) return 0;
    const QFontMetricsF metrics(font);
    const int flags = int(alignment) | Qt::TextWordWrap | Qt::AlignTop;
    // The height of 1e6 leaves the paragraph open downwards, so the width alone decides the wraps;
    // a width below 1 counts as 1, here and in the drawing.
    const QRectF bounds = metrics.boundingRect(QRectF(0, 0, std::max(1.0, width), 1e6), flags, text);
    const double height = std::ceil(bounds.height());
    if (painter) {
        painter->save();
        painter->setFont(font);
        painter->setPen(color);
        painter->drawText(QRectF(x, y, std::max(1.0, width), height + 1), flags, text);
        painter->restore();
    }
    return height;
}

double PaintedText::line(QPainter* painter, const QFont& font, const QColor& color, const QString& text,
                         double x, double y, double width, Qt::Alignment alignment, const QWidget* widget) {
    const QFontMetricsF metrics(font);
    const double height = std::ceil(metrics.height());
    if (painter && !text.isEmpty()) {
        painter->save();
        painter->setFont(font);
        painter->setPen(color);
        const QString shown = TextFit::elided(metrics, text, std::max(1.0, width), widget);
        painter->drawText(QRectF(x, y, std::max(1.0, width), height), int(alignment) | Qt::AlignVCenter,
                          shown);
        painter->restore();
    }
    return height;
}

double PaintedText::lineHeight(const QFont& font) {
    return std::ceil(QFontMetricsF(font).height());
}

double PaintedText::width(const QFont& font, const QString& text) {
    return QFontMetricsF(font).horizontalAdvance(text);
}

}  // namespace orv
