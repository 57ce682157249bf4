/*
 * Paints a rounded rectangle and resolves its colours on each paint, so no colour is kept across
 * appearance changes.
 */
#include "app/Views/Common/RoundedPanel.h"

#include <QPainter>
#include <QPainterPath>

namespace orv {

RoundedPanel::RoundedPanel(qreal radius, DynamicColor fill, DynamicColor stroke, QWidget* parent)
    : QWidget(parent), m_radius(radius), m_fill(std::move(fill)), m_stroke(std::move(stroke)) {}

void RoundedPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Appearance appearance = ColorRoles::appearanceOf(this);
    QPainterPath path;
    // The inset of 0.5 centres the 1-wide pen half a pixel inside, so the stroke covers 0 to 1 and
    // is not cut at the edge.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_radius, m_radius);
    painter.fillPath(path, m_fill(appearance));
    if (m_stroke) painter.strokePath(path, QPen(m_stroke(appearance), 1));
}

}  // namespace orv
