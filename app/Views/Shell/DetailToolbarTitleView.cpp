#include "app/Views/Shell/DetailToolbarTitleView.h"

#include <QEvent>
#include <QLayout>

#include "app/Views/Common/ElidedLabel.h"
#include "app/Views/Common/TextFit.h"
#include "app/Views/Common/Typography.h"

namespace orv {

DetailToolbarTitleView::DetailToolbarTitleView(QWidget* parent)
    : QWidget(parent), m_label(new ElidedLabel(QString(), ColorRoles::dynamic(ColorRole::label), this)) {
    m_label->setFont(uiFont(30, QFont::Bold));
    resize(minimumSizeHint());
}

QLabel* DetailToolbarTitleView::titleLabel() const {
    return m_label;
}

QString DetailToolbarTitleView::title() const {
    return m_label->text();
}

void DetailToolbarTitleView::setTitle(const QString& title) {
    m_label->setText(title);
    updateGeometry();
    resize(sizeHint());
    if (parentWidget() && parentWidget()->layout()) parentWidget()->layout()->invalidate();
}

QSize DetailToolbarTitleView::sizeHint() const {
    return {std::max(TextFit::width(m_label->font(), title()) + 2 * inset, int(minimumWidth)),
            std::max(int(fixedHeight), m_label->sizeHint().height())};
}

QSize DetailToolbarTitleView::minimumSizeHint() const {
    return {minimumWidth, std::max(int(fixedHeight), m_label->sizeHint().height())};
}

bool DetailToolbarTitleView::event(QEvent* event) {
    // Qt asks a parent without a layout to lay out again when a child's size hint changes.
    if (event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        placeLabel();
    }
    return QWidget::event(event);
}

void DetailToolbarTitleView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeLabel();
}

void DetailToolbarTitleView::placeLabel() {
    const int labelHeight = m_label->sizeHint().height();
    // Centred: the toolbar here is no taller than the view, so a lower line would be cut. The label
    // cuts the title at its tail only when the toolbar gives less than the title needs.
    m_label->setGeometry(inset, (height() - labelHeight) / 2, std::max(0, width() - 2 * inset), labelHeight);
}

}  // namespace orv
