#pragma once
// The base of the app rail's tiles and group headers: tracks a press, turns a release inside into
// activate() (clicks select on release, never on press), and a movement of more than 4 pixels from
// the press into a drag the rail runs (its ghost follows the pointer until the release). Children
// (icon, name, dot) take no mouse events of their own.
//
// Main thread.
#include <QPoint>
#include <QPointer>
#include <QWidget>
#include <optional>

namespace orv {

class SidebarAppRail;

class SidebarAppRailDraggable : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal dragThreshold = 4;

    explicit SidebarAppRailDraggable(QWidget* parent = nullptr);

    QPointer<SidebarAppRail> rail;
    bool isPressed() const { return m_isPressed; }
    void setPressed(bool pressed);
    bool isDragging() const { return m_isDragging; }
    const std::optional<QPoint>& mouseDownLocation() const { return m_mouseDownLocation; }

    virtual void activate() {}

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool m_isPressed = false;
    bool m_isDragging = false;
    // In window coordinates.
    std::optional<QPoint> m_mouseDownLocation;
};

}  // namespace orv
