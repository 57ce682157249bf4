/*
 * Tells a click from a drag by how far the pointer moves between a left press and its release. The
 * press notes its place, a long enough move hands the gesture to the rail, and the release either
 * ends that drag or calls activate().
 */
#include "app/Views/Sidebar/SidebarAppRailDraggable.h"

#include <QLineF>
#include <QMouseEvent>

#include "app/Views/Sidebar/SidebarAppRail.h"

namespace orv {

SidebarAppRailDraggable::SidebarAppRailDraggable(QWidget* parent) : QWidget(parent) {}

void SidebarAppRailDraggable::setPressed(bool pressed) {
    if (m_isPressed == pressed) return;
    m_isPressed = pressed;
    update();
}

void SidebarAppRailDraggable::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    setPressed(true);
    m_mouseDownLocation = mapTo(window(), event->position().toPoint());
    event->accept();
}

void SidebarAppRailDraggable::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton)) return;
    const QPoint location = mapTo(window(), event->position().toPoint());
    if (!m_isDragging) {
        if (!m_mouseDownLocation || QLineF(*m_mouseDownLocation, location).length() <= dragThreshold) return;
        // If the rail refuses, the press stays as it was: the next move asks again, and a release
        // inside still activates.
        if (!rail || !rail->beginDrag(this, *m_mouseDownLocation)) return;
        m_isDragging = true;
        setPressed(false);
    }
    if (rail) rail->continueDrag(location);
}

void SidebarAppRailDraggable::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    setPressed(false);
    m_mouseDownLocation.reset();
    if (m_isDragging) {
        // Cleared before endDrag(), whose signals can make the rail replace this widget.
        m_isDragging = false;
        if (rail) rail->endDrag();
        return;
    }
    if (rect().contains(event->position().toPoint())) activate();
}

}  // namespace orv
