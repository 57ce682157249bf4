#pragma once
// Small font helpers: the system font at a size and weight, a family name that is never empty, a
// font's symbolic traits, and fonts with chosen or added traits. Qt always finds a font for a request
// (the closest match), so none of these answers "no font".
//
// Plain functions on values; the system font needs the application object (QGuiApplication).
#include <QFlags>
#include <QFont>
#include <QString>

namespace qsw {

// The bits of a font descriptor's symbolic traits.
enum class FontSymbolicTrait {
    Italic = 1 << 0,
    Bold = 1 << 1,
    Expanded = 1 << 5,
    Condensed = 1 << 6,
    MonoSpace = 1 << 10,
};
Q_DECLARE_FLAGS(FontSymbolicTraits, FontSymbolicTrait)
Q_DECLARE_OPERATORS_FOR_FLAGS(FontSymbolicTraits)

// The application's font at `pointSize` points and `weight`.
QFont systemFont(qreal pointSize, QFont::Weight weight = QFont::Normal);
// The same, italic.
QFont italicSystemFont(qreal pointSize, QFont::Weight weight = QFont::Normal);

// The font's family, or "unknown font family" when it has none.
QString familyNameOrUnknown(const QFont& font);
// Bold: a weight above medium (semibold and heavier). Italic: an italic or oblique style.
bool isBold(const QFont& font);
bool isItalic(const QFont& font);
FontSymbolicTraits symbolicTraits(const QFont& font);
// The font with exactly these traits: the ones not listed are cleared (a bold font back to the normal
// weight, upright, proportional, normal width). A listed trait the font has already keeps its own
// value (a semibold font stays semibold).
QFont withTraits(const QFont& font, FontSymbolicTraits traits);
// The font with its own traits and these (or the other font's) besides, at its own size.
QFont addingTraits(const QFont& font, FontSymbolicTraits traits);
QFont addingTraits(const QFont& font, const QFont& of);

}  // namespace qsw
