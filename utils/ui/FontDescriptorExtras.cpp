#include "utils/ui/FontDescriptorExtras.h"

namespace qsw {

QString familyNameOrUnknown(const QFont& font) {
    const QString family = font.family();
    return family.isEmpty() ? QStringLiteral("unknown font family") : family;
}

QFont withTraits(const QFont& font, FontSymbolicTraits traits) {
    QFont result = font;
    result.setWeight(traits.testFlag(FontSymbolicTrait::Bold) ? QFont::Bold : QFont::Normal);
    result.setItalic(traits.testFlag(FontSymbolicTrait::Italic));
    result.setFixedPitch(traits.testFlag(FontSymbolicTrait::MonoSpace));
    if (traits.testFlag(FontSymbolicTrait::Condensed)) {
        result.setStretch(QFont::Condensed);
    } else if (traits.testFlag(FontSymbolicTrait::Expanded)) {
        result.setStretch(QFont::Expanded);
    } else {
        result.setStretch(QFont::Unstretched);
    }
    return result;
}

}  // namespace qsw
