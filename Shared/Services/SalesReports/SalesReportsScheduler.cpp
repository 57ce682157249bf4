/*
 * Turns the accounts in the data store into a list of jobs, works through them on the serial
 * worker and applies the results on the main thread. run() takes the snapshot, perform() and
 * project() do the slow file and network work from it, finish() applies one account's result and
 * endPass() closes the pass. m_isRunning, m_checkAgain and m_projections need no lock because the
 * main thread alone touches them. An account is projected only when its archive signature changed
 * or its last projection no longer stands.
 */
#include "Services/SalesReports/SalesReportsScheduler.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <cmath>

#include "Model/Accounts/Account.h"
#include "Services/ASC/ASCServerInterface.h"
#include "Services/SalesReports/ASCSalesReportSource.h"
#include "Services/SalesReports/SalesMetricsProjection.h"
#include "Services/SalesReports/SalesReportArchive.h"
#include "Services/Storage/DataStore.h"
#include "Services/Storage/DataStoreChanges.h"
#include "Services/Storage/NotificationCenter.h"
#include "Services/Storage/SalesMetricsStore.h"
#include "platform/AppLog.h"
#include "platform/DayMath.h"
#include "platform/JsonCoding.h"
#include "platform/KeychainStore.h"
#include "platform/ProcessMemory.h"
#include "utils/Dispatch.h"

namespace orv {

namespace {

QSet<QString> idsOf(const QList<TrackedApp>& apps) {
    QSet<QString> ids;
    for (const TrackedApp& app : apps) ids.insert(app.id);
    return ids;
}

bool isImported(const Account& account) {
    return !account.keyId.isEmpty() && account.effectiveVendorNumber().has_value();
}

}  // namespace

// What the worker needs of one account, taken on the main thread when the pass starts.
struct SalesReportsScheduler::Job {
    Account account;
    // False for an account that is only projected from the archive it already has; perform() then
    // skips the import and the rate update.
    bool import = false;
    QSet<QString> trackedApps;
    // The account's last projection stands (projectionIsCurrent).
    bool projectionCurrent = false;
};

struct SalesReportsScheduler::JobResult {
    QUuid accountID;
    bool projected = false;
    // The app set the projection was made for, which may differ from the one tracked when the
    // result arrives. finish() keeps it in m_projections, so an app added or removed during the
    // pass makes the next projectionIsCurrent() fail.
    QSet<QString> apps;
    SalesMetricsProjection::Result projection;
    bool retrySoon = false;
    bool notify = false;
};

// m_options and m_paths are const, so the worker can read them without a lock.
SalesReportsScheduler::SalesReportsScheduler(DataStore& store, NotificationCenter& notifications,
                                             Options options, QObject* parent)
    : QObject(parent),
      m_store(store),
      m_notifications(notifications),
      m_options(std::move(options)),
      m_paths(store.paths()) {
    // A stop of the program ends the running pass at once, not only when the scheduler goes.
    if (QCoreApplication* application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this, [this] { m_cancel.cancel(); });
}

SalesReportsScheduler::~SalesReportsScheduler() {
    // A pass still running sees the cancel; the worker is joined after this body.
    m_cancel.cancel();
}

// The factory holds its own copy of the keychain object and does not depend on the reference
// passed here. Each call builds a new client and moves it into the source, which then owns it.
SalesReportsScheduler::SourceFactory SalesReportsScheduler::ascSource(const KeychainStore& keychain) {
    return [keychain](const Account& account,
                      const qsw::CancelToken& cancel) -> std::unique_ptr<SalesReportSource> {
        auto client = std::make_unique<ASCServerInterface>(account, keychain);
        return std::make_unique<ASCSalesReportSource>(std::move(client), cancel);
    };
}

// A second call makes no second timer but does queue another delayed pass.
void SalesReportsScheduler::start() {
    if (!m_timer) {
        m_timer = new QTimer(this);
        m_timer->setInterval(std::chrono::seconds(hourlyInterval));
        // The hourly pass has minutes of slack, so the system may batch the wake-up.
        m_timer->setTimerType(Qt::VeryCoarseTimer);
        connect(m_timer, &QTimer::timeout, this,
                [this] { qsw::runCallback("sales timer", [this] { run(); }); });
        m_timer->start();
    }
    runAfterPause(startDelay);
}

// The work captures this. The default path passes the scheduler along as context; a delay supplied
// in the options has no such tie and must not run the work once the scheduler is gone.
void SalesReportsScheduler::runAfterPause(double seconds) {
    auto work = [this] { run(); };
    if (m_options.delay)
        m_options.delay(seconds, work);
    else
        qsw::mainAsync(this, seconds, work);
}

std::optional<SalesReportImportState> SalesReportsScheduler::importState(const QUuid& accountID) const {
    return SalesReportArchive(m_paths).state(accountID);
}

QStringList SalesReportsScheduler::archiveSignature(
    const QUuid& accountID, const std::optional<SalesReportImportState>& state) const {
    const SalesReportArchive archive(m_paths);
    QStringList signature;
    for (SalesReportKind kind : SalesReportKind::allCases()) {
        for (const QString& day : archive.days(accountID, kind))
            signature.append(kind.rawValue() + u' ' + day);
        if (!state) continue;
        const auto empty = state->emptyDays.find(kind);
        if (empty == state->emptyDays.end()) continue;
        // The word "empty" keeps a day without a report apart from a stored one: when 2024-05-01
        // moves from the empty days to a file, its entry changes and the two signatures differ.
        // Only names are compared, so a file rewritten for the same day leaves the signature
        // equal.
        for (const QString& day : empty->second)
            signature.append(kind.rawValue() + QStringLiteral(" empty ") + day);
    }
    return signature;
}

QSet<QString> SalesReportsScheduler::trackedAppIDs(const QUuid& accountID) const {
    return idsOf(m_store.apps(accountID));
}

// m_projections starts out empty, so after a program start an account counts as not current until
// a projection of it has saved, even when no report is new.
bool SalesReportsScheduler::projectionIsCurrent(const QUuid& accountID) const {
    const auto projected = m_projections.constFind(accountID);
    if (projected == m_projections.constEnd() || projected->apps != trackedAppIDs(accountID)) return false;
    const SalesMetricsStore metrics(m_paths);
    // Checks the apps that were given days, not the whole tracked set. An app without sales may
    // have no file, and testing it too could force a projection in every pass.
    for (const QString& appID : projected->mapped)
        if (!QFileInfo::exists(metrics.fileURL(appID).path())) return false;
    return true;
}

// An importing account is left out because its import job decides about the projection itself;
// listing it here would give it two jobs in one pass. Without an import state there is taken to be
// no archive to project.
bool SalesReportsScheduler::needsProjection(const Account& account, const QList<Account>& importing) const {
    for (const Account& imported : importing)
        if (imported.id == account.id) return false;
    if (!importState(account.id)) return false;
    return !projectionIsCurrent(account.id);
}

void SalesReportsScheduler::run() {
    if (m_isRunning) {
        m_checkAgain = true;
        return;
    }
    const QList<Account> accounts = m_store.accounts();
    QList<Account> importing;
    for (const Account& account : accounts)
        if (isImported(account)) importing.append(account);
    QList<Job> jobs;
    const auto jobFor = [&](const Account& account, bool import) {
        Job job;
        job.account = account;
        job.import = import;
        job.trackedApps = trackedAppIDs(account.id);
        // Judged here because it reads the data store and m_projections, which the worker must not
        // touch.
        job.projectionCurrent = projectionIsCurrent(account.id);
        return job;
    };
    for (const Account& account : importing) jobs.append(jobFor(account, true));
    for (const Account& account : accounts)
        if (needsProjection(account, importing)) jobs.append(jobFor(account, false));
    // Nothing has been marked as running yet, so an idle pass emits neither signal and needs no
    // endPass().
    if (jobs.isEmpty()) return;

    m_isRunning = true;
    Q_EMIT passStarted();
    m_worker.async([this, jobs] {
        for (const Job& job : jobs) {
            if (m_cancel.isCancelled()) break;
            JobResult result;
            // A job that fails with an exception hands no result over; the loop goes on with the
            // next account.
            if (!qsw::runCallback("sales import", [&] { result = perform(job); })) continue;
            qsw::mainAsync(this, [this, result] { finish(result); });
        }
        // Posted after the accounts' results and also after a cancelled loop, so m_isRunning does
        // not stay set while the main thread still takes work.
        qsw::mainAsync(this, [this] { endPass(); });
    });
}

SalesReportsScheduler::JobResult SalesReportsScheduler::perform(const Job& job) const {
    const QUuid accountID = job.account.id;
    JobResult result;
    result.accountID = accountID;
    result.apps = job.trackedApps;
    const auto now = [this] { return currentTime(); };

    if (!job.import) {
        result.projection = project(accountID, job.trackedApps);
        result.projected = true;
        result.retrySoon = result.projection.failed;
        return result;
    }

    const std::optional<QString> vendor = job.account.effectiveVendorNumber();
    if (!vendor) return result;
    // Read before the import, which rewrites the state; the old error, the old completion and the
    // old signature are compared with the new ones below.
    const std::optional<SalesReportImportState> stateBefore = importState(accountID);
    const bool hadError = stateBefore && stateBefore->lastError;
    const QStringList before = archiveSignature(accountID, stateBefore);
    // Whole days since 1970 in UTC: 1700000000 seconds / 86400 is 19675.9, floored to 19675, which
    // is 2023-11-14. The value is fixed for the job, so an import running past midnight and the
    // rate update after it use the same day.
    const QString today = DayMath::dayString(qint64(std::floor(double(now().toSecsSinceEpoch()) / 86400.0)));
    AppLog::log(QStringLiteral("Sales reports: importing for %1").arg(Account::logReference(accountID)),
                __FILE__, __LINE__, "importReports(for:)");

    // Starts as failed, so an exception from makeSource takes the failure branch below.
    SalesReportImport::Outcome outcome{SalesReportImport::Outcome::Kind::failed, {}};
    const SalesReportImport import(SalesReportArchive(m_paths), accountID, *vendor, m_options.pace);
    try {
        const std::unique_ptr<SalesReportSource> source = m_options.makeSource(job.account, m_cancel);
        outcome = import.run(
            today, now,
            [&](SalesReportKind kind, const QString& day) { return source->fetch(kind, day, *vendor); },
            m_cancel, m_options.pause);
    } catch (const std::exception& e) {
        // Only the making of the source can get here (the run never throws); counted as a failed
        // run that left no state behind.
        AppLog::log(QStringLiteral("Sales reports: couldn\u2019t start the import for %1: %2")
                        .arg(Account::logReference(accountID), QString::fromUtf8(e.what())),
                    __FILE__, __LINE__, "importReports(for:)");
    }

    // A stop ends the pass here: the next one takes up the rates and the projection.
    if (m_cancel.isCancelled()) return result;
    // Only the run writes the state: the rate update and the projection leave it alone.
    const std::optional<SalesReportImportState> state = importState(accountID);
    // Rates are brought up to date before the projection, which loads them from the same file.
    // After a failed import they stay as they are, but a projection can still follow.
    if (outcome.kind != SalesReportImport::Outcome::Kind::failed) {
        const QStringList days = SalesReportImport::lastYearDays(today);
        ExchangeRateStore(ExchangeRateStore::standardFile(m_paths), m_options.rateServiceURL)
            .ensure(days.last(), days.first(), now(), m_options.rateFetch, m_cancel);
        if (m_cancel.isCancelled()) return result;
    } else {
        // A state that could not be saved says nothing of this run's failure.
        result.retrySoon = !outcome.stateSaved || !state || !state->lastError ||
                           (state->failingSince &&
                            (!state->lastErrorAt || state->failingSince->secsTo(*state->lastErrorAt) < 300));
    }

    // Taken from the state read back after the import. Reports stored before a failure change it
    // too, so a partly successful run still reaches the metric files.
    const QStringList after = archiveSignature(accountID, state);
    if (!(after == before && job.projectionCurrent)) {
        result.projection = project(accountID, job.trackedApps);
        result.projected = true;
        if (result.projection.failed) result.retrySoon = true;
    }
    // The status of the account's apps changes with an error, and with the first import done (the
    // application says while it runs).
    const bool completed = state && state->completedAt && !(stateBefore && stateBefore->completedAt);
    // An error that is new, persists or has just cleared is announced, and so is the first
    // completion. A later run without an error before or after it stays silent.
    result.notify = (state && state->lastError) || hadError || completed;
    return result;
}

SalesMetricsProjection::Result SalesReportsScheduler::project(const QUuid& accountID,
                                                              const QSet<QString>& apps) const {
    const ExchangeRates rates = ExchangeRateStore(ExchangeRateStore::standardFile(m_paths)).load();
    SalesMetricsProjection::Result result =
        SalesMetricsProjection::project(SalesMetricsStore(m_paths), SalesReportArchive(m_paths), accountID,
                                        apps, rates, currentTime(), m_cancel);
    // A year of reports went through the heap: give what it freed back before the scheduler idles.
    ProcessMemory::releaseFreeHeap();
    return result;
}

QDateTime SalesReportsScheduler::currentTime() const {
    return m_options.now ? m_options.now() : QDateTime::currentDateTimeUtc();
}

// Runs once for each job that produced a result, while later accounts may still be at work on the
// worker. The store may have changed since the snapshot, so apps are looked up again by
// identifier.
void SalesReportsScheduler::finish(const JobResult& result) {
    if (result.projected) {
        // A projection that could not save is made again by the next pass, whatever changed.
        if (result.projection.failed)
            m_projections.remove(result.accountID);
        else
            m_projections.insert(result.accountID, Projection{result.apps, result.projection.mapped});
        // Handled even when the projection failed, since the apps listed here changed all the
        // same.
        const QStringList& changed = result.projection.changed;
        const SalesMetricsStore metrics(m_paths);
        for (const QString& appID : changed) {
            if (!m_store.app(appID)) {
                // Untracked while the projection ran: the file it just wrote has no owner.
                try {
                    metrics.remove(appID);
                } catch (const std::exception&) {
                }
            } else {
                m_store.invalidateMetrics(appID);
            }
        }
        // A second loop, so the caches of all changed apps are dropped before the first review can
        // read any of them. The app is looked up afresh because an earlier review may have altered
        // the store. Demo apps are not reviewed.
        for (const QString& appID : changed) {
            const std::optional<TrackedApp> app = m_store.app(appID);
            if (app && app->isDemo != true && m_options.review)
                qsw::runCallback("sales review", [&] { m_options.review(*app); });
        }
        if (!changed.isEmpty())
            AppLog::log(QStringLiteral("Sales reports: mapped days changed for %1 app(s) of %2")
                            .arg(changed.size())
                            .arg(Account::logReference(result.accountID)),
                        __FILE__, __LINE__, "project(_:)");
    }
    // Each such account queues its own delayed run; those that fall into a running pass merge into
    // one further pass through m_checkAgain.
    if (result.retrySoon) runAfterPause(failureRetryDelay);
    if (result.notify)
        for (const TrackedApp& app : m_store.apps(result.accountID))
            DataStoreChanges::announce(m_notifications, &DataStoreChanges::syncStateChanged, app.id);
}

void SalesReportsScheduler::endPass() {
    // Cleared before anything else, or the run() below would only ask for another pass.
    // m_checkAgain is likewise reset before that call, otherwise each pass would start the next
    // one without end.
    m_isRunning = false;
    Q_EMIT passFinished();
    if (m_checkAgain) {
        m_checkAgain = false;
        run();
    }
}

}  // namespace orv
