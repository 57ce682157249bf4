// The refresh scheduler's network recovery, history (snapshot) requests and milestones.
#include <algorithm>

#include "Catalog/ReportSpec.h"
#include "Services/ASC/ASCErrorText.h"
#include "Services/Analytics/ReportHistoryDepthReader.h"
#include "Services/Storage/DataStore.h"
#include "Services/Storage/NotificationCenter.h"
#include "agent/AgentBackends.h"
#include "agent/HistoryWait.h"
#include "agent/Milestones.h"
#include "agent/OfflineError.h"
#include "agent/RefreshFollowUps.h"
#include "agent/RefreshScheduler.h"
#include "platform/AppLog.h"
#include "utils/Dispatch.h"
#include "utils/HTTPError.h"
#include "utils/ListExtras.h"
#include "utils/WorkerCall.h"

namespace orv {

namespace {

const QString kSnapshotAccessType = QStringLiteral("ONE_TIME_SNAPSHOT");
// Goes in front of the error text in snapshotRequestError for automatic requests;
// requestBackfillOutcome returns its message without it.
const QString kHistoryFailurePrefix = QStringLiteral("Historical data couldn’t be requested: ");

// Whether an existing snapshot request can still deliver the window: its catalogue reports have
// produced nothing yet, or at least one has an instance inside the window.
bool snapshotRequestIsUsable(BackfillClient& client, const QString& requestID, const QString& since,
                             const qsw::CancelToken& cancel) {
    // A request whose report list can't be read counts as unusable. The error goes no further, so
    // the caller simply tries its next request.
    QList<BackfillClient::Report> reports;
    try {
        reports = client.analyticsReports(requestID, cancel);
    } catch (...) {
        return false;
    }
    // A request with no reports yet may still fill up, so it counts as usable.
    if (reports.isEmpty()) return true;
    const auto& catalogue = ReportSpec::byName();
    // These two flags record why a report did not settle the question. With three reports, one
    // empty, one whose dates can't be read and one with only old days, both end up true and the
    // answer is false. With empty reports alone, both stay false and the answer is true.
    bool failed = false;
    bool stale = false;
    for (const BackfillClient::Report& report : reports) {
        // Reports outside the catalogue are not asked for their dates and set no flag, so a
        // request holding nothing else still counts as usable.
        if (!catalogue.contains(report.name)) continue;
        QStringList dates;
        try {
            dates = client.instanceDates(report.id, cancel);
        } catch (...) {
            // One unreadable report doesn't end the search, because a later one may still have a
            // day inside the window and return true.
            failed = true;
            continue;
        }
        if (dates.isEmpty()) continue;
        // Days are compared as text, which matches date order only while both sides use the same
        // fixed-width, year-first form. A day equal to the window's start counts as inside.
        if (std::any_of(dates.begin(), dates.end(), [&](const QString& day) { return day >= since; }))
            return true;
        stale = true;
    }
    // Reached when no report had a day inside the window. One failed look-up or one report with
    // only older days is enough to reject the request.
    return !failed && !stale;
}

}  // namespace

// What the main thread knows before a history request goes out.
struct RefreshScheduler::BackfillInputs {
    QString appID;
    Account account;
    bool hasData = false;
    // Copied from historyNeedsSwitchingOn. A flagged app skips the quick adoption of an existing
    // request, so each new attempt tests again whether the key may create one.
    bool flagged = false;
    QString windowStart;
};

// Carries the worker's verdict to applyBackfillResult on the main thread. failureText and offline
// are filled in only for fail; the other outcomes leave them at their defaults.
struct RefreshScheduler::BackfillResult {
    enum class Outcome { adopt, confirm, fail, needsSwitchingOn };
    Outcome outcome = Outcome::fail;
    QString failureText;
    bool offline = false;
};

// ---- network recovery ----

void RefreshScheduler::pathChanged(bool satisfied) {
    // Only a change from unsatisfied to satisfied can start a recovery. Losing the path just
    // records the fact: a pending wait keeps running, and runConnectivityRecovery checks the flag
    // when it ends.
    if (!satisfied) {
        m_pathSatisfied = false;
        return;
    }
    const bool wasSatisfied = m_pathSatisfied;
    m_pathSatisfied = true;
    if (wasSatisfied) return;
    // Four kinds of leftover work count: failed app refreshes, history requests that failed
    // offline, ratings errors and report failures that can be retried. With none of them, no wait
    // is started.
    const bool hasWork = !m_connectivityRetryAppIDs.isEmpty() ||
                         !m_connectivityBackfillRetryAppIDs.isEmpty() ||
                         m_followUps.hasAppsWithRatingsError() || m_followUps.hasRetryableReportFailure();
    if (!hasWork) return;
    // Replacing the pending wait cancels it: a quick down-up-down-up leaves one recovery.
    m_connectivityRetryTask = m_clock.after(recoveryPause, [this] { runConnectivityRecovery(); });
}

void RefreshScheduler::runConnectivityRecovery() {
    // The path may have dropped again during the pause. Nothing is lost by returning, since the
    // retry sets are untouched and the next return of the path schedules a new wait.
    if (!m_pathSatisfied) return;
    // Retired from the event loop: this call runs inside the wait being retired.
    std::shared_ptr<SchedulerClock::Wait> spent(std::move(m_connectivityRetryTask));
    // The empty closure shares ownership of the wait, so the wait outlives the local pointer that
    // goes away when this function returns.
    later([spent] {});
    // The stages run in order: app refreshes one after another, then history requests, then
    // ratings and reports. Both retry lists are sorted copies, so changes to the sets during the
    // run can't disturb the iteration.
    retryAppsAfterConnectivity(qsw::sortedList(m_connectivityRetryAppIDs), [this] {
        retryBackfillsAfterReconnect([this] {
            m_followUps.retryFailedRatings();
            m_followUps.retryFailedReports();
        });
    });
}

// Walks the list through callbacks: for A, B, C it starts A and hands B, C to A's completion. A
// path in retryAfterConnectivity that failed to call its completion would stall the remaining apps
// and every later stage.
void RefreshScheduler::retryAppsAfterConnectivity(QStringList appIDs, Done done) {
    if (appIDs.isEmpty()) {
        if (done) done();
        return;
    }
    const QString appID = appIDs.takeFirst();
    retryAfterConnectivity(appID, [this, appIDs, done] { retryAppsAfterConnectivity(appIDs, done); });
}

void RefreshScheduler::retryAfterConnectivity(const QString& appID, Done done) {
    // The early exits complete through later() instead of directly, so a long run of skipped apps
    // doesn't nest one call inside another.
    auto finish = [this, done] {
        if (done) later(done);
    };
    // The id comes from a copy of the set made when recovery began, so it may have been dropped
    // while earlier apps were being refreshed.
    if (!m_connectivityRetryAppIDs.contains(appID)) return finish();
    const std::optional<TrackedApp> app = m_store.app(appID);
    // An app that is gone, or whose account is gone, cannot be retried; it must not end the back-off
    // of the apps that still fail either.
    if (!app || !m_store.account(app->accountID)) {
        m_connectivityRetryAppIDs.remove(appID);
        return finish();
    }
    // A refresh of this app is already running, so no second one is started. The id goes into a
    // separate set for a retry after that sync, and the chain moves on without waiting for it.
    if (m_syncingAppIDs.contains(appID)) {
        m_connectivityRetryAfterSyncAppIDs.insert(appID);
        return finish();
    }
    // A failed refresh still calls done, so one app that keeps failing doesn't hold up the others.
    // One success is enough to clear the count of failed sweeps, which happens before the timer is
    // scheduled again.
    refresh(*app, false, false, this, [this, done](std::exception_ptr error) {
        if (!error) {
            m_consecutiveFailedSweeps = 0;
            markRefreshStart();
            scheduleTimer();
        }
        if (done) done();
    });
}

// ---- history requests ----

void RefreshScheduler::ensureBackfillRequested(const TrackedApp& app, const Account& account, Done done) {
    // backfillRequestedAt is the guard against repeats: once it is set, nothing more is sent from
    // here. This exit and the one for a missing client still complete, through later(), because
    // the sequences below wait for done.
    const AppSyncState state = syncState(app);
    if (state.backfillRequestedAt) return later(done);
    if (!m_options.backfillClient) {
        ORV_LOG(QStringLiteral("Backfill: request failed for %1: no App Store Connect client")
                    .arg(appReference(app.id)));
        return later(done);
    }
    BackfillInputs inputs;
    inputs.appID = app.id;
    inputs.account = account;
    const std::optional<AppMetricsFile> published = m_store.metricsFile(app.id);
    inputs.hasData = published && !published->daily.empty();
    inputs.flagged = state.historyNeedsSwitchingOn.value_or(false);
    // The first day of the refresh window, counted back weeksBack weeks from now. An existing
    // request must reach it to be worth adopting after a denial.
    inputs.windowStart = SyncEngine::window(weeksBack, now()).start;

    // The closure captures copies and not this, so the worker doesn't read scheduler state while
    // the main thread changes it.
    const BackfillClient::Factory factory = m_options.backfillClient;
    const qsw::CancelToken cancel = m_cancel;
    // The pool is waited for in the destructor; nothing needs the future.
    const auto askForHistory = [factory, inputs, cancel] {
        BackfillResult result;
        try {
            const std::unique_ptr<BackfillClient> client = factory(inputs.account);
            QList<ASCReportRequest> existing;
            try {
                for (const ASCReportRequest& request : client->reportRequests(inputs.appID, cancel))
                    if (request.accessType == kSnapshotAccessType) existing.append(request);
            } catch (...) {
                // A failed listing is treated as no existing requests. The work then goes on to
                // the create call, whose own answer decides the outcome; a partly filled list is
                // not used.
                existing.clear();
            }
            // An existing request is adopted unasked only when the app already has daily metrics
            // and isn't flagged. An app with a request but no data goes on to the create call
            // instead.
            if (inputs.hasData && !inputs.flagged && !existing.isEmpty()) {
                result.outcome = BackfillResult::Outcome::adopt;
            } else {
                try {
                    client->createSnapshotRequest(inputs.appID, cancel);
                    result.outcome = BackfillResult::Outcome::confirm;
                } catch (...) {
                    const std::exception_ptr error = std::current_exception();
                    // A 409 conflict means that such a request already exists, which is as good as
                    // having created it.
                    if (qsw::httpStatusCode(error) == 409) {
                        result.outcome = BackfillResult::Outcome::confirm;
                    } else if (!ASCErrorText::deniedAccess(error)) {
                        // Errors other than a refusal or a conflict keep their text for the sync
                        // state. The offline mark decides whether the next network recovery tries
                        // this app again.
                        result.outcome = BackfillResult::Outcome::fail;
                        result.failureText = kHistoryFailurePrefix + ASCErrorText::message(error);
                        result.offline = OfflineError::isOfflineError(error);
                    } else {
                        // The key may not create requests, so the existing ones are checked in
                        // turn and the first usable one is adopted. If the first holds only old
                        // days and the second has no reports yet, the second wins. With none
                        // usable, the outcome stays needsSwitchingOn.
                        result.outcome = BackfillResult::Outcome::needsSwitchingOn;
                        for (const ASCReportRequest& request : existing)
                            if (snapshotRequestIsUsable(*client, request.id, inputs.windowStart, cancel)) {
                                result.outcome = BackfillResult::Outcome::adopt;
                                break;
                            }
                    }
                }
            }
        } catch (...) {
            // Catches what the inner handlers don't, such as the factory failing to build a
            // client, and reports it like any other failed request.
            result.outcome = BackfillResult::Outcome::fail;
            result.failureText = kHistoryFailurePrefix + ASCErrorText::message(std::current_exception());
            result.offline = OfflineError::isOfflineError(std::current_exception());
        }
        return result;
    };
    qsw::runOnWorker<BackfillResult>(
        this, cancel, askForHistory,
        [this, app, done](qsw::WorkerOutcome<BackfillResult> outcome) {
            // Without a value the stored state stays as it was, but done still runs so that a
            // sequence waiting on it can move on.
            if (outcome.value) applyBackfillResult(app, *outcome.value);
            if (done) done();
        },
        &m_worker);
}

// Writes the verdict into the stored sync state and keeps m_connectivityBackfillRetryAppIDs in
// step: only an offline failure puts the app in that set, and every other outcome takes it out.
void RefreshScheduler::applyBackfillResult(const TrackedApp& app, const BackfillResult& result) {
    const QString ref = appReference(app.id);
    const QDateTime current = now();
    switch (result.outcome) {
        case BackfillResult::Outcome::adopt:
        case BackfillResult::Outcome::confirm:
            m_store.syncState().update(app.id, &app, [&](AppSyncState& state) {
                state.snapshotRequestError.reset();
                state.historyNeedsSwitchingOn.reset();
                // An earlier request time is kept, since recordMilestones judges the history wait
                // from it.
                if (!state.backfillRequestedAt) state.backfillRequestedAt = current;
            });
            m_connectivityBackfillRetryAppIDs.remove(app.id);
            ORV_LOG(QStringLiteral("Backfill: %1 for %2")
                        .arg(result.outcome == BackfillResult::Outcome::adopt
                                 ? QStringLiteral("adopted an existing request")
                                 : QStringLiteral("request confirmed"),
                             ref));
            break;
        case BackfillResult::Outcome::fail:
            // backfillRequestedAt is left alone, so an app without one remains a candidate for the
            // next sweep.
            m_store.syncState().update(
                app.id, &app, [&](AppSyncState& state) { state.snapshotRequestError = result.failureText; });
            if (result.offline)
                m_connectivityBackfillRetryAppIDs.insert(app.id);
            else
                m_connectivityBackfillRetryAppIDs.remove(app.id);
            ORV_LOG(QStringLiteral("Backfill: request failed for %1: %2").arg(ref, result.failureText));
            break;
        case BackfillResult::Outcome::needsSwitchingOn:
            // The flag replaces any error text, and backfillRequestedAt is not set. Later sweeps
            // therefore keep trying, and a success clears the flag.
            m_store.syncState().update(app.id, &app, [&](AppSyncState& state) {
                state.snapshotRequestError.reset();
                state.historyNeedsSwitchingOn = true;
            });
            m_connectivityBackfillRetryAppIDs.remove(app.id);
            ORV_LOG(QStringLiteral("Backfill: history for %1 needs switching on; this key can't request it")
                        .arg(ref));
            break;
    }
}

void RefreshScheduler::sweepBackfillsIfDue() {
    // The first sweep passes because no time is stored yet. The spacing is measured with the
    // scheduler's clock, not with wall time.
    if (m_lastBackfillSweep && m_clock.secondsSince(*m_lastBackfillSweep) < backfillSweepSpacing) return;
    QList<TrackedApp> candidates;
    for (const TrackedApp& app : m_store.storedApps()) {
        if (app.isDemo.value_or(false)) continue;
        if (!syncState(app).backfillRequestedAt) candidates.append(app);
    }
    if (candidates.isEmpty()) return;
    // Stamped before the work starts, so a second call within the spacing can't begin a parallel
    // sweep. With no candidates it isn't stamped, and an app added soon after needn't wait.
    m_lastBackfillSweep = m_clock.bootTime();
    later([this, candidates] { backfillSequence(candidates, {}); });
}

// Requests history for one app at a time. The loop only skips apps whose account is gone; once a
// request starts, the function returns and the completion resumes with the remaining apps.
void RefreshScheduler::backfillSequence(QList<TrackedApp> apps, Done done) {
    while (!apps.isEmpty()) {
        const TrackedApp app = apps.takeFirst();
        const std::optional<Account> account = m_store.account(app.accountID);
        if (!account) continue;
        ensureBackfillRequested(app, *account, [this, app, apps, done] {
            postSyncStateDidChange(app.id);
            backfillSequence(apps, done);
        });
        return;
    }
    if (done) done();
}

void RefreshScheduler::retryBackfillsAfterReconnect(Done done) {
    backfillRetrySequence(qsw::sortedList(m_connectivityBackfillRetryAppIDs), std::move(done));
}

void RefreshScheduler::backfillRetrySequence(QStringList appIDs, Done done) {
    while (!appIDs.isEmpty()) {
        const QString appID = appIDs.takeFirst();
        // An earlier step may have settled this app since the list was copied.
        if (!m_connectivityBackfillRetryAppIDs.contains(appID)) continue;
        const std::optional<TrackedApp> app = m_store.app(appID);
        const std::optional<Account> account = app ? m_store.account(app->accountID) : std::nullopt;
        if (!app || !account) {
            m_connectivityBackfillRetryAppIDs.remove(appID);
            continue;
        }
        // Skipped but left in the set, so a later recovery can pick it up again.
        if (m_syncingAppIDs.contains(appID)) continue;
        ensureBackfillRequested(*app, *account, [this, appID, appIDs, done] {
            postSyncStateDidChange(appID);
            backfillRetrySequence(appIDs, done);
        });
        return;
    }
    if (done) done();
}

void RefreshScheduler::requestBackfillOutcome(const QString& appID, QObject* context,
                                              std::function<void(BackfillOutcome)> done) {
    // The caller's object may be destroyed while the request is under way. The guard is checked
    // just before done runs, so the answer is then dropped; a null context drops it too.
    QPointer<QObject> guard(context);
    auto answer = [this, guard, done](BackfillOutcome outcome) {
        later([guard, done, outcome] {
            if (guard && done) qsw::runCallback("history request completion", [&] { done(outcome); });
        });
    };
    const std::optional<TrackedApp> app = m_store.app(appID);
    const std::optional<Account> account = app ? m_store.account(app->accountID) : std::nullopt;
    // An unknown app, a demo app, a missing account and a missing client all give the same answer,
    // before any worker starts.
    if (!app || app->isDemo.value_or(false) || !account || !m_options.backfillClient)
        return answer(BackfillOutcome(BackfillOutcome::Case::unknownApp));

    const BackfillClient::Factory factory = m_options.backfillClient;
    const qsw::CancelToken cancel = m_cancel;
    const Account owner = *account;
    // The pool is waited for in the destructor; nothing needs the future.
    qsw::runOnWorker<bool>(
        this, cancel,
        [factory, owner, cancel, appID = app->id] {
            factory(owner)->createSnapshotRequest(appID, cancel);
            return true;
        },
        [this, app = *app, answer](qsw::WorkerOutcome<bool> created) {
            const std::exception_ptr error = created.error;
            const QString ref = appReference(app.id);
            // As in the automatic path, a conflict counts as success, but the caller is told
            // alreadyExists instead of created.
            const bool exists = error && qsw::httpStatusCode(error) == 409;
            if (!error || exists) {
                m_store.syncState().update(app.id, &app, [&](AppSyncState& state) {
                    state.snapshotRequestError.reset();
                    if (!state.backfillRequestedAt) state.backfillRequestedAt = now();
                });
                m_connectivityBackfillRetryAppIDs.remove(app.id);
                ORV_LOG((exists ? QStringLiteral("Backfill: manual request already existed for %1")
                                : QStringLiteral("Backfill: manual request created for %1"))
                            .arg(ref));
                return answer(BackfillOutcome(exists ? BackfillOutcome::Case::alreadyExists
                                                     : BackfillOutcome::Case::created));
            }
            // A refusal or failure here changes neither the sync state nor the retry set; only the
            // caller and the log learn of it.
            if (ASCErrorText::deniedAccess(error)) {
                ORV_LOG(QStringLiteral("Backfill: manual request forbidden for %1").arg(ref));
                return answer(BackfillOutcome(BackfillOutcome::Case::forbidden));
            }
            ORV_LOG(QStringLiteral("Backfill: manual request failed for %1: %2")
                        .arg(ref, AgentBackends::describe(error)));
            answer(BackfillOutcome::failed(ASCErrorText::message(error)));
        },
        &m_worker);
}

// ---- milestones ----

void RefreshScheduler::recordMilestones(const TrackedApp& app, const std::optional<AppMetricsFile>& previous,
                                        const AppMetricsFile& current, Done done) {
    // Stays empty when the app id fails its check. No history depths are loaded then and the
    // banner summary is left out, but the other milestones are still written.
    std::optional<DataPath> cacheDir;
    try {
        DataPaths::checkAppID(app.id);
        cacheDir = m_store.paths().instanceCache().child(app.id);
    } catch (const qsw::Error&) {
    }
    // The pool is waited for in the destructor; nothing needs the future.
    qsw::runOnWorker<std::optional<QList<ReportHistoryDepth>>>(
        this, m_cancel,
        [cacheDir] { return cacheDir ? ReportHistoryDepthReader::load(*cacheDir) : std::nullopt; },
        [this, app, previous, current,
         done](qsw::WorkerOutcome<std::optional<QList<ReportHistoryDepth>>> read) {
            // Merges two cases, a worker that gave no value and a load that found nothing, into
            // one empty optional.
            const std::optional<QList<ReportHistoryDepth>> depths = read.value.value_or(std::nullopt);
            const QString ref = appReference(app.id);
            QStringList lines =
                Milestones::lines(ref, previous, current, depths.value_or(QList<ReportHistoryDepth>{}));
            if (depths) {
                const AppSyncState state = syncState(app);
                const auto waits = HistoryWait::evaluate(current, *depths, state.backfillRequestedAt,
                                                         m_store.dailyMetrics(app.id, true), now());
                const QString summary = HistoryWait::summary(waits);
                // The summary is logged only when it differs from the last one for this app.
                // Summaries X, X, Y over three refreshes give two lines. The memory is a member,
                // so a new scheduler logs the first one again.
                const auto known = m_lastHistoryWaitSummary.constFind(app.id);
                if (known == m_lastHistoryWaitSummary.constEnd() || *known != summary) {
                    m_lastHistoryWaitSummary.insert(app.id, summary);
                    lines.append(ref + QStringLiteral(": history banners ") + summary);
                }
            }
            for (const QString& line : lines) ORV_LOG(QStringLiteral("Milestone: ") + line);
            Milestones::append(lines, m_store.paths(), now());
            if (done) done();
        },
        &m_worker);
}

}  // namespace orv
