#pragma once
// The small symbols of the Insights tab and report views (category icons, card buttons, the empty
// state, the highlight cards' metric icons), drawn with QPainter in one colour so they stay crisp
// at any scale: lines and shapes for pictures, the application font for signs ("$", "%", "?").
// The desktop's icon theme has no glyph for most of them. An unknown name draws a small dot.
#include <QColor>
#include <QRectF>
#include <QString>

class QPainter;

namespace orv {

class InsightGlyphs {
public:
    InsightGlyphs() = delete;

    // `cutout` colours the marks cut into a filled shape (the "!" of the warning triangle); without
    // it they take black or white, whichever stands out from `color`.
    static void paint(QPainter& painter, const QString& symbol, const QRectF& rect, const QColor& color,
                      const QColor& cutout = QColor());
    static bool knows(const QString& symbol);
};

}  // namespace orv
