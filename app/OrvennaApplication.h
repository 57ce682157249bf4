#pragma once
// The application object. Besides QApplication's work it has two probes that end the run once the
// first frame of a main window has been painted:
//   ORVENNA_FIRST_PAINT_PROBE (any value): the first-paint benchmark. Every widget paint is timed and
//     "ORVENNA-FIRST-PAINT slowest_paint_ms=<ms> widget=<class>/<name>" goes to standard error at the
//     first frame; then, once the dashboard's figures show, it switches to each other section and back,
//     to each other mode and back, and scrolls its table one page, each step painted, and
//     "ORVENNA-PAINTS slowest_paint_ms=<ms> widget=<class>/<name> rss_mb=<MB>" reports the slowest
//     paint of all and the resident memory then. "ORVENNA-FIGURES" goes out as soon as the dashboard's
//     figures have been painted (at the first frame when it has nothing to read).
//   ORVENNA_TERRITORIES_WALK=<n> (with the first-paint probe): after the dashboard, the Territories tab
//     shows the first n apps of the rail in turn, twice over, each until its report is shown, and
//     "ORVENNA-TERRITORIES apps=<n> rss_mb=<MB> peak_rss_mb=<MB> steps_rss_mb=<MB,...>" reports the
//     resident memory at the end, the most it reached and its value after each app.
//   ORVENNA_CLICK_WALK (any value, with the first-paint probe): after the dashboard, the walk of a user
//     through the window by clicks (mouse presses and releases sent to the widgets): each app's tile of
//     the rail in turn, and for each every row of the sidebar's tree (its views, Territories, the
//     restored tabs), each until its reads have ended. A heartbeat timer on the main thread measures
//     the longest time the thread took to come back to its events, and "ORVENNA-WALK
//     main_stall_ms=<ms> peak_rss_mb=<MB> steps=<n> slowest=<app>/<row> missed=<n>" reports it with
//     VmHWM and the rows it could not click (out of sight).
//   ORVENNA_SCREENSHOT=<file.png>: the window is grabbed into that file for review, its dashboard's
//     figures shown.
// Without either variable nothing is timed or grabbed.
//
// Main thread.
#include <QApplication>
#include <QPointer>
#include <QString>

namespace qsw {
class WorkerSynchronizer;
}

namespace orv {

class OrvennaApplication : public QApplication {
    Q_OBJECT
public:
    static constexpr const char* probeVariable = "ORVENNA_FIRST_PAINT_PROBE";
    static constexpr const char* screenshotVariable = "ORVENNA_SCREENSHOT";
    static constexpr const char* territoriesWalkVariable = "ORVENNA_TERRITORIES_WALK";
    static constexpr const char* clickWalkVariable = "ORVENNA_CLICK_WALK";

    OrvennaApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // A probe ends this run after its first frame (the agent is then not started).
    bool isProbing() const { return m_timingPaints || !m_screenshotPath.isEmpty(); }
    // The click walk waits for the pool work each click starts.
    void setWorkers(const qsw::WorkerSynchronizer* workers) { m_workers = workers; }
    double slowestPaintMs() const { return m_slowestPaintMs; }

private:
    void firstFramePainted();
    // Runs the event loop until the window's dashboard shows its figures (nothing while none is read).
    void waitForFigures();
    void exerciseDashboard();
    void walkTerritories(int apps);
    void walkByClicks();
    // Runs the event loop until the click's reads have ended: no pool work left and no tab loading.
    void settleAfterClick();
    // VmRSS (or another line of /proc/self/status) in megabytes.
    static double residentMegabytes(const char* line = "VmRSS:");

    bool m_timingPaints = false;
    QString m_screenshotPath;
    bool m_markerScheduled = false;
    QPointer<QWidget> m_window;
    double m_slowestPaintMs = 0;
    QString m_slowestPaintWidget;
    const qsw::WorkerSynchronizer* m_workers = nullptr;
};

}  // namespace orv
