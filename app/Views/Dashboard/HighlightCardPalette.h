#pragma once
// The ten colours of the dashboard's highlight cards, in palette order: purple, pink, yellow,
// orange, teal, indigo, green, blue, cyan, mint (named by HighlightCardList::paletteNames()). A card
// takes the entry at its colour index modulo 10, never negative.
#include <QColor>

#include "app/Views/Common/ColorRoles.h"

namespace orv {

ColorRole highlightCardColorRole(qint64 colorIndex);
QColor highlightCardColor(qint64 colorIndex, Appearance appearance);

}  // namespace orv
