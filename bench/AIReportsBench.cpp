// Whole AI report runs at a real app's size: one generated app with three years of days and every
// report's breakdowns; the annual report of its last full year and the 52 weekly reports of that
// year, each asked for and awaited in turn, with an AI tool that answers at once with a report of
// four chart requests. The reference sums the same periods and their prior periods with the period
// body alone. Totals over all reports. The last line is
//   ai-reports reports=<n> report_ms=<x> per_report_ms=<a> reference_ms=<y> (goal per_report_ms <= 150, …)
// Goal: a report's own work at most 150 ms on average (a = x / n), as agreed; the reference, the sums
// alone, shows how much of it is the figures.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <clocale>
#include <cstdio>

#include "Services/Aggregation/PeriodBody.h"
#include "Services/Storage/DataStore.h"
#include "Services/Storage/NotificationCenter.h"
#include "agent/Reports/ReportGenerator.h"
#include "platform/DayMath.h"
#include "support/fixture/FixtureWriter.h"

using namespace orv;

namespace {

class BenchClock : public SchedulerClock {
public:
    QDateTime now() const override { return at; }
    // Time moves only as the bench sets it, on both clocks alike.
    Instant bootTime() const override { return Instant(std::chrono::milliseconds(at.toMSecsSinceEpoch())); }
    std::unique_ptr<Wait> after(double, std::function<void()>) override { return std::make_unique<Wait>(); }
    std::unique_ptr<Wait> whenWallClockSet(std::function<void()>) override {
        return std::make_unique<Wait>();
    }
    QDateTime at;
};

const QString kAnswer = QStringLiteral(
    "The app held steady.\n\n# Report\n\n## Summary\n\nSteady.\n\n"
    "```orvenna-chart\n{\"type\":\"line\",\"metric\":\"totalDownloads\"}\n```\n\n"
    "```orvenna-chart\n{\"type\":\"bar\",\"metric\":\"sales\"}\n```\n\n"
    "```orvenna-chart\n{\"type\":\"donut\",\"metric\":\"totalDownloads\",\"dimension\":\"territory\"}\n```"
    "\n\n"
    "```orvenna-chart\n{\"type\":\"pie\",\"metric\":\"totalDownloads\",\"dimension\":\"source\"}\n```\n");

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QTemporaryDir folder;
    QTemporaryDir work;
    orvfixture::FixtureWriter::Options options;
    options.apps = 1;
    options.days = 1096;
    options.lastDay = QDate(2025, 3, 1);
    options.analytics = options.breakdowns = true;
    const auto written = orvfixture::FixtureWriter::write(folder.path(), options);
    const TrackedApp app = written.apps.first();

    NotificationCenter notifications;
    DataStore store(DataStore::Program::agent, folder.path(), notifications);
    store.storedInsights().setWriter(true, &notifications);
    store.reports().setWriter(true, &notifications);
    BenchClock clock;
    ReportGenerator::Environment environment;
    environment.tools.installedBackends = [] { return QList<AIBackend>{AIBackend::claude}; };
    environment.tools.resolve = [](AIBackend) { return std::optional<QString>("/usr/bin/true"); };
    environment.mcpServer = [] { return std::optional<QString>(); };
    environment.tools.runAI = [](AIOneShot::Request, QObject* context,
                                 std::function<void(AIOneShot::Outcome)> done) {
        QMetaObject::invokeMethod(
            context,
            [done] {
                done({kAnswer, {}, {}});
            },
            Qt::QueuedConnection);
    };
    environment.temporaryFolder = work.path();
    ReportGenerator generator(store, clock, std::move(environment));
    QObject context;

    // Asked the day after each week of 2024 ends, and the day after the year ends.
    QList<std::pair<QDateTime, ReportCadence>> asks;
    for (qint64 sunday = DayMath::dayNumber("2024-01-07"); sunday <= DayMath::dayNumber("2024-12-29");
         sunday += 7)
        asks.append(
            {QDateTime(QDate::fromString(DayMath::dayString(sunday + 1), Qt::ISODate), QTime(12, 0), Qt::UTC),
             ReportCadence::weekly});
    asks.append({QDateTime(QDate(2025, 1, 1), QTime(12, 0), Qt::UTC), ReportCadence::annual});

    int reports = 0;
    double annualMs = 0;
    QElapsedTimer timer;
    timer.start();
    for (const auto& [at, cadence] : asks) {
        clock.at = at;
        const qint64 started = timer.nsecsElapsed();
        bool done = false;
        generator.generateOnRequest(app.id, cadence, &context, [&](ReportGenerator::Message message) {
            done = true;
            if (!message) ++reports;
        });
        while (!done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (cadence == ReportCadence::annual) annualMs = double(timer.nsecsElapsed() - started) / 1e6;
    }
    const double reportMs = double(timer.nsecsElapsed()) / 1e6;

    timer.restart();
    const DailyMetricsByDay daily = store.dailyMetrics(app.id, false);
    qsizetype figures = 0;
    for (const auto& [at, cadence] : asks) {
        const QString today = at.date().toString(Qt::ISODate);
        const ReportPeriod period = ReportPeriod::lastComplete(cadence, today);
        const ReportPeriod prior = ReportPeriod::endingBefore(cadence, period.start);
        figures += PeriodBody::make(daily, period.start, period.end).totals.size();
        figures += PeriodBody::make(daily, prior.start, prior.end).totals.size();
    }
    const double referenceMs = double(timer.nsecsElapsed()) / 1e6;
    if (figures <= 0) return 1;
    std::printf("annual report: %.2f ms\n", annualMs);
    const double perReportMs = reports > 0 ? reportMs / reports : 0;
    std::printf(
        "ai-reports reports=%d report_ms=%.2f per_report_ms=%.2f reference_ms=%.2f (goal per_report_ms "
        "<= 150, %s)\n",
        reports, reportMs, perReportMs, referenceMs, reports > 0 && perReportMs <= 150 ? "met" : "missed");
    return 0;
}
