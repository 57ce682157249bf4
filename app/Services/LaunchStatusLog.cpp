/*
 * Writes a status summary of the tracked apps as single lines through m_writer. logLaunchStatus()
 * writes the sync and metrics lines straight away from the store, then hands the non-demo apps to
 * a pool thread, which reads their listing files and analytics databases. Those history lines come
 * back through a continuation on this object and so follow later. m_history holds the running
 * read; a new run and the destructor both wait for it.
 */
#include "app/Services/LaunchStatusLog.h"

#include <QtConcurrent>
#include <algorithm>

#include "Model/Listing/ListingSnapshot.h"
#include "Services/Aggregation/StatusSummaryText.h"
#include "Services/Analytics/ReportHistoryDepthReader.h"
#include "Services/Storage/DataPathError.h"
#include "Services/Storage/DataStore.h"
#include "Services/Storage/JsonFileRead.h"
#include "platform/AppLog.h"
#include "utils/Logger.h"

namespace orv {

namespace {

constexpr const char* prefix = "APP-STATUS ";

// The default writer. Redaction happens here and not where lines are built, so a writer passed to
// the constructor receives them unredacted, error texts included.
void logWithoutFileInfo(const QString& line) {
    qsw::Logger::log(AppLog::redact(line), QString(), 0, QString(), {qsw::Logger::Options::noFileInfo});
}

// What the pool thread needs for one app, copied so that it never reaches into the store. An empty
// path means that the app's id could not be turned into a file name.
struct HistoryTask {
    QString reference;
    std::optional<DataPath> cacheDirectory;
    std::optional<DataPath> listingFile;
};

}  // namespace

// An empty `writer` falls back to the application log. `now` has no fallback here and must be
// callable by the time logLaunchStatus() runs.
LaunchStatusLog::LaunchStatusLog(DataStore& store, Writer writer, std::function<QDateTime()> now,
                                 QObject* parent)
    : QObject(parent),
      m_store(store),
      m_writer(writer ? std::move(writer) : Writer(&logWithoutFileInfo)),
      m_now(std::move(now)) {}

// Blocks until a running history read has finished, so no read outlives this object.
LaunchStatusLog::~LaunchStatusLog() {
    m_history.waitForFinished();
}

// Switches from hours to days at 24 hours: 90 minutes gives "1.5h ago", 36 hours gives "1.5d ago".
// A time later than `now` comes out as negative hours.
QString LaunchStatusLog::ageText(const std::optional<QDateTime>& since, const QDateTime& now) {
    if (!since) return QStringLiteral("never");
    const double hours = static_cast<double>(since->msecsTo(now)) / 3'600'000.0;
    if (hours < 24) return QString::asprintf("%.1fh ago", hours);
    return QString::asprintf("%.1fd ago", hours / 24.0);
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
    // Reached only by a value that has no case above; the text is then empty.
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
    // Taken once, so all ages in one run are measured from the same moment.
    const QDateTime now = m_now();
    m_writer(QStringLiteral("%1launch: %2 tracked app(s)").arg(QLatin1String(prefix)).arg(apps.size()));
    for (const TrackedApp& app : apps) {
        const QString ref = AppLog::reference(QStringLiteral("app"), app.id);
        const QString head = QLatin1String(prefix) + ref + QStringLiteral(": ");
        const AppSyncState state = m_store.syncState().state(app.id, &app);
        const std::optional<AppMetricsFile> metrics = m_store.metricsFile(app.id);
        // Without a metrics file the line shows how far the requests got: when reports and
        // backfill were asked for and when a sync last succeeded, each "never" if unset.
        if (!metrics) {
            m_writer(
                head +
                QStringLiteral("no metrics; reports requested %1; backfill requested %2; last success %3")
                    .arg(ageText(state.reportsRequestedAt, now), ageText(state.backfillRequestedAt, now),
                         ageText(state.lastSyncSucceededAt, now)));
        } else {
            // The map's keys are the days in ascending order.
            const QString range =
                metrics->daily.empty()
                    ? QStringLiteral("—")
                    : metrics->daily.begin()->first + QStringLiteral(" … ") + metrics->daily.rbegin()->first;
            const FirstSyncStatus first(metrics, state.snapshotRequestError);
            QStringList lines;
            for (const FirstSyncStatus::ReportLine& line : first.reportLines)
                lines.append(line.name + u':' + reportStateText(line.state));
            // The snapshot text, which can contain an error message, and the report names go in
            // with the last call, which fills both places in one step. A "%8" inside an error
            // message is therefore not taken for a place marker.
            m_writer(head +
                     QStringLiteral("%1 day(s) [%2], updated %3; reports %4 found/%5 missing/%6 pending; "
                                    "snapshot=%7; %8")
                         .arg(qulonglong(metrics->daily.size()))
                         .arg(range, ageText(metrics->generatedAt, now))
                         .arg(metrics->status.reportsFound.size())
                         .arg(metrics->status.reportsMissing.size())
                         .arg(metrics->status.instancesPending.size())
                         .arg(snapshotStateText(first.snapshot), lines.join(QStringLiteral(", "))));
            const SyncStatus::SnapshotStatus& snapshot = metrics->status.snapshot;
            m_writer(head + StatusSummaryText::snapshotStatusSummary(snapshot.present, snapshot.reports));
        }
        // Runs with or without metrics, since a failed first sync may be the reason there are
        // none.
        logSyncProblems(app.id, ref);
    }
    QList<TrackedApp> history;
    // Demo apps get no history line; an app whose isDemo is unset counts as a real one.
    std::copy_if(apps.begin(), apps.end(), std::back_inserter(history),
                 [](const TrackedApp& app) { return !app.isDemo.value_or(false); });
    logHistoryStatus(history);
}

// The four checks are independent, so an app can get several lines, or none when nothing is
// recorded.
void LaunchStatusLog::logSyncProblems(const QString& appID, const QString& reference) {
    const AppSyncState state = m_store.syncState().state(appID);
    const QString head = QLatin1String(prefix) + reference + QStringLiteral(": ");
    if (state.lastError) m_writer(head + QStringLiteral("last sync failed: ") + *state.lastError);
    if (state.snapshotRequestError)
        m_writer(head + QStringLiteral("backfill request failed: ") + *state.snapshotRequestError);
    if (state.reportsNeedSwitchingOn.value_or(false))
        m_writer(head + QStringLiteral("reports need switching on (key can't create requests)"));
    if (state.historyNeedsSwitchingOn.value_or(false))
        m_writer(head + QStringLiteral("history needs switching on (no usable snapshot)"));
}

// Resolves the paths on the calling thread, where the store is used, and leaves the file and
// database reading to the pool. With no apps it returns without touching an earlier read.
void LaunchStatusLog::logHistoryStatus(const QList<TrackedApp>& apps) {
    if (apps.isEmpty()) return;
    QList<HistoryTask> tasks;
    const DataPaths& paths = m_store.paths();
    for (const TrackedApp& app : apps) {
        HistoryTask task;
        task.reference = AppLog::reference(QStringLiteral("app"), app.id);
        try {
            // If the second path throws, the first is already set, which is why the worker checks
            // both before reading.
            task.cacheDirectory = paths.instanceCache().child(app.id);
            task.listingFile = paths.appFile(QStringLiteral("listing"), app.id, QStringLiteral(".json"));
        } catch (const DataPathError&) {
            // An identifier that names no file of ours: the line says the database could not be read.
        }
        tasks.append(task);
    }
    // A second run blocks here until the earlier read is done, so two reads never overlap and
    // m_history can be replaced without losing track of one.
    m_history.waitForFinished();
    // Captures the tasks by value and not `this`, so the pool thread shares no state with the
    // object. Lines keep the order of the apps.
    m_history = QtConcurrent::run([tasks] {
        QStringList lines;
        for (const HistoryTask& task : tasks) {
            if (task.cacheDirectory && task.listingFile)
                lines.append(historyStatusLine(task.reference, *task.cacheDirectory, *task.listingFile));
            else
                lines.append(
                    QLatin1String(prefix) + task.reference +
                    QStringLiteral(" store: listing unread; history: analytics database unreadable"));
        }
        return lines;
    });
    // With this object as context the continuation runs on its thread, not on the pool, so
    // m_writer needn't cope with calls from a pool thread. The lines appear only once that
    // thread's event loop runs.
    m_history.then(this, [this](const QStringList& lines) {
        for (const QString& line : lines) m_writer(line);
    });
}

// Called on the pool thread, so it works from its arguments alone. The listing part is built first
// and kept even when the analytics database can't be loaded; only the history part then says so.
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
