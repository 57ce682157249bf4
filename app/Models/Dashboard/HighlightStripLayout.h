#pragma once
// The grid of the dashboard's highlight cards: as many equal columns as fit with a 14-point gap while
// every card stays at least 260 points wide (always one column, never more than there are cards),
// cards 196 points high, rows 14 points apart. Cards that need more than one row spread evenly over
// the fewest rows, and a shorter last row shares the whole width among its cards, so no lone card
// leaves a mostly empty band. Pure; any thread.
#include <QRectF>

namespace orv {

class HighlightStripLayout {
public:
    HighlightStripLayout() = delete;

    static constexpr double cardHeight = 196;
    static constexpr double gap = 14;
    // Minimum card width plus the gap.
    static constexpr double columnPitch = 274;

    // max(1, min(count, floor((width + 14) / 274))), evened out over the rows that takes.
    static int columns(double width, int count);
    // The width of a card in a full row.
    static double cardWidth(double width, int count);
    // The card at `index`, row by row from the top left.
    static QRectF cardRect(double width, int count, int index);
    // rows * 196 + (rows - 1) * 14; 0 without cards or without width.
    static double height(double width, int count);
};

}  // namespace orv
