/*
 * Times widget paints and, once a main window has painted, drives that window through scripted
 * steps, reports to standard error and ends the run. notify() starts it all: the first paint
 * inside a MainWindow schedules firstFramePainted() a single time, which waits for the figures,
 * takes the screenshot and picks the walks. The walks run nested event loops, so the paints they
 * cause pass through notify() too and can still raise the slowest paint. The window is held by a
 * QPointer and tested before use, since it can close while such a loop runs.
 */
#include "app/OrvennaApplication.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QMouseEvent>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QWidget>
#include <cstdio>

#include "app/MainWindow.h"
#include "app/Models/Sidebar/SidebarTreeModel.h"
#include "app/ViewControllers/Dashboard/DashboardViewController.h"
#include "app/ViewControllers/Dashboard/TimelineTableController.h"
#include "app/ViewControllers/Shell/DetailTabViewController.h"
#include "app/ViewControllers/Shell/RestoredTabContent.h"
#include "app/ViewControllers/Sidebar/SidebarViewController.h"
#include "app/ViewControllers/Territories/TerritoriesViewController.h"
#include "app/Views/Dashboard/TimelineTableView.h"
#include "app/Views/Sidebar/SidebarAppRail.h"
#include "app/Views/Sidebar/SidebarAppRailItem.h"
#include "app/Views/Sidebar/SidebarOutlineView.h"
#include "utils/WorkerSynchronizer.h"

namespace orv {

namespace {

// The time given to a screenshot's window to settle (icons, fonts, the palette) before the grab.
constexpr int screenshotDelayMs = 500;

// A press and a release of the left button at `at`, as the window system hands a click to the widget.
void click(QWidget* widget, QPoint at) {
    const QPointF local(at);
    const QPointF global(widget->mapToGlobal(at));
    // The last two button arguments differ on purpose: the press reports the left button as held,
    // while the release reports no button, the state after it. sendEvent delivers at once, so the
    // widget's handlers have run when click() returns and both events can live on the stack.
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &release);
}

// The selectable rows of the sidebar's tree, by their identifiers, in the tree's order.
QStringList rowIDs(const QAbstractItemModel& model, const QModelIndex& parent = {}) {
    QStringList ids;
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex index = model.index(row, 0, parent);
        // A row that cannot be selected gives no identifier, but its children are still visited. A
        // parent comes before its children.
        if (model.flags(index) & Qt::ItemIsSelectable)
            ids.append(index.data(SidebarTreeModel::IDRole).toString());
        ids += rowIDs(model, index);
    }
    return ids;
}

}  // namespace

// The variables are read once, here. The probe variable counts even when set to an empty text,
// whereas an empty screenshot path means no screenshot.
OrvennaApplication::OrvennaApplication(int& argc, char** argv)
    : QApplication(argc, argv),
      m_timingPaints(qEnvironmentVariableIsSet(probeVariable)),
      m_screenshotPath(qEnvironmentVariable(screenshotVariable)) {}

bool OrvennaApplication::notify(QObject* receiver, QEvent* event) {
    // Every event of the application passes here, so without a probe the first test sends it
    // straight on. The widget test matters for the static_cast below, because a QWindow can
    // receive a Paint event as well.
    if (!isProbing() || event->type() != QEvent::Paint || !receiver->isWidgetType())
        return QApplication::notify(receiver, event);
    QElapsedTimer timer;
    timer.start();
    const bool handled = QApplication::notify(receiver, event);
    const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    // Strictly greater, so the first of two equally slow paints keeps its name. The name is built
    // only for a new maximum, after the clock was read, and so adds nothing to the measured time.
    if (ms > m_slowestPaintMs) {
        m_slowestPaintMs = ms;
        m_slowestPaintWidget = QString::fromLatin1(receiver->metaObject()->className());
        if (!receiver->objectName().isEmpty()) m_slowestPaintWidget += u'/' + receiver->objectName();
    }
    QWidget* window = static_cast<QWidget*>(receiver)->window();
    // The flag is tested first, which spares later paints the cast. It is set before the timer is
    // started, so the other widgets painted in this frame do not schedule a second run.
    if (!m_markerScheduled && qobject_cast<MainWindow*>(window)) {
        m_markerScheduled = true;
        m_window = window;
        // After the rest of this frame's paints.
        QTimer::singleShot(m_screenshotPath.isEmpty() ? 0 : screenshotDelayMs, this,
                           &OrvennaApplication::firstFramePainted);
    }
    return handled;
}

void OrvennaApplication::firstFramePainted() {
    // Printed before anything else runs, so this figure covers just the paints up to the first
    // frame and, with a screenshot asked for, those of its delay.
    if (m_timingPaints) {
        std::fprintf(stderr, "ORVENNA-FIRST-PAINT slowest_paint_ms=%.3f widget=%s\n", m_slowestPaintMs,
                     qPrintable(m_slowestPaintWidget));
        std::fflush(stderr);
    }
    // Comes before the grab, so that the picture holds the figures and not a loading state.
    waitForFigures();
    if (m_timingPaints) {
        std::fprintf(stderr, "ORVENNA-FIGURES\n");
        std::fflush(stderr);
    }
    if (!m_screenshotPath.isEmpty()) {
        if (!m_window || !m_window->grab().save(m_screenshotPath, "PNG")) {
            std::fprintf(stderr, "Orvenna: could not write the screenshot %s\n",
                         qPrintable(m_screenshotPath));
            // Inside this class exit() is QCoreApplication's: it asks the event loop to end with
            // code 1 and then returns. The return below keeps the walks and the final quit() from
            // running after it.
            exit(1);
            return;
        }
    }
    // The click walk takes the place of the steps below: with its variable set, neither the
    // dashboard exercise nor the Territories walk runs.
    if (m_timingPaints && qEnvironmentVariableIsSet(clickWalkVariable)) {
        walkByClicks();
        quit();
        return;
    }
    if (m_timingPaints) {
        // Must precede the line printed next, whose slowest paint is meant to include these steps.
        exerciseDashboard();
        std::fprintf(stderr, "ORVENNA-PAINTS slowest_paint_ms=%.3f widget=%s rss_mb=%.1f\n", m_slowestPaintMs,
                     qPrintable(m_slowestPaintWidget), residentMegabytes());
        std::fflush(stderr);
        // An unset variable or a text that is not a number reads as 0, which skips the walk.
        if (const int apps = qEnvironmentVariableIntValue(territoriesWalkVariable); apps > 0)
            walkTerritories(apps);
    }
    quit();
}

void OrvennaApplication::waitForFigures() {
    auto* dashboard = m_window ? m_window->findChild<DashboardViewController*>() : nullptr;
    // Returning here is essential when nothing is loading: figuresShown might not come again, and
    // the loop below would wait for it.
    if (!dashboard || !dashboard->isVisible() || !dashboard->viewState().loading) return;
    QEventLoop figures;
    connect(dashboard, &DashboardViewController::figuresShown, &figures, &QEventLoop::quit);
    // A dashboard destroyed during the wait ends the loop as well. The pointer may dangle from
    // then on, so the code after the loop goes through m_window alone.
    connect(dashboard, &QObject::destroyed, &figures, &QEventLoop::quit);
    figures.exec();
    // Laid out and painted, as the user sees them.
    processEvents();
    if (m_window) m_window->repaint();
}

// Finds the line that starts with the given name and converts its kilobytes: "VmRSS:  51200 kB"
// loses its prefix, is trimmed to "51200 kB", and the first word divided by 1024 gives 50. The
// result is 0 when the file cannot be opened, as on systems without /proc, or has no such line.
double OrvennaApplication::residentMegabytes(const char* name) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    const QByteArray prefix(name);
    // Read in one go, because files under /proc report a size of 0 and a loop on atEnd() could
    // stop at once.
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toDouble() / 1024;
    return 0;
}

void OrvennaApplication::walkTerritories(int apps) {
    auto* sidebar = m_window ? m_window->findChild<SidebarViewController*>() : nullptr;
    auto* detail = m_window ? m_window->findChild<DetailTabViewController*>() : nullptr;
    auto* rail = sidebar ? sidebar->findChild<SidebarAppRail*>() : nullptr;
    if (!sidebar || !detail || !rail) return;
    QStringList ids;
    // A rail with fewer apps than asked for gives a shorter list; the report prints the length
    // reached.
    for (const SidebarAppRailItem* item : rail->items())
        if (ids.size() < apps) ids.append(item->appID());
    QStringList steps;
    // The second round shows the same apps again, which tells memory kept per app from memory that
    // grows with each visit. With 3 apps there are 6 values, and the first and fourth belong to
    // the same app.
    for (int round = 0; round < 2; ++round) {
        for (const QString& id : std::as_const(ids)) {
            sidebar->selectApp(id);
            detail->selectTab(QStringLiteral("territories"), true);
            TerritoriesViewController* territories = detail->territories();
            if (!territories) return;
            // The tab says nothing when its report lands: looked at between events.
            QEventLoop shown;
            QTimer poll;
            connect(&poll, &QTimer::timeout, &shown, [&] {
                // Not loading is not enough: the tab may still hold the previous app's finished
                // report, so the shown app's id must match too.
                const auto& app = territories->currentApp();
                if (!territories->isLoading() && app && app->id == id) shown.quit();
            });
            poll.start(5);
            shown.exec();
            processEvents();
            if (m_window) m_window->repaint();
            steps.append(QString::number(residentMegabytes(), 'f', 1));
        }
    }
    std::fprintf(stderr, "ORVENNA-TERRITORIES apps=%lld rss_mb=%.1f peak_rss_mb=%.1f steps_rss_mb=%s\n",
                 qlonglong(ids.size()), residentMegabytes(), residentMegabytes("VmHWM:"),
                 qPrintable(steps.join(u',')));
    std::fflush(stderr);
}

// Polls every 10 ms and returns after three quiet looks in a row. One look is not enough, because
// a finished read may start the next one a moment later. Without a worker counter set, only the
// loading states of the views count.
void OrvennaApplication::settleAfterClick() {
    auto* dashboard = m_window ? m_window->findChild<DashboardViewController*>() : nullptr;
    auto* detail = m_window ? m_window->findChild<DetailTabViewController*>() : nullptr;
    QEventLoop settled;
    QTimer poll;
    QElapsedTimer waited;
    waited.start();
    int quiet = 0;
    connect(&poll, &QTimer::timeout, &settled, [&] {
        bool busy = m_workers && m_workers->outstanding() > 0;
        if (dashboard && dashboard->isVisible() && dashboard->viewState().loading) busy = true;
        if (TerritoriesViewController* territories = detail ? detail->territories() : nullptr)
            if (territories->isVisible() && territories->isLoading()) busy = true;
        // A restored tab without its view yet is still being loaded.
        if (auto* restored = detail ? qobject_cast<RestoredTabContent*>(detail->shownContent()) : nullptr)
            if (!restored->view()) busy = true;
        // One busy look starts the count again: quiet, quiet, busy, quiet leaves it at 1.
        quiet = busy ? 0 : quiet + 1;
        // A minute stands for a step that never settles: the walk goes on and says so in its time.
        if (quiet >= 3 || waited.elapsed() > 60000) settled.quit();
    });
    poll.start(10);
    settled.exec();
    processEvents();
    if (m_window) m_window->repaint();
    processEvents();
}

void OrvennaApplication::walkByClicks() {
    auto* sidebar = m_window ? m_window->findChild<SidebarViewController*>() : nullptr;
    auto* rail = sidebar ? sidebar->findChild<SidebarAppRail*>() : nullptr;
    SidebarOutlineView* outline = sidebar ? sidebar->outlineView() : nullptr;
    if (!sidebar || !rail || !outline) return;

    // The heartbeat: the gap between two of its beats is how long the main thread was away from its
    // events, whatever held it (a click's own work, a paint, a wait on a file).
    double longest = 0;
    // Reset for each step, while longest keeps the maximum of the whole walk. The heartbeat's
    // lambda, the step lambda and these locals share their state by reference, so all of it must
    // stay within this call.
    double stepLongest = 0;
    QElapsedTimer beat;
    QTimer heartbeat;
    // The beat is 1 ms, so even an idle thread shows a gap of about that much.
    heartbeat.setTimerType(Qt::PreciseTimer);
    heartbeat.setInterval(1);
    connect(&heartbeat, &QTimer::timeout, this, [&] {
        const double gap = double(beat.nsecsElapsed()) / 1e6;
        beat.restart();
        stepLongest = std::max(stepLongest, gap);
    });
    QString slowest;
    int steps = 0;
    int missed = 0;
    const auto step = [&](const QString& name, const std::function<void()>& act) {
        stepLongest = 0;
        // Restarted right before the action, so that listing rows or printing the previous step is
        // not charged to this one. The heartbeat cannot fire while act() blocks; the time shows up
        // in the first beat of the settling loop.
        beat.restart();
        act();
        settleAfterClick();
        // The step's last gap, up to now.
        stepLongest = std::max(stepLongest, double(beat.nsecsElapsed()) / 1e6);
        ++steps;
        std::fprintf(stderr, "ORVENNA-WALK-STEP %s stall_ms=%.1f rss_mb=%.1f\n", qPrintable(name),
                     stepLongest, residentMegabytes());
        if (stepLongest > longest) {
            longest = stepLongest;
            slowest = name;
        }
    };
    beat.start();
    heartbeat.start();
    QStringList appIDs;
    for (const SidebarAppRailItem* item : rail->items()) appIDs.append(item->appID());
    for (const QString& appID : std::as_const(appIDs)) {
        step(appID, [&] {
            // The tile is looked up by its id when the step runs, since earlier clicks may have
            // changed the rail's items.
            for (SidebarAppRailItem* item : rail->items()) {
                if (item->appID() != appID) continue;
                rail->scrollArea()->ensureWidgetVisible(item);
                click(item, item->rect().center());
            }
        });
        // The rows are listed after the app's own step has settled, so the tree is the one that
        // click led to.
        for (const QString& rowID : rowIDs(*sidebar->treeModel())) {
            step(appID + u'/' + rowID, [&] {
                // Looked up again for each click, as an index taken before the previous clicks may
                // no longer be valid. A row that has gone is passed over without counting as
                // missed, though the step itself still counts.
                const QModelIndex index = sidebar->treeModel()->indexOfID(rowID);
                if (!index.isValid()) return;
                outline->scrollTo(index);
                // A row out of sight (the list folded for want of room) takes no click: said, not
                // timed as though it had been walked.
                const QRect row = outline->visualRect(index);
                if (!outline->isVisible() || !outline->viewport()->rect().intersects(row)) {
                    ++missed;
                    return;
                }
                click(outline->viewport(), row.center());
            });
        }
    }
    heartbeat.stop();
    std::fprintf(stderr, "ORVENNA-WALK main_stall_ms=%.1f peak_rss_mb=%.1f steps=%d slowest=%s missed=%d\n",
                 longest, residentMegabytes("VmHWM:"), steps, qPrintable(slowest), missed);
    std::fflush(stderr);
}

void OrvennaApplication::exerciseDashboard() {
    auto* dashboard = m_window ? m_window->findChild<DashboardViewController*>() : nullptr;
    if (!dashboard || !dashboard->isVisible()) return;
    // Each step is laid out and painted before the next, as a user's clicks would be.
    const auto settle = [this] {
        processEvents();
        if (m_window) m_window->repaint();
        processEvents();
    };
    // The section and the mode found here are put back after their rounds, so the scroll at the
    // end happens in the view the run started with.
    const TimelineSection section = dashboard->section();
    for (TimelineSection other : TimelineSection::allCases()) {
        if (other == section) continue;
        dashboard->showSection(other);
        settle();
    }
    dashboard->showSection(section);
    settle();
    const TimelineMode mode = dashboard->mode();
    for (TimelineMode other : {TimelineMode::daily, TimelineMode::monthly, TimelineMode::yearly,
                               TimelineMode::byEvent, TimelineMode::weekly}) {
        // The current mode is skipped here and selected last, so each round ends with a real
        // change back to it.
        if (other == mode) continue;
        dashboard->selectMode(other);
        settle();
    }
    dashboard->selectMode(mode);
    settle();
    QScrollBar* bar = dashboard->timeline()->tableView()->verticalScrollBar();
    // setValue() keeps within the bar's range, so a table shorter than a page simply stays where
    // it is.
    bar->setValue(bar->value() + bar->pageStep());
    settle();
}

}  // namespace orv
