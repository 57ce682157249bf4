#include "app/OrvennaApplication.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QPixmap>
#include <QScrollBar>
#include <QTimer>
#include <QWidget>
#include <cstdio>

#include "app/MainWindow.h"
#include "app/ViewControllers/Dashboard/DashboardViewController.h"
#include "app/ViewControllers/Dashboard/TimelineTableController.h"
#include "app/ViewControllers/Shell/DetailTabViewController.h"
#include "app/ViewControllers/Sidebar/SidebarViewController.h"
#include "app/ViewControllers/Territories/TerritoriesViewController.h"
#include "app/Views/Dashboard/TimelineTableView.h"
#include "app/Views/Sidebar/SidebarAppRail.h"
#include "app/Views/Sidebar/SidebarAppRailItem.h"

namespace orv {

namespace {

// The time given to a screenshot's window to settle (icons, fonts, the palette) before the grab.
constexpr int screenshotDelayMs = 500;

}  // namespace

OrvennaApplication::OrvennaApplication(int& argc, char** argv)
    : QApplication(argc, argv),
      m_timingPaints(qEnvironmentVariableIsSet(probeVariable)),
      m_screenshotPath(qEnvironmentVariable(screenshotVariable)) {}

bool OrvennaApplication::notify(QObject* receiver, QEvent* event) {
    if (!isProbing() || event->type() != QEvent::Paint || !receiver->isWidgetType())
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
    QWidget* window = static_cast<QWidget*>(receiver)->window();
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
    if (m_timingPaints) {
        std::fprintf(stderr, "ORVENNA-FIRST-PAINT slowest_paint_ms=%.3f widget=%s\n", m_slowestPaintMs,
                     qPrintable(m_slowestPaintWidget));
        std::fflush(stderr);
    }
    waitForFigures();
    if (m_timingPaints) {
        std::fprintf(stderr, "ORVENNA-FIGURES\n");
        std::fflush(stderr);
    }
    if (!m_screenshotPath.isEmpty()) {
        if (!m_window || !m_window->grab().save(m_screenshotPath, "PNG")) {
            std::fprintf(stderr, "Orvenna: could not write the screenshot %s\n",
                         qPrintable(m_screenshotPath));
            exit(1);
            return;
        }
    }
    if (m_timingPaints) {
        exerciseDashboard();
        std::fprintf(stderr, "ORVENNA-PAINTS slowest_paint_ms=%.3f widget=%s rss_mb=%.1f\n", m_slowestPaintMs,
                     qPrintable(m_slowestPaintWidget), residentMegabytes());
        std::fflush(stderr);
        if (const int apps = qEnvironmentVariableIntValue(territoriesWalkVariable); apps > 0)
            walkTerritories(apps);
    }
    quit();
}

void OrvennaApplication::waitForFigures() {
    auto* dashboard = m_window ? m_window->findChild<DashboardViewController*>() : nullptr;
    if (!dashboard || !dashboard->isVisible() || !dashboard->viewState().loading) return;
    QEventLoop figures;
    connect(dashboard, &DashboardViewController::figuresShown, &figures, &QEventLoop::quit);
    connect(dashboard, &QObject::destroyed, &figures, &QEventLoop::quit);
    figures.exec();
    // Laid out and painted, as the user sees them.
    processEvents();
    if (m_window) m_window->repaint();
}

double OrvennaApplication::residentMegabytes(const char* name) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    const QByteArray prefix(name);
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
    for (const SidebarAppRailItem* item : rail->items())
        if (ids.size() < apps) ids.append(item->appID());
    QStringList steps;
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

void OrvennaApplication::exerciseDashboard() {
    auto* dashboard = m_window ? m_window->findChild<DashboardViewController*>() : nullptr;
    if (!dashboard || !dashboard->isVisible()) return;
    // Each step is laid out and painted before the next, as a user's clicks would be.
    const auto settle = [this] {
        processEvents();
        if (m_window) m_window->repaint();
        processEvents();
    };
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
        if (other == mode) continue;
        dashboard->selectMode(other);
        settle();
    }
    dashboard->selectMode(mode);
    settle();
    QScrollBar* bar = dashboard->timeline()->tableView()->verticalScrollBar();
    bar->setValue(bar->value() + bar->pageStep());
    settle();
}

}  // namespace orv
