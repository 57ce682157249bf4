#pragma once
// The agent's launch maintenance: before any sync may write an app's analytics database, convert the
// raw cache to gzip, import each app's older files into its analytics.sqlite once, re-derive stale
// days and republish the metrics file, and delete obsolete saved scans and staging files. The launch
// repair gate is closed from start() until the last step has run, whatever happened to single apps:
// a failing app is logged and skipped, and the gate always opens.
//
// The steps themselves belong to the analytics database and the sync engine; they are handed in as
// Steps (each defaults to doing nothing). They run on one worker thread in a fixed order; only
// `publish` runs on the main thread, one app at a time. The owner's destructor stops the run between
// steps and waits for the worker; the gate is opened then too.
#include <QFuture>
#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

#include "Model/Metrics/AppMetricsFile.h"
#include "Model/Metrics/DailyMetrics.h"
#include "utils/CancelToken.h"

namespace orv {

class DataStore;
class StartupRepairGate;

class LaunchMaintenance : public QObject {
    Q_OBJECT
public:
    // One tracked app, as the configuration held it at launch.
    struct Target {
        QString appID;
        QString cacheDir;       // cache/instances/<appID>; holds analytics.sqlite
        QString breakdownsDir;  // breakdowns/<appID>
        QString metricsURL;     // metrics/<appID>.json
        // The metrics file at launch; none when absent or unreadable.
        std::optional<AppMetricsFile> metrics;
    };
    struct Counts {
        int done = 0;
        int failed = 0;
    };
    // What the gzip migration of the raw cache left: converted and failed instances, and the apps
    // whose cache folder still holds a plain file. Only those apps' imports wait for a later launch.
    struct Migration {
        int done = 0;
        int failed = 0;
        QSet<QString> incompleteApps;
        // The migration itself failed: no app's cache is known to be converted.
        bool failedEverywhere = false;
        bool isCompleteFor(const QString& appID) const {
            return !failedEverywhere && !incompleteApps.contains(appID);
        }
    };
    // The days re-derived from the database, when a publication is due.
    struct Repair {
        std::optional<DailyMetricsByDay> projection;
        int replayedDates = 0;
    };
    // Every step but publish runs on the worker thread and may throw; the error is logged for that
    // app (or, for the migration, for the run) and the run goes on.
    struct Steps {
        // Converted and failed instances of both cache roots.
        std::function<Migration()> migrateToGzip;
        // True when it imported; false when analytics.sqlite existed already. The flag is whether
        // the gzip migration left nothing of this app unconverted.
        std::function<bool(const Target&, bool gzipMigrationComplete)> importAnalytics;
        // Only for apps that have an analytics.sqlite: marks an owed publication, opens the database,
        // repairs and logs the outcome.
        std::function<Repair(const Target&)> replay;
        // Main thread.
        std::function<void(const Target&, const DailyMetricsByDay& projection, bool notifyIfUnchanged)>
            publish;
        // Removed saved-scan folders (done) and staging databases (failed is unused: 0).
        std::function<Counts(const Target&)> removeSavedScans;
        std::function<int(const Target&)> removeStagingFiles;
        // Compact copies written for the app's metrics and sales metrics files that have none.
        std::function<int(const Target&)> compactCopies;
    };

    // The targets of the tracked apps, in configuration order.
    static QList<Target> targets(DataStore& store);
    // The agent's own steps over the data folder of `store`: the raw cache's gzip migration, the
    // one-time analytics import, the launch repair with its republication through the data store,
    // the removal of saved scans and staging files, and the compact copies the app's files lack. `store`
    // outlives the run.
    static Steps agentSteps(DataStore& store);

    LaunchMaintenance(StartupRepairGate& gate, Steps steps, QObject* parent = nullptr);
    ~LaunchMaintenance() override;

    // Closes the gate and starts the run; returns at once. Once per process.
    void start(const QList<Target>& targets);
    bool isRunning() const { return m_worker.isRunning(); }

Q_SIGNALS:
    // After the gate opened.
    void finished();

private:
    void run(const QList<Target>& targets);
    void publishOnMainThread(const Target& target, const DailyMetricsByDay& projection, bool notify);

    StartupRepairGate& m_gate;
    Steps m_steps;
    // Cancelled by the destructor, which waits for the run: it reads the steps and the gate.
    qsw::CancelToken m_cancel;
    QFuture<void> m_worker;
};

}  // namespace orv
