/*
 * Lays out equal-width cards row by row; the column count taken from the width drives card width,
 * positions and total height.
 */
#include "app/Models/HighlightStripLayout.h"

#include <algorithm>
#include <cmath>

namespace orv {

int HighlightStripLayout::columns(double width, int count) {
    const double fitting = std::floor((width + gap) / columnPitch);
    // Never below one, even for zero cards or a narrow strip, because the other methods divide by
    // it.
    return int(std::max(1.0, std::min(double(count), fitting)));
}

double HighlightStripLayout::cardWidth(double width, int count) {
    const int n = columns(width, count);
    return (width - gap * (n - 1)) / n;
}

QRectF HighlightStripLayout::cardRect(double width, int count, int index) {
    const int n = columns(width, count);
    const double w = cardWidth(width, count);
    return QRectF((index % n) * (w + gap), (index / n) * (cardHeight + gap), w, cardHeight);
}

double HighlightStripLayout::height(double width, int count) {
    if (count <= 0 || width <= 0) return 0;
    const int n = columns(width, count);
    // Rounds up: 5 cards in 2 columns give 6 / 2 = 3 rows.
    const int rows = (count + n - 1) / n;
    return rows * cardHeight + (rows - 1) * gap;
}

}  // namespace orv
