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
    const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    if (ms > m_slowestPaintMs) {
        m_slowestPaintMs = ms;
        m_slowestPaintWidget = QString::fromLatin1(receiver->metaObject()->className());
        if (!receiver->objectName().isEmpty()) m_slowestPaintWidget += u'/' + receiver->objectName();
    }
    if (!m_markerScheduled && qobject_cast<MainWindow*>(static_cast<QWidget*>(receiver)->window())) {
        m_markerScheduled = true;
        // After the rest of this frame's paints.
        QTimer::singleShot(0, this, &OrvennaApplication::firstFramePainted);
    }
    return handled;
}

void OrvennaApplication::firstFramePainted() {
    std::fprintf(stderr, "ORVENNA-FIRST-PAINT slowest_paint_ms=%.3f widget=%s\n", m_slowestPaintMs,
                 qPrintable(m_slowestPaintWidget));
    std::fflush(stderr);
    quit();
}

}  // namespace orv
