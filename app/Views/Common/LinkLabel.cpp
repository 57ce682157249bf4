/*
 * Lays out a rich-text QLabel holding a single anchor beside a symbol, and turns the label's link
 * signal into the widget's own signal carrying a QUrl.
 */
#include "app/Views/Common/LinkLabel.h"

#include <QHBoxLayout>
#include <QLabel>

#include "app/Views/Common/ColorRoles.h"
#include "app/Views/Common/SymbolView.h"
#include "app/Views/Common/Typography.h"

namespace orv {

LinkLabel::LinkLabel(const QString& text, const QUrl& url, QWidget* parent) : QWidget(parent), m_url(url) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(3);
    m_label = new QLabel(
        QStringLiteral("<a href=\"%1\">%2</a>").arg(url.toString().toHtmlEscaped(), text.toHtmlEscaped()),
        this);
    m_label->setFont(uiFont(11));
    m_label->setTextFormat(Qt::RichText);
    m_label->setTextInteractionFlags(Qt::TextBrowserInteraction);
    // With this off, QLabel emits linkActivated instead of opening the address itself, so the
    // listener decides what happens.
    m_label->setOpenExternalLinks(false);
    m_label->setAccessibleName(text);
    connect(m_label, &QLabel::linkActivated, this,
            [this](const QString& link) { Q_EMIT linkActivated(QUrl(link)); });
    row->addWidget(m_label);
    row->addWidget(new SymbolView(
        QStringLiteral("arrow.up.right.square"), 12,
        [](Appearance a) { return ColorRoles::color(ColorRole::systemBlue, a); }, this));
    // Takes the spare width, so the symbol stays right beside the text.
    row->addStretch(1);
}

}  // namespace orv
