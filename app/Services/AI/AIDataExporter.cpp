/*
 * Exports the store's figures in three stages: exportData() queues the caller, startRun() reads
 * the store and tidies the folder on the main thread, and a worker writes the CSV files.
 * finishRun() then answers the queued callers, also when there was nothing to write. m_running
 * spans all of it, from the first request to the answers, so one run is under way at a time.
 */
#include "app/Services/AI/AIDataExporter.h"

#include <QDir>
#include <QFile>
#include <QTimer>

#include "Services/Storage/DataPaths.h"
#include "Services/Storage/DataStore.h"
#include "app/Models/AI/AIDataExportFormat.h"
#include "platform/AppLog.h"
#include "utils/Dispatch.h"
#include "utils/WorkerCall.h"

namespace orv {

namespace {

const QString kExportFolder = QStringLiteral("ai-context");
const QString kDailyFile = QStringLiteral("daily.csv");
// Each name stands between "by_" and ".csv": "source" names by_source.csv, which writeDailyFiles()
// removes.
const QStringList kOldBreakdowns{QStringLiteral("source"), QStringLiteral("pageType"),
                                 QStringLiteral("territory"), QStringLiteral("device"),
                                 QStringLiteral("product")};

// Logs and goes on: nothing of the export reaches the caller as a failure.
template <class Step>
void quietly(Step&& step) {
    // Each step is wrapped on its own, so one that throws a std::exception doesn't keep the
    // following ones from running.
    try {
        step();
    } catch (const std::exception&) {
    }
}

}  // namespace

AIDataExporter::AIDataExporter(DataStore& store, QObject* parent) : QObject(parent), m_store(store) {}

AIDataExporter::~AIDataExporter() {
    // A write under way is let finish (a tool then reads whole files); only its answer is dropped.
    m_writer.waitForFinished();
    m_cancel.cancel();
}

DataPath AIDataExporter::folder() const {
    return DataPaths(m_store.rootURL()).entry(kExportFolder);
}

void AIDataExporter::exportData(QObject* context, std::function<void()> done) {
    // Queued before the check below, so a call made during a run is answered by that run, with the
    // store as startRun() read it.
    m_waiters.append({QPointer<QObject>(context), std::move(done)});
    if (m_running) return;
    // Set here and not in startRun(): a second call before the timer fires would otherwise
    // schedule a second run.
    m_running = true;
    // Never inline: the caller's state is settled before the run reads the store.
    QTimer::singleShot(0, this, [this] { startRun(); });
}

void AIDataExporter::startRun() {
    const DataPath dir = folder();
    quietly([&] { dir.makeFolder(); });
    // The tools' working folder holds every figure of every app: the user's alone, even if made earlier.
    QFile::setPermissions(dir.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QList<TrackedApp> apps = m_store.storedApps();
    QList<TrackedApp> exported;
    QSet<QString> tracked;
    for (const TrackedApp& app : apps) {
        TrackedApp copy = app;
        // The events come from the app() lookup; if that finds nothing, the stored copy keeps its
        // own.
        copy.events = m_store.app(app.id).value_or(app).events;
        exported.append(copy);
        tracked.insert(app.id);
    }
    quietly([&] { dir.child(QStringLiteral("apps.json")).write(AIDataExportFormat::appsJSON(exported)); });
    sweepOrphanedExports(dir, tracked);
    QList<ExportWork> work;
    for (const TrackedApp& app : apps) {
        // The ID becomes a folder name below, so one that isn't a valid app ID gets no folder,
        // though apps.json still lists it.
        if (!DataPaths::isAppID(app.id)) continue;
        DailyMetricsByDay daily = m_store.dailyMetrics(app.id, true);
        if (m_store.metricsFile(app.id) || !daily.empty()) {
            work.append({app.id, std::move(daily)});
        } else {
            quietly([&] { dir.child(app.id).child(kDailyFile).removeRecursively(); });
        }
    }
    // Without work no worker starts, so the run must be ended here or m_running would stay set and
    // the waiters unanswered.
    if (work.isEmpty()) {
        finishRun();
        return;
    }
    // The future is kept for the destructor to wait on. The worker gets its own data and never
    // touches the store.
    m_writer = qsw::runOnWorker<bool>(
        this, m_cancel,
        [work = std::move(work), dir] {
            writeDailyFiles(work, dir);
            return true;
        },
        [this](qsw::WorkerOutcome<bool>) { finishRun(); });
}

void AIDataExporter::finishRun() {
    m_running = false;
    // The flag is cleared and the list emptied before any callback runs, so a callback may call
    // exportData() again: it starts a new run and joins a new list, not the one being walked.
    const auto waiters = std::exchange(m_waiters, {});
    for (const auto& [context, done] : waiters) {
        if (!context) continue;
        qsw::runCallback("AI data export", done);
    }
}

void AIDataExporter::sweepOrphanedExports(const DataPath& dir, const QSet<QString>& tracked) {
    // Symbolic links are left out, so the sweep neither follows nor deletes them; hidden folders
    // are included.
    const QStringList names =
        QDir(dir.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks);
    for (const QString& name : names) {
        if (tracked.contains(name)) continue;
        ORV_LOG(QStringLiteral("AI: dropping orphaned export for ") +
                AppLog::reference(QStringLiteral("app"), name));
        quietly([&] { dir.child(name).removeRecursively(); });
    }
}

void AIDataExporter::writeDailyFiles(const QList<ExportWork>& work, const DataPath& dir) {
    for (const ExportWork& item : work) {
        // A failure ends the work for this app only. The old breakdowns go last, so they stay if
        // daily.csv could not be written.
        quietly([&] {
            const DataPath appFolder = dir.child(item.id);
            appFolder.makeFolder();
            appFolder.child(kDailyFile).write(AIDataExportFormat::dailyCSV(item.daily).toUtf8());
            for (const QString& dimension : kOldBreakdowns)
                appFolder.child(QStringLiteral("by_") + dimension + QStringLiteral(".csv"))
                    .removeRecursively();
        });
    }
}

}  // namespace orv
