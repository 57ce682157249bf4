/*
 * Maps a card's colour index to a colour role, and that role to a colour for the given appearance.
 */
#include "app/Views/Dashboard/HighlightCardPalette.h"

#include <array>

#include "app/Models/Dashboard/HighlightCardList.h"

namespace orv {

ColorRole highlightCardColorRole(qint64 colorIndex) {
    static constexpr std::array<ColorRole, HighlightCardList::paletteSize> roles = {
        ColorRole::systemPurple, ColorRole::systemPink,   ColorRole::systemYellow, ColorRole::systemOrange,
        ColorRole::systemTeal,   ColorRole::systemIndigo, ColorRole::systemGreen,  ColorRole::systemBlue,
        ColorRole::systemCyan,   ColorRole::systemMint};
    // The wrapped index stays inside the table, so index 12 reads entry 2, which is yellow.
    return roles[size_t(HighlightCardList::paletteIndex(colorIndex))];
}

QColor highlightCardColor(qint64 colorIndex, Appearance appearance) {
    return ColorRoles::color(highlightCardColorRole(colorIndex), appearance);
}

}  // namespace orv
