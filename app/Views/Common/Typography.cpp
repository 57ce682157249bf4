/*
 * Scales design sizes by the application font's point size, read anew on each call; uiSize() runs
 * the same ratio backwards.
 */
#include "app/Views/Common/Typography.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <algorithm>

namespace orv {

namespace {

// The application font's size in points (a font set in pixels counts at 96 dots per inch).
qreal basePoints() {
    // A font set in pixels reports a point size of -1; 16 pixels count as 12 points.
    const QFont base = QApplication::font();
    if (base.pointSizeF() > 0) return base.pointSizeF();
    if (base.pixelSize() > 0) return base.pixelSize() * 72.0 / 96.0;
    return QFontInfo(base).pointSizeF();
}

QFont sized(QFont font, qreal size, QFont::Weight weight) {
    // With a 10-point application font, size 12 gives 10 * 12 / 13, about 9.2 points.
    font.setPointSizeF(std::max<qreal>(1, basePoints() * size / bodySize));
    font.setWeight(weight);
    return font;
}

}  // namespace

QFont uiFont(qreal size, QFont::Weight weight) {
    return sized(QApplication::font(), size, weight);
}

QFont monospacedFont(qreal size, QFont::Weight weight) {
    return sized(QFontDatabase::systemFont(QFontDatabase::FixedFont), size, weight);
}

qreal uiSize(const QFont& font) {
    const qreal points = font.pointSizeF() > 0 ? font.pointSizeF() : QFontInfo(font).pointSizeF();
    return points * bodySize / basePoints();
}

}  // namespace orv
