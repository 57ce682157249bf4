/*
 * Turns the stored state of the tracked apps into short text lines and hands them to a writer.
 * logLaunchStatus() gathers the app list, the paths and the time on the calling thread;
 * statusLines() then reads the files and composes the text on the worker. The completion callback
 * passes the lines to m_writer one by one and ends with written(). The worker's lambda captures
 * its inputs by value and uses none of the object's members, and the static helpers keep no state
 * between calls.
 */
#include "app/Services/Shell/LaunchStatusLog.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "Model/Listing/ListingSnapshot.h"
#include "Services/Aggregation/StatusSummaryText.h"
#include "Services/Analytics/ReportHistoryDepthReader.h"
#include "Services/Storage/DataPathError.h"
#include "Services/Storage/DataStore.h"
#include "Services/Storage/JsonFileRead.h"
#include "Services/Storage/SyncStateStore.h"
#include "platform/AppLog.h"
#include "utils/Logger.h"
#include "utils/WorkerCall.h"

namespace orv {

namespace {

constexpr const char* prefix = "APP-STATUS ";

// Redaction happens here, in the default writer. A writer passed to the constructor gets each line
// as composed, with the error texts of the sync state in it.
void logWithoutFileInfo(const QString& line) {
    qsw::Logger::log(AppLog::redact(line), QString(), 0, QString(), {qsw::Logger::Options::noFileInfo});
}

}  // namespace

// An empty `writer` selects the default one. `now` has no such fallback and is called at each
// launch log, so it must be callable.
LaunchStatusLog::LaunchStatusLog(DataStore& store, Writer writer, std::function<QDateTime()> now,
                                 QObject* parent)
    : QObject(parent),
      m_store(store),
      m_writer(writer ? std::move(writer) : Writer(&logWithoutFileInfo)),
      m_now(std::move(now)) {}

// statusLines() does not look at the cancel token, so a read already under way runs to its end and
// the wait can last that long.
LaunchStatusLog::~LaunchStatusLog() {
    m_cancel.cancel();
    m_lines.waitForFinished();
}

// The unit is chosen before rounding: 90 minutes give "1.5h ago", 30 hours give 1.25 days and so
// "1.2d ago", while 23.97 hours are still below a day and print as "24.0h ago". A time later than
// `now` gives negative hours, such as "-0.5h ago".
QString LaunchStatusLog::ageText(const std::optional<QDateTime>& since, const QDateTime& now) {
    if (!since) return QStringLiteral("never");
    const double hours = static_cast<double>(since->msecsTo(now)) / 3'600'000.0;
    // The C library's rounding (1.25 days prints as 1.2), not Qt's.
    char text[64];
    if (hours < 24)
        std::snprintf(text, sizeof text, "%.1fh ago", hours);
    else
        std::snprintf(text, sizeof text, "%.1fd ago", hours / 24.0);
    return QString::fromLatin1(text);
}

QString LaunchStatusLog::snapshotStateText(const FirstSyncStatus::SnapshotState& state) {
    using Kind = FirstSyncStatus::SnapshotState::Kind;
    switch (state.kind()) {
        case Kind::notRequested:
            return QStringLiteral("notRequested");
        case Kind::requested:
            return QStringLiteral("requested");
        case Kind::merging:
            return QStringLiteral("merging(days: %1)").arg(state.days());
        case Kind::failed:
            return QStringLiteral("failed(\"%1\")").arg(state.error());
    }
    // Reached only by a value outside the cases above. The switch has no default, so a compiler
    // that checks switches can point out a newly added kind.
    return {};
}

QString LaunchStatusLog::reportStateText(FirstSyncStatus::ReportState state) {
    switch (state) {
        case FirstSyncStatus::ReportState::receiving:
            return QStringLiteral("receiving");
        case FirstSyncStatus::ReportState::generating:
            return QStringLiteral("generating");
        case FirstSyncStatus::ReportState::noActivity:
            return QStringLiteral("noActivity");
        case FirstSyncStatus::ReportState::notListed:
            return QStringLiteral("notListed");
    }
    return {};
}

void LaunchStatusLog::logLaunchStatus() {
    const QList<TrackedApp> apps = m_store.storedApps();
    const DataPaths paths = m_store.paths();
    // Taken once, so that the ages in all lines of one launch are measured from the same moment.
    const QDateTime now = m_now();
    // m_lines holds a single future. Waiting for the earlier one before replacing it means that
    // the destructor's wait covers all the work; a second call blocks here until the first one's
    // work is done. On the first call the future is empty and the wait returns at once.
    m_lines.waitForFinished();
    m_lines = qsw::runOnWorker<QStringList>(
        this, m_cancel,
        [apps, paths, now] {
            // A log of the launch must not take time from the window's first frames, yet must be
            // written on a busy machine too: a higher nice value of this thread alone, not the idle
            // class, which runs only when nothing else wants the processor.
            ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 10);
            return statusLines(apps, paths, now);
        },
        [this](qsw::WorkerOutcome<QStringList> outcome) {
            // Without a value nothing is written and written() is not emitted, so a listener must
            // not count on the signal.
            if (!outcome.value) return;
            for (const QString& line : *outcome.value) m_writer(line);
            Q_EMIT written();
        },
        &m_reader);
}

// Collects into two lists, because the history lines belong after the lines of all apps. With one
// ordinary app and one demo app the result is the count, both apps' own lines, then a single
// history line for the ordinary app.
QStringList LaunchStatusLog::statusLines(const QList<TrackedApp>& apps, const DataPaths& paths,
                                         const QDateTime& now) {
    QStringList lines;
    lines << QStringLiteral("%1launch: %2 tracked app(s)").arg(QLatin1String(prefix)).arg(apps.size());
    // A store of this thread's own: the application's is the main thread's.
    SyncStateStore syncStates(paths);
    QStringList history;
    for (const TrackedApp& app : apps) {
        const QString ref = AppLog::reference(QStringLiteral("app"), app.id);
        const QString head = QLatin1String(prefix) + ref + QStringLiteral(": ");
        const AppSyncState state = syncStates.state(app.id, &app);
        std::optional<AppMetricsFile> metrics;
        std::optional<DataPath> cacheDirectory;
        std::optional<DataPath> listingFile;
        // All three values start empty and are filled in order, so an exception leaves the rest
        // unset and the loop goes on with this app. If the first path is refused, the app gets the
        // "no metrics" line below and the fixed "listing unread" line in the history.
        try {
            metrics = JsonFileRead<AppMetricsFile>::read(
                          paths.appFile(QStringLiteral("metrics"), app.id, QStringLiteral(".json")))
                          .value;
            cacheDirectory = paths.instanceCache().child(app.id);
            listingFile = paths.appFile(QStringLiteral("listing"), app.id, QStringLiteral(".json"));
        } catch (const DataPathError&) {
            // An identifier that names no file of ours has no files.
        }
        // Missing metrics are reported with the ages of the requests and of the last success,
        // which show how far the app got. In the other branch an empty daily map gives a dash as
        // its range, since it has no first or last key to read.
        if (!metrics) {
            lines << head + QStringLiteral(
                                "no metrics; reports requested %1; backfill requested %2; last success %3")
                                .arg(ageText(state.reportsRequestedAt, now),
                                     ageText(state.backfillRequestedAt, now),
                                     ageText(state.lastSyncSucceededAt, now));
        } else {
            // The map's keys are the days in ascending order.
            const QString range =
                metrics->daily.empty()
                    ? QStringLiteral("—")
                    : metrics->daily.begin()->first + QStringLiteral(" … ") + metrics->daily.rbegin()->first;
            const FirstSyncStatus first(metrics, state.snapshotRequestError);
            QStringList reports;
            for (const FirstSyncStatus::ReportLine& line : first.reportLines)
                reports.append(line.name + u':' + reportStateText(line.state));
            // Each chained arg() fills the lowest numbers still left, so the calls must keep the
            // order of the placeholders. The snapshot text can contain an error message; it goes
            // in together with the reports in one last call, so that a "%8" inside that message is
            // not taken for a placeholder.
            lines << head + QStringLiteral(
                                "%1 day(s) [%2], updated %3; reports %4 found/%5 missing/%6 pending; "
                                "snapshot=%7; %8")
                                .arg(qulonglong(metrics->daily.size()))
                                .arg(range, ageText(state.lastSyncedAt(
                                                        [&] { return std::optional(metrics->generatedAt); }),
                                                    now))
                                .arg(metrics->status.reportsFound.size())
                                .arg(metrics->status.reportsMissing.size())
                                .arg(metrics->status.instancesPending.size())
                                .arg(snapshotStateText(first.snapshot), reports.join(QStringLiteral(", ")));
            const SyncStatus::SnapshotStatus& snapshot = metrics->status.snapshot;
            lines << head + StatusSummaryText::snapshotStatusSummary(snapshot.present, snapshot.reports);
        }
        // Added after both branches, so an app without metrics still shows its errors. An app
        // without problems adds nothing.
        lines << syncProblemLines(ref, state);
        // Tested only here, so the demo app keeps its status and problem lines and lacks just the
        // history line. An unset flag counts as not a demo.
        if (app.isDemo.value_or(false)) continue;
        if (cacheDirectory && listingFile)
            history << historyStatusLine(ref, *cacheDirectory, *listingFile);
        else
            history << QLatin1String(prefix) + ref +
                           QStringLiteral(" store: listing unread; history: analytics database unreadable");
    }
    return lines + history;
}

// The four conditions are tested independently, so the result has between zero and four lines,
// always in this order. An unset flag counts as false.
QStringList LaunchStatusLog::syncProblemLines(const QString& reference, const AppSyncState& state) {
    QStringList lines;
    const QString head = QLatin1String(prefix) + reference + QStringLiteral(": ");
    if (state.lastError) lines << head + QStringLiteral("last sync failed: ") + *state.lastError;
    if (state.snapshotRequestError)
        lines << head + QStringLiteral("backfill request failed: ") + *state.snapshotRequestError;
    if (state.reportsNeedSwitchingOn.value_or(false))
        lines << head + QStringLiteral("reports need switching on (key can't create requests)");
    if (state.historyNeedsSwitchingOn.value_or(false))
        lines << head + QStringLiteral("history needs switching on (no usable snapshot)");
    return lines;
}

// Gives one line of the form "APP-STATUS <reference> <store summary>; history: <depths>", with no
// colon after the reference. The listing and the database are read separately, so a database that
// can't be loaded still leaves the store's part in the line.
QString LaunchStatusLog::historyStatusLine(const QString& reference, const DataPath& cacheDirectory,
                                           const DataPath& listingFile) {
    const QString store =
        StatusSummaryText::storeStatusSummary(JsonFileRead<ListingSnapshot>::read(listingFile).value);
    const QString head = QLatin1String(prefix) + reference + u' ' + store + QStringLiteral("; history: ");
    const auto depths = ReportHistoryDepthReader::load(cacheDirectory);
    if (!depths) return head + QStringLiteral("analytics database unreadable");
    return head + ReportHistoryDepthReader::summary(*depths);
}

}  // namespace orv
