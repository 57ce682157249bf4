/*
 * Both fonts are copies of a base font, the application's or the system's fixed-pitch one, resized
 * and reweighted.
 */
#include "app/Views/Typography.h"

#include <QApplication>
#include <QFontDatabase>
#include <algorithm>
#include <cmath>

namespace orv {

namespace {
QFont sized(QFont font, qreal pixelSize, QFont::Weight weight) {
    // 12.5 becomes 13; the floor is 1 because setPixelSize() refuses zero.
    font.setPixelSize(std::max(1, int(std::lround(pixelSize))));
    font.setWeight(weight);
    return font;
}
}  // namespace

QFont uiFont(qreal pixelSize, QFont::Weight weight) {
    return sized(QApplication::font(), pixelSize, weight);
}

QFont monospacedFont(qreal pixelSize, QFont::Weight weight) {
    return sized(QFontDatabase::systemFont(QFontDatabase::FixedFont), pixelSize, weight);
}

}  // namespace orv
