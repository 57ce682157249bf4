#include "app/Models/Dashboard/HighlightStripLayout.h"

#include <algorithm>
#include <cmath>

namespace orv {

int HighlightStripLayout::columns(double width, int count) {
    const double fitting = std::floor((width + gap) / columnPitch);
    const int most = int(std::max(1.0, std::min(double(count), fitting)));
    if (count <= most) return most;
    // As few rows as the widest grid needs, their cards spread evenly over them.
    const int rows = (count + most - 1) / most;
    return (count + rows - 1) / rows;
}

double HighlightStripLayout::cardWidth(double width, int count) {
    const int n = columns(width, count);
    return (width - gap * (n - 1)) / n;
}

QRectF HighlightStripLayout::cardRect(double width, int count, int index) {
    const int n = columns(width, count);
    const int row = index / n;
    // A shorter last row shares the whole width among its cards.
    const int inRow = std::max(1, std::min(n, count - row * n));
    const double w = (width - gap * (inRow - 1)) / inRow;
    return QRectF((index % n) * (w + gap), row * (cardHeight + gap), w, cardHeight);
}

double HighlightStripLayout::height(double width, int count) {
    if (count <= 0 || width <= 0) return 0;
    const int n = columns(width, count);
    const int rows = (count + n - 1) / n;
    return rows * cardHeight + (rows - 1) * gap;
}

}  // namespace orv
