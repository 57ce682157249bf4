/*
 * Shows one bold title line that asks for its full width and is cut with an ellipsis when it gets
 * less. The full title lives in a property on the label, because the label's own text may be the
 * cut one; title() and the width hint read that property.
 */
#include "app/Views/DetailToolbarTitleView.h"

#include <QLabel>
#include <QLayout>

#include "app/Views/Typography.h"

namespace orv {

DetailToolbarTitleView::DetailToolbarTitleView(QWidget* parent) : QWidget(parent), m_label(new QLabel(this)) {
    m_label->setFont(uiFont(30, QFont::Bold));
    m_label->setTextFormat(Qt::PlainText);
    m_label->setAccessibleName(QStringLiteral("View title"));
    resize(minimumWidth, fixedHeight);
}

QString DetailToolbarTitleView::title() const {
    return m_label->property("fullTitle").toString();
}

void DetailToolbarTitleView::setTitle(const QString& title) {
    // Set first, since sizeHint and resizeEvent both read the title back from here.
    m_label->setProperty("fullTitle", title);
    m_label->setText(title);
    updateGeometry();
    resize(sizeHint());
    if (parentWidget() && parentWidget()->layout()) parentWidget()->layout()->invalidate();
}

QSize DetailToolbarTitleView::sizeHint() const {
    const int text = m_label->fontMetrics().horizontalAdvance(title());
    return {std::max(text + 2 * inset, minimumWidth), fixedHeight};
}

void DetailToolbarTitleView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int labelHeight = m_label->sizeHint().height();
    // Stays at 0 when the view is narrower than its two insets.
    const int available = std::max(0, width() - 2 * inset);
    // Centred: the toolbar here is no taller than the view, so a lower line would be cut.
    m_label->setGeometry(inset, (height() - labelHeight) / 2, available, labelHeight);
    m_label->setText(m_label->fontMetrics().elidedText(title(), Qt::ElideRight, available));
}

}  // namespace orv
