#pragma once
// The application object. Besides QApplication's work it can time widget paints for the
// first-paint benchmark: with ORVENNA_FIRST_PAINT_PROBE set, it keeps the slowest single widget
// paint and, once the first frame of a main window has been painted, writes
// "ORVENNA-FIRST-PAINT slowest_paint_ms=<ms>" to standard error and quits. Without the variable it
// times nothing.
//
// Main thread.
#include <QApplication>
#include <QElapsedTimer>

namespace orv {

class OrvennaApplication : public QApplication {
    Q_OBJECT
public:
    static constexpr const char* probeVariable = "ORVENNA_FIRST_PAINT_PROBE";

    OrvennaApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    bool isProbing() const { return m_probing; }
    double slowestPaintMs() const { return m_slowestPaintMs; }

private:
    void firstFramePainted();

    bool m_probing = false;
    bool m_markerScheduled = false;
    double m_slowestPaintMs = 0;
};

}  // namespace orv
