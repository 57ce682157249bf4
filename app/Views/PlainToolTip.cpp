/*
 * Escapes text that Qt would take for rich text, and returns other text unchanged.
 */
#include "app/Views/PlainToolTip.h"

#include <QTextDocument>

namespace orv {

QString plainToolTip(const QString& text) {
    if (!Qt::mightBeRichText(text)) return text;
    // Pre-wrap keeps line breaks and runs of spaces, which HTML would otherwise collapse.
    return QStringLiteral("<p style='white-space:pre-wrap'>") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

}  // namespace orv
