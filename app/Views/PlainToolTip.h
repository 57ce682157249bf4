#pragma once
// A tooltip that shows its text as written. Qt takes a tooltip that looks like markup for rich text,
// so an outside text (an error message, a file name) could otherwise come out formatted, or with
// parts of it missing; such a text is escaped into rich text that shows it verbatim.
#include <QString>

namespace orv {

// `text` itself when Qt would show it as plain text, else escaped rich text showing the same.
QString plainToolTip(const QString& text);

}  // namespace orv
