/*
 * Watches for a window's first paint through an application-wide event filter while a timer counts
 * down beside it; whichever comes first leads to finish(), which runs the work and disposes of the
 * watcher.
 */
#include "utils/ui/FirstFrame.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include "utils/Dispatch.h"

namespace qsw {

namespace {

class FirstFrameWatch : public QObject {
public:
    FirstFrameWatch(QWidget* window, int latestMs, QObject* context, std::function<void()> work)
        : QObject(context), m_window(window), m_work(std::move(work)) {
        QCoreApplication::instance()->installEventFilter(this);
        QTimer::singleShot(latestMs, this, [this] { finish(); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched->isWidgetType() && m_window &&
            static_cast<QWidget*>(watched)->window() == m_window) {
            // The rest of this frame's paints come first.
            QCoreApplication::instance()->removeEventFilter(this);
            // The filter sees the paint before the widget does, so finishing is queued for a later
            // turn of the event loop.
            QMetaObject::invokeMethod(
                this, [this] { finish(); }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    void finish() {
        // The queued call and the timer can both arrive; the second stops here.
        if (m_done) return;
        m_done = true;
        QCoreApplication::instance()->removeEventFilter(this);
        deleteLater();
        // A local keeps the callable alive if the work deletes the context, and this watcher with
        // it.
        const std::function<void()> work = std::move(m_work);
        // Whatever the work throws is logged and goes no further.
        if (work) runCallback("first-frame work", work);
    }

    QPointer<QWidget> m_window;
    std::function<void()> m_work;
    bool m_done = false;
};

}  // namespace

void afterFirstFrame(QWidget* window, int latestMs, QObject* context, std::function<void()> work) {
    new FirstFrameWatch(window, latestMs, context, std::move(work));
}

}  // namespace qsw
