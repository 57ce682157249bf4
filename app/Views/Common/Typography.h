#pragma once
// Fonts that follow the desktop: a size is given on the scale where the body text is 13 (the sizes the
// designs use) and becomes a point size relative to the application's font, so the desktop's font
// size and scaling change every text of the window together. No font is set in pixels.
#include <QFont>

namespace orv {

// The body text size of the designs: uiFont(bodySize) is the application's font.
inline constexpr qreal bodySize = 13;

QFont uiFont(qreal size, QFont::Weight weight = QFont::Normal);
// The fixed-pitch system font at a size of the same scale.
QFont monospacedFont(qreal size, QFont::Weight weight = QFont::Normal);
// A font's size on that scale (the inverse of uiFont for its size).
qreal uiSize(const QFont& font);

}  // namespace orv
