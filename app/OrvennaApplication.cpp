#include "app/OrvennaApplication.h"

#include <QTimer>
#include <QWidget>
#include <cstdio>

#include "app/MainWindow.h"

namespace orv {

OrvennaApplication::OrvennaApplication(int& argc, char** argv)
    : QApplication(argc, argv), m_probing(qEnvironmentVariableIsSet(probeVariable)) {}

bool OrvennaApplication::notify(QObject* receiver, QEvent* event) {
    if (!m_probing || event->type() != QEvent::Paint || !receiver->isWidgetType())
        return QApplication::notify(receiver, event);
    QElapsedTimer timer;
    timer.start();
    const bool handled = QApplication::notify(receiver, event);
    m_slowestPaintMs = std::max(m_slowestPaintMs, static_cast<double>(timer.nsecsElapsed()) / 1e6);
    if (!m_markerScheduled && qobject_cast<MainWindow*>(static_cast<QWidget*>(receiver)->window())) {
        m_markerScheduled = true;
        // After the rest of this frame's paints.
        QTimer::singleShot(0, this, &OrvennaApplication::firstFramePainted);
    }
    return handled;
}

void OrvennaApplication::firstFramePainted() {
    std::fprintf(stderr, "ORVENNA-FIRST-PAINT slowest_paint_ms=%.3f\n", m_slowestPaintMs);
    std::fflush(stderr);
    quit();
}

}  // namespace orv
