/*
 * Holds a title and a wrapping message between two equal stretches, which keep the pair in the
 * middle at any height. Their colours live in the labels' palettes, set at construction and again
 * after each palette change.
 */
#include "app/Views/Shell/TitledEmptyView.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

#include "app/Views/Common/ColorRoles.h"
#include "app/Views/Common/Typography.h"
#include "utils/ui/PlainText.h"

namespace orv {

TitledEmptyView::TitledEmptyView(const QString& title, const QString& message, QWidget* parent)
    : QWidget(parent), m_title(qsw::plainLabel(title, this)), m_message(qsw::plainLabel(message, this)) {
    m_title->setFont(uiFont(20, QFont::DemiBold));
    m_message->setFont(uiFont(13));
    m_message->setWordWrap(true);
    m_title->setAlignment(Qt::AlignHCenter);
    m_message->setAlignment(Qt::AlignHCenter);
    auto* layout = new QVBoxLayout(this);
    layout->addStretch(1);
    layout->addWidget(m_title);
    layout->addSpacing(6);
    layout->addWidget(m_message);
    layout->addStretch(1);
    setAccessibleName(title);
    refreshColors();
}

void TitledEmptyView::setMessage(const QString& message) {
    // The accessible name holds only the title, so it stays as it is.
    m_message->setText(message);
}

void TitledEmptyView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // refreshColors changes the labels' palettes, not this widget's own, so it does not bring the
    // event back here.
    if (event->type() == QEvent::PaletteChange) refreshColors();
}

void TitledEmptyView::refreshColors() {
    QPalette palette = m_title->palette();
    palette.setColor(QPalette::WindowText, ColorRoles::color(ColorRole::label, this));
    m_title->setPalette(palette);
    // The same copy serves both labels, so they differ only in their text colour.
    palette.setColor(QPalette::WindowText, ColorRoles::color(ColorRole::secondaryLabel, this));
    m_message->setPalette(palette);
}

}  // namespace orv
