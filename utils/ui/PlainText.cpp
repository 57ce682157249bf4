#include "utils/ui/PlainText.h"

namespace qsw {

QLabel* plainLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(parent);
    // The format before the text: the text is never parsed as markup, not even once.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}

QString plainToolTip(const QString& text) {
    // Qt::mightBeRichText() needs a '<' (a tag) or an '&' (an entity) to take a text as rich text.
    if (!text.contains(u'<') && !text.contains(u'&')) return text;
    return QStringLiteral("<p style='white-space:pre-wrap'>") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

}  // namespace qsw
