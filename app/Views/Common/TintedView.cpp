/*
 * Keeps its colours as functions of the appearance and resolves them during each paint, so the
 * setters only store a value and request a repaint.
 */
#include "app/Views/Common/TintedView.h"

#include <QPainter>

namespace orv {

TintedView::TintedView(DynamicColor fill, std::optional<DynamicColor> border, qreal cornerRadius,
                       QWidget* parent)
    : QWidget(parent), m_fill(std::move(fill)), m_border(std::move(border)), m_cornerRadius(cornerRadius) {}

void TintedView::setFill(DynamicColor fill) {
    m_fill = std::move(fill);
    update();
}

void TintedView::setBorder(std::optional<DynamicColor> border) {
    m_border = std::move(border);
    update();
}

// The fill and border stay stored while hidden, so showing the tint again paints the latest ones
// set.
void TintedView::setTintHidden(bool hidden) {
    m_tintHidden = hidden;
    update();
}

QColor TintedView::resolvedFill(Appearance appearance) const {
    return m_tintHidden ? QColor(Qt::transparent) : m_fill(appearance);
}

qreal TintedView::resolvedBorderWidth() const {
    return m_border && !m_tintHidden ? borderWidth : 0;
}

void TintedView::paintEvent(QPaintEvent*) {
    if (m_tintHidden) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Appearance appearance = ColorRoles::appearanceOf(this);
    // A stroke is centred on its path, so the box shrinks by half the border's width to keep it
    // from being cut at the widget's edge: 0.5 a side with a border, 0 without.
    const qreal inset = resolvedBorderWidth() / 2;
    const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    painter.setPen(m_border ? QPen((*m_border)(appearance), borderWidth) : QPen(Qt::NoPen));
    painter.setBrush(resolvedFill(appearance));
    painter.drawRoundedRect(box, m_cornerRadius, m_cornerRadius);
}

}  // namespace orv
