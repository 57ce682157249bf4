#pragma once
// Named attribute sets for building a rich text piece by piece with the same styles: normString() and
// the others make a piece of text with one set over all of it. At creation the normal and bold sets
// hold the system font at 15 points in that weight and the other set is empty.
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
    TextAttributes other1Attrs;

    AttributedString normString(const QString& text) const { return AttributedString(text, normAttrs); }
    AttributedString boldString(const QString& text) const { return AttributedString(text, boldAttrs); }
    AttributedString other1String(const QString& text) const { return AttributedString(text, other1Attrs); }
};

}  // namespace qsw
