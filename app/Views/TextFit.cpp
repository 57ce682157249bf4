/*
 * Measures text in whole pixels and cuts it to a given width with an ellipsis, telling one
 * process-wide observer about each cut made on behalf of a widget. Drawing a line goes through the
 * same cut, with the painter's current font.
 */
#include "app/Views/TextFit.h"

#include <QPainter>
#include <QWidget>
#include <cmath>

namespace orv {

namespace {

TextFit::Observer& observer() {
    static TextFit::Observer watching;
    return watching;
}

}  // namespace

void TextFit::setObserver(Observer watch) {
    observer() = std::move(watch);
}

// An advance of 40.3 gives 41, while 40.005 stays at 40; elided() grants the same 0.01, so text
// given exactly this width is returned whole.
int TextFit::width(const QFontMetricsF& metrics, const QString& text) {
    // horizontalAdvance() of QFontMetrics rounds each glyph; the sum of the real advances can be a
    // fraction wider, which elidedText() then cuts.
    return int(std::ceil(metrics.horizontalAdvance(text) - 0.01));
}

int TextFit::width(const QFont& font, const QString& text) {
    return width(QFontMetricsF(font), text);
}

QString TextFit::elided(const QFontMetricsF& metrics, const QString& text, qreal width, const QWidget* widget,
                        Qt::TextElideMode mode) {
    const qreal needed = metrics.horizontalAdvance(text);
    if (needed <= width + 0.01) return text;
    const QString shown = metrics.elidedText(text, mode, std::max<qreal>(0, width));
    // Without a widget the text is still cut, but nobody is told.
    if (shown != text && widget && observer()) observer()(Cut{widget, text, shown, width, needed});
    return shown;
}

QString TextFit::elided(const QFont& font, const QString& text, qreal width, const QWidget* widget,
                        Qt::TextElideMode mode) {
    return elided(QFontMetricsF(font), text, width, widget, mode);
}

void TextFit::drawLine(QPainter& painter, const QRectF& rect, int flags, const QString& text,
                       const QWidget* widget, Qt::TextElideMode mode) {
    const QFontMetricsF metrics(painter.font());
    painter.drawText(rect, flags | Qt::TextSingleLine, elided(metrics, text, rect.width(), widget, mode));
}

}  // namespace orv
