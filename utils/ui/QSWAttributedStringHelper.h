#pragma once
// Named attribute sets for building a rich text piece by piece with the same styles: normString() and
// the others make a piece of text with one set over all of it, and `attributedString` is where the
// caller may collect the pieces (the helper never touches it). At creation the normal, bold and light
// sets hold the system font at 15 points in that weight and the three other sets are empty.
//
// A plain value holder; one thread at a time (the fonts need the application object).
#include <QString>

#include "utils/ui/AttributedString.h"

namespace qsw {

class QSWAttributedStringHelper {
public:
    QSWAttributedStringHelper();

    TextAttributes normAttrs;
    TextAttributes boldAttrs;
    TextAttributes lightAttrs;
    TextAttributes other1Attrs;
    TextAttributes other2Attrs;
    TextAttributes other3Attrs;
    AttributedString attributedString;

    AttributedString normString(const QString& text) const { return AttributedString(text, normAttrs); }
    AttributedString boldString(const QString& text) const { return AttributedString(text, boldAttrs); }
    AttributedString lightString(const QString& text) const { return AttributedString(text, lightAttrs); }
    AttributedString other1String(const QString& text) const { return AttributedString(text, other1Attrs); }
    AttributedString other2String(const QString& text) const { return AttributedString(text, other2Attrs); }
    AttributedString other3String(const QString& text) const { return AttributedString(text, other3Attrs); }
};

}  // namespace qsw
