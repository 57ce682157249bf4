/*
 * Paints a filled circle in a colour chosen from two public flags. Setting a flag repaints nothing
 * by itself; updateColor has to follow.
 */
#include "app/Views/Sidebar/InsightUnseenDot.h"

#include <QPainter>

#include "app/Views/Common/Decorative.h"

namespace orv {

InsightUnseenDot::InsightUnseenDot(QWidget* parent) : QWidget(parent) {
    setFixedSize(diameter, diameter);
    markDecorative(this);
    hide();
}

void InsightUnseenDot::updateColor() {
    update();
}

// Needs no painter, so the navigation delegate can ask a dot for its colour and draw the circle
// itself.
QColor InsightUnseenDot::color(Appearance appearance) const {
    if (isError) return ColorRoles::color(ColorRole::systemRed, appearance);
    if (isOnSelectedBackground) return QColor(Qt::white);
    return ColorRoles::color(ColorRole::systemBlue, appearance);
}

void InsightUnseenDot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color(ColorRoles::appearanceOf(this)));
    painter.drawEllipse(QRectF(0, 0, diameter, diameter));
}

}  // namespace orv
