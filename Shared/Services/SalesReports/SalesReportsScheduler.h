#pragma once
// The agent's driver of the sales report import. Shortly after start-up, every hour, after a
// configuration change and once more after a fresh failure it makes a pass over the configured App
// Store Connect accounts: for each one with a key identifier and a vendor number it runs the import
// of the last 365 days (SalesReportImport), brings the exchange rates up to date for those days,
// projects the archive into the apps' sales metric files when something changed, hands every app
// whose sales days changed to the insight review, and posts syncStateDidChange for the account's
// apps when its import status may have changed. Accounts that are not imported but have an archive
// are projected again whenever their tracked apps differ from the ones last projected. For either, a
// projection is made again when an app it gave days has lost its file, and after one that could not
// save; such a failure, like an import whose state could not be saved, asks for the pass 305
// seconds later.
//
// Threads: the scheduler, its state and every data-store call live on the main thread. A pass first
// takes, on the main thread, a snapshot of the accounts and apps it needs; the imports, the rate
// update and the projections then run, one account after the other, on the scheduler's one serial
// "sales" worker, which gets only values (file locations, the snapshot) and never touches the data
// store. Each account's results come back to the main thread, where the metric caches are dropped,
// reviews requested and notifications posted. Passes never overlap: run() during a pass asks for
// exactly one further pass, started as soon as the current one ends.
//
// The application's aboutToQuit and the destructor cancel the running pass: its requests end, and
// neither rates nor a projection follow. The destructor waits for the worker; results still on their
// way to the main thread are then dropped. Nothing here throws.
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUuid>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "Model/Accounts/Account.h"
#include "Model/Accounts/TrackedApp.h"
#include "Model/Sales/SalesReportImportState.h"
#include "Services/SalesReports/ExchangeRateStore.h"
#include "Services/SalesReports/SalesMetricsProjection.h"
#include "Services/SalesReports/SalesReportImport.h"
#include "Services/SalesReports/SalesReportSource.h"
#include "Services/Storage/DataPaths.h"
#include "utils/CancelToken.h"
#include "utils/SerialQueue.h"

namespace orv {

class DataStore;
class KeychainStore;
class NotificationCenter;

class SalesReportsScheduler : public QObject {
    Q_OBJECT
public:
    // Makes an account's report source on the sales worker, where it is also used and destroyed.
    using SourceFactory = std::function<std::unique_ptr<SalesReportSource>(const Account& account,
                                                                           const qsw::CancelToken& cancel)>;
    // Runs `work` on the main thread after `seconds` (a monotonic timer).
    using Delay = std::function<void(double seconds, std::function<void()> work)>;

    struct Options {
        // Required: where the reports come from (ascSource in the agent).
        SourceFactory makeSource;
        // The current time; called on the sales worker. Default: the system clock.
        std::function<QDateTime()> now;
        // Default: a single-shot timer bound to the scheduler's life.
        Delay delay;
        // Asks the insight review to look at an app whose sales days changed; called on the main
        // thread, one app after the other. Default: nothing.
        std::function<void(const TrackedApp& app)> review;
        // The exchange-rate service setting (ExchangeRateStore); absent for the default service.
        std::optional<QString> rateServiceURL;
        // Replaces the rate store's own request (tests); called on the sales worker.
        ExchangeRateStore::Fetch rateFetch;
        // The pause between two report requests of a run.
        std::chrono::milliseconds pace{300};
        // Replaces the real pause (tests).
        SalesReportImport::Pause pause;
    };

    static constexpr int hourlyInterval = 3600;
    static constexpr double startDelay = 90;
    static constexpr double configChangeDelay = 2;
    static constexpr double failureRetryDelay = 305;

    // `store` and `notifications` must outlive the scheduler; both belong to the main thread.
    SalesReportsScheduler(DataStore& store, NotificationCenter& notifications, Options options,
                          QObject* parent = nullptr);
    ~SalesReportsScheduler() override;

    // App Store Connect's daily sales report request for the account, signed with its key from
    // `keychain`, against ASCServerInterface::apiBaseURL().
    static SourceFactory ascSource(const KeychainStore& keychain);

    // Once per process: the hourly timer and the first pass 90 seconds later.
    void start();
    // Starts a pass, or marks that another one is wanted. Returns at once.
    void run();
    // run() after `seconds`: 2 after a configuration change, 305 after a fresh failure.
    void runAfterPause(double seconds);

    bool isRunning() const { return m_isRunning; }
    const QTimer* timer() const { return m_timer; }

    // The account's import state; none when missing or unreadable.
    std::optional<SalesReportImportState> importState(const QUuid& accountID) const;
    // What tells whether an account's archive changed, from file names and the empty days of its
    // import state `state`.
    QStringList archiveSignature(const QUuid& accountID,
                                 const std::optional<SalesReportImportState>& state) const;
    QSet<QString> trackedAppIDs(const QUuid& accountID) const;
    // Whether the account's last projection in this process stands: made for the apps tracked now,
    // and every app it gave days still has its file.
    bool projectionIsCurrent(const QUuid& accountID) const;
    bool needsProjection(const Account& account, const QList<Account>& importing) const;

Q_SIGNALS:
    // Once per pass that starts, and once when it has ended on the main thread.
    void passStarted();
    void passFinished();

private:
    struct Job;
    struct JobResult;
    // Runs on the sales worker.
    JobResult perform(const Job& job) const;
    SalesMetricsProjection::Result project(const QUuid& accountID, const QSet<QString>& apps) const;
    // Options::now, or the system clock.
    QDateTime currentTime() const;
    // Main thread: what follows an account's work.
    void finish(const JobResult& result);
    void endPass();

    DataStore& m_store;
    NotificationCenter& m_notifications;
    const Options m_options;
    // A copy of the store's paths: the worker reads and writes files through it, never the store.
    const DataPaths m_paths;
    QTimer* m_timer = nullptr;
    bool m_isRunning = false;
    bool m_checkAgain = false;
    // Per account, its last projection in this process that saved.
    struct Projection {
        // The tracked apps handed to it.
        QSet<QString> apps;
        // Those it gave days.
        QSet<QString> mapped;
    };
    QHash<QUuid, Projection> m_projections;
    qsw::CancelToken m_cancel;
    // The serial sales worker: one thread, so imports and projections never overlap. Declared last,
    // so it is joined before the members its passes use go.
    qsw::SerialQueue m_worker{"sales pass"};
};

}  // namespace orv
