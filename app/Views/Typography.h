#pragma once
// Fonts in logical pixels: the Parts' point sizes are logical pixels here, so a size is applied with
// QFont::setPixelSize (rounded to a whole pixel) over the application's font family.
#include <QFont>

namespace orv {

QFont uiFont(qreal pixelSize, QFont::Weight weight = QFont::Normal);
// The fixed-pitch system font at a pixel size.
QFont monospacedFont(qreal pixelSize, QFont::Weight weight = QFont::Normal);

}  // namespace orv
