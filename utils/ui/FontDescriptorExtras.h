#pragma once
// Small font helpers: a family name that is never empty, and a font with a chosen set of traits.
#include <QFlags>
#include <QFont>
#include <QString>

namespace qsw {

enum class FontSymbolicTrait {
    Bold = 1 << 0,
    Italic = 1 << 1,
    MonoSpace = 1 << 2,
    Condensed = 1 << 3,
    Expanded = 1 << 4,
};
Q_DECLARE_FLAGS(FontSymbolicTraits, FontSymbolicTrait)
Q_DECLARE_OPERATORS_FOR_FLAGS(FontSymbolicTraits)

// The font's family, or "unknown font family" when it has none.
QString familyNameOrUnknown(const QFont& font);
// The font with exactly these traits: the ones not listed are cleared (weight back to normal,
// upright, proportional, normal width).
QFont withTraits(const QFont& font, FontSymbolicTraits traits);

}  // namespace qsw
