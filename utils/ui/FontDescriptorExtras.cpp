/*
 * Builds fonts from the application's font and reads or changes their traits as a set of flags.
 * symbolicTraits turns a font into flags, withTraits compares those with the wanted flags and
 * applies the difference, and both addingTraits overloads end in withTraits.
 */
#include "utils/ui/FontDescriptorExtras.h"

#include <QGuiApplication>

namespace qsw {

QFont systemFont(qreal pointSize, QFont::Weight weight) {
    QFont font = QGuiApplication::font();
    // The size must be above 0; Qt refuses other sizes and leaves the application font's own.
    font.setPointSizeF(pointSize);
    font.setWeight(weight);
    return font;
}

QFont italicSystemFont(qreal pointSize, QFont::Weight weight) {
    QFont font = systemFont(pointSize, weight);
    font.setItalic(true);
    return font;
}

QString familyNameOrUnknown(const QFont& font) {
    const QString family = font.family();
    return family.isEmpty() ? QStringLiteral("unknown font family") : family;
}

bool isBold(const QFont& font) {
    return font.bold();
}

bool isItalic(const QFont& font) {
    return font.style() != QFont::StyleNormal;
}

FontSymbolicTraits symbolicTraits(const QFont& font) {
    FontSymbolicTraits traits;
    traits.setFlag(FontSymbolicTrait::Bold, isBold(font));
    traits.setFlag(FontSymbolicTrait::Italic, isItalic(font));
    traits.setFlag(FontSymbolicTrait::MonoSpace, font.fixedPitch());
    // A stretch of 0 is QFont::AnyStretch, meaning no width was asked for, so it counts as
    // neither: 75 is condensed, 0 and 100 neither, 125 expanded.
    traits.setFlag(FontSymbolicTrait::Condensed, font.stretch() > 0 && font.stretch() < QFont::Unstretched);
    traits.setFlag(FontSymbolicTrait::Expanded, font.stretch() > QFont::Unstretched);
    return traits;
}

QFont withTraits(const QFont& font, FontSymbolicTraits traits) {
    // Only what changes is set, so a font that already has the traits stays equal to itself.
    const FontSymbolicTraits own = symbolicTraits(font);
    const auto changes = [&](FontSymbolicTrait trait) {
        return traits.testFlag(trait) != own.testFlag(trait);
    };
    QFont result = font;
    if (changes(FontSymbolicTrait::Bold))
        result.setWeight(traits.testFlag(FontSymbolicTrait::Bold) ? QFont::Bold : QFont::Normal);
    if (changes(FontSymbolicTrait::Italic)) result.setItalic(traits.testFlag(FontSymbolicTrait::Italic));
    if (changes(FontSymbolicTrait::MonoSpace))
        result.setFixedPitch(traits.testFlag(FontSymbolicTrait::MonoSpace));
    // Condensed is tested first, so flags holding both widths end condensed: adding Condensed to a
    // font at stretch 125 gives 75.
    if (traits.testFlag(FontSymbolicTrait::Condensed)) {
        if (changes(FontSymbolicTrait::Condensed)) result.setStretch(QFont::Condensed);
    } else if (traits.testFlag(FontSymbolicTrait::Expanded)) {
        if (changes(FontSymbolicTrait::Expanded)) result.setStretch(QFont::Expanded);
    } else if (own & (FontSymbolicTrait::Condensed | FontSymbolicTrait::Expanded)) {
        // Neither width is wanted: 75 or 125 returns to 100, while an unset 0 never comes here and
        // stays.
        result.setStretch(QFont::Unstretched);
    }
    return result;
}

QFont addingTraits(const QFont& font, FontSymbolicTraits traits) {
    return withTraits(font, symbolicTraits(font) | traits);
}

QFont addingTraits(const QFont& font, const QFont& of) {
    return addingTraits(font, symbolicTraits(of));
}

}  // namespace qsw
