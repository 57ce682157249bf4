/*
 * Fits windows, together with the window manager's frame, into their screen's available area.
 * keepOnScreen() attaches one FrameWatcher to a window; after each show it waits until the real
 * frame margins are known and then corrects the geometry once. centre() places the window at once,
 * with margins that may still be an estimate, and leaves the final correction to that watcher.
 */
#include "app/Views/Common/WindowFrameFit.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <QWindow>

#include "app/Models/Shell/MainWindowPlacement.h"
#include "utils/Dispatch.h"

namespace orv {

namespace {

// keepOnScreen() finds the watcher by this name and casts what it finds, so no other direct child
// of the window may bear it.
const char* const watcherName = "orvWindowFrameFit";

// The frame the window manager drew around `window`; none before it framed it (or without one).
QMargins ownMargins(const QWidget& window) {
    const QWindow* handle = window.windowHandle();
    return handle ? handle->frameMargins() : QMargins();
}

// In these states the geometry is not the window's normal one, so check() gives up its correction.
bool placedByUs(const QWidget& window) {
    return !(window.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized));
}

// A child of the window it watches, so it goes with it. m_pending means that a show still awaits
// its correction, m_scheduled that a check is already queued.
class FrameWatcher : public QObject {
public:
    FrameWatcher(QWidget& window, std::function<void(const QRect&)> apply)
        : QObject(&window), m_window(&window), m_apply(std::move(apply)) {
        setObjectName(QString::fromLatin1(watcherName));
        window.installEventFilter(this);
        // A window that is already visible had its Show event before the filter was installed.
        m_pending = window.isVisible();
        if (m_pending) scheduleCheck();
    }

    void setApply(std::function<void(const QRect&)> apply) { m_apply = std::move(apply); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Show and Hide count only from the widget, while the other events may come from the
        // widget or its QWindow, and each retries a pending check. The filter only observes: both
        // objects still receive their events.
        switch (event->type()) {
            case QEvent::Show:
                if (watched == m_window) {
                    m_pending = true;
                    // The platform window exists from the first show on: its exposure follows the
                    // window manager's framing.
                    if (QWindow* handle = m_window->windowHandle(); handle && handle != m_handle) {
                        m_handle = handle;
                        handle->installEventFilter(this);
                    }
                    scheduleCheck();
                }
                break;
            case QEvent::Hide:
                if (watched == m_window) m_pending = false;
                break;
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::Expose:
            case QEvent::WindowActivate:
                if (m_pending) scheduleCheck();
                break;
            default:
                break;
        }
        return false;
    }

private:
    // Out of the event that asked: moving the window from inside its own move would recurse.
    void scheduleCheck() {
        // A burst of events, such as a move and a resize together, shares one queued check.
        if (m_scheduled) return;
        m_scheduled = true;
        qsw::mainAsync(this, [this] {
            // Cleared first, so that an event arriving during check() can queue the next one.
            m_scheduled = false;
            qsw::runCallback("window frame fit", [this] { check(); });
        });
    }

    void check() {
        if (!m_pending || !m_window || !m_window->isVisible()) return;
        if (!placedByUs(*m_window)) {
            m_pending = false;
            return;
        }
        // Not framed yet: the window manager's frame is what this waits for.
        if (ownMargins(*m_window).isNull()) return;
        // Cleared before the geometry changes: the resulting move and resize, and later ones by
        // the user, must not start another correction until the next show.
        m_pending = false;
        const QRect target = WindowFrameFit::constrainedGeometry(*m_window);
        if (target == m_window->geometry()) return;
        if (m_apply)
            m_apply(target);
        else
            m_window->setGeometry(target);
    }

    QPointer<QWidget> m_window;
    QPointer<QWindow> m_handle;
    std::function<void(const QRect&)> m_apply;
    bool m_pending = false;
    bool m_scheduled = false;
};

}  // namespace

// Takes the window's own frame if it has one, else that of another visible window or dialog as an
// estimate, else the style's title bar height. Margins count as missing when all four are zero.
QMargins WindowFrameFit::frameMargins(const QWidget& window) {
    if (const QMargins own = ownMargins(window); !own.isNull()) return own;
    for (const QWidget* other : QApplication::topLevelWidgets()) {
        if (other == &window || !other->isVisible() ||
            (other->windowType() != Qt::Window && other->windowType() != Qt::Dialog))
            continue;
        if (const QMargins theirs = ownMargins(*other); !theirs.isNull()) return theirs;
    }
    // Nothing framed yet: at least a title bar's height above.
    return QMargins(0, window.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window), 0, 0);
}

std::optional<QRect> WindowFrameFit::availableArea(const QWidget& window) {
    const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (!screen) return std::nullopt;
    return screen->availableGeometry();
}

// Works on the client rectangle, which is why the frame goes in separately. If the constrained
// client is 500 by 300 and the minimum 600 by 400, the result is 600 by 400 at the same top-left
// and may reach beyond the area. Without a screen the geometry comes back unchanged.
QRect WindowFrameFit::constrainedGeometry(const QWidget& window) {
    const std::optional<QRect> area = availableArea(window);
    if (!area) return window.geometry();
    QRect client = MainWindowPlacement::constrained(window.geometry(), *area, frameMargins(window));
    // A window cannot be smaller than its minimum: it keeps that size at the area's top-left.
    client.setSize(client.size().expandedTo(window.minimumSize()));
    return client;
}

void WindowFrameFit::centre(QWidget& window) {
    if (const std::optional<QRect> area = availableArea(window)) {
        const QRect client = MainWindowPlacement::centredInside(window.size(), *area, frameMargins(window));
        const QSize size = client.size().expandedTo(window.minimumSize());
        window.setGeometry(QRect(client.topLeft(), size));
    }
    keepOnScreen(window);
}

// A repeated call adds no second watcher: a given `apply` replaces the earlier one, an empty one
// leaves it in place. Without any, the watcher sets the window's geometry itself.
void WindowFrameFit::keepOnScreen(QWidget& window, std::function<void(const QRect&)> apply) {
    if (QObject* existing =
            window.findChild<QObject*>(QString::fromLatin1(watcherName), Qt::FindDirectChildrenOnly)) {
        if (apply) static_cast<FrameWatcher*>(existing)->setApply(std::move(apply));
        return;
    }
    new FrameWatcher(window, std::move(apply));
}

}  // namespace orv
