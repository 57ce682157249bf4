#pragma once
// A short help text in a floating bubble beside an anchor (an info button). It is a frameless popup:
// it takes the mouse from the window it belongs to and closes on the next click anywhere outside the
// bubble; that click goes on to what was clicked, except a click on the popover's own anchor, which
// only closes it (so the anchor's action does not reopen it). It also closes when the application is
// deactivated, the host window moves or resizes, or on Escape. A click inside the bubble keeps it.
//
// The bubble: 12-pixel text wrapped at 208 pixels, 12 pixels in from the sides and 9 from top and
// bottom, window background, radius 8, a border of the separator colour at 0.6 of its alpha and a soft
// shadow in the 10-pixel margin around it. Colours are resolved at every paint.
//
// A closed popover is not shown again; callers make a new one each time. `closed` fires once, however it
// closed. Main thread only.
#include <QPointer>
#include <QWidget>
#include <functional>

class QLabel;

namespace orv {

class InfoPopoverWindow : public QWidget {
    Q_OBJECT

public:
    explicit InfoPopoverWindow(const QString& text);
    ~InfoPopoverWindow() override;

    // Set between making and showing: whether a press at a global position is on this popover's anchor.
    std::function<bool(const QPoint& globalPosition)> isAnchorClick;

    // Sizes and places the panel by the anchor (global coordinates) within the host's screen and shows
    // it above the host.
    void show(QWidget* host, const QRect& anchorRect);
    void dismiss();
    bool isClosed() const { return m_closed; }
    QLabel* label() const { return m_label; }

Q_SIGNALS:
    // Once, when the popover closes by any means.
    void closed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* m_label = nullptr;
    QPointer<QWidget> m_host;
    bool m_closed = false;
};

}  // namespace orv
