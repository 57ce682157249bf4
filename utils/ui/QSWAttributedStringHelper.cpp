/*
 * Builds the normal, bold and light sets in the constructor's initialiser list, each with a font
 * as its single entry.
 */
#include "utils/ui/QSWAttributedStringHelper.h"

namespace qsw {

QSWAttributedStringHelper::QSWAttributedStringHelper()
    : normAttrs{{QString::fromLatin1(AttributedString::fontKey), systemFont(15, QFont::Normal)}},
      boldAttrs{{QString::fromLatin1(AttributedString::fontKey), systemFont(15, QFont::Bold)}},
      lightAttrs{{QString::fromLatin1(AttributedString::fontKey), systemFont(15, QFont::Light)}} {}

}  // namespace qsw
