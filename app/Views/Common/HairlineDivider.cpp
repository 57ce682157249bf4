/*
 * Paints a line thinner than the widget that holds it, filling from the top or left edge. The
 * orientation fixes the widget's size across the line and lets it expand along it.
 */
#include "app/Views/Common/HairlineDivider.h"

#include <QPainter>

#include "app/Views/Common/ColorRoles.h"

namespace orv {

HairlineDivider::HairlineDivider(Orientation orientation, QWidget* parent)
    : QWidget(parent), m_orientation(orientation) {
    if (orientation == Orientation::horizontal) {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    } else {
        setFixedWidth(1);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    }
}

qreal HairlineDivider::thickness() const {
    return ColorRoles::hairlineWidth(this);
}

QSize HairlineDivider::sizeHint() const {
    // Zero along the line asks for no length, leaving that to the layout.
    return m_orientation == Orientation::horizontal ? QSize(0, 1) : QSize(1, 0);
}

void HairlineDivider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QColor color = ColorRoles::hairlineColor(ColorRoles::appearanceOf(this));
    // The ratio comes from the painter, so the line suits the device being drawn on. At ratio 2 it
    // is 0.5 logical pixels thick.
    const qreal t = ColorRoles::hairlineWidth(ColorRoles::devicePixelRatio(painter));
    painter.fillRect(
        m_orientation == Orientation::horizontal ? QRectF(0, 0, width(), t) : QRectF(0, 0, t, height()),
        color);
}

}  // namespace orv
