#pragma once
// The agent's engines that the socket operations, start-up and app discovery hand their work to:
// the refresh, ratings, reviews and sales schedulers, the listing and reviews readers, the insight
// reviewer, the insights writer, report generation and the notification service. Each is built on
// its own; until one is wired in here its member answers "not available" (a failure text, an empty
// state, a no-op), so every operation still answers exactly once.
//
// main() makes one and hands it to AgentDelegate, which passes it to the listener, the servers and
// the discovery service; it lives as long as the process. Main thread only.
//
// Asynchronous members take a context object and a completion: the completion runs exactly once, on
// the main thread, never inside the call itself, and not at all once the context is gone. Callers
// have checked that every app handed in is tracked.
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
#include <optional>

#include "Model/Accounts/Account.h"
#include "Model/Accounts/DiscoveredASCApp.h"
#include "Model/Accounts/Integration.h"
#include "Model/Accounts/TrackedApp.h"
#include "Model/Agent/BackfillOutcome.h"
#include "Model/Listing/ListingSnapshot.h"
#include "Model/Listing/VersionScreenshots.h"
#include "Model/Metrics/SyncEngineProgress.h"
#include "Model/Reviews/RatingsFetchState.h"

namespace orv {

class RefreshScheduler;
class IntegrationsSync;
class NotificationService;
class RatingsScheduler;
class ReviewsScheduler;
class AgentASCWork;
class InsightReviewer;
class ReportGenerator;

class AgentBackends {
public:
    // A null error is success.
    using Completion = std::function<void(std::exception_ptr error)>;
    using ListingCompletion =
        std::function<void(std::optional<ListingSnapshot> listing, std::exception_ptr error)>;
    using ScreenshotsCompletion =
        std::function<void(std::optional<VersionScreenshots> screenshots, std::exception_ptr error)>;
    using TextCompletion = std::function<void(std::optional<QString> text)>;
    using AuthorizationCompletion = std::function<void(bool granted, bool denied)>;

    virtual ~AgentBackends();

    // The refresh scheduler behind the refresh, history and schedule members; it outlives this.
    void setRefreshScheduler(RefreshScheduler* scheduler) { m_refreshScheduler = scheduler; }

    // The failure every member not wired in yet reports; its description names the missing part.
    static std::exception_ptr unavailable(const QString& what);
    // The user-facing description of a reported failure, without the secrets it may repeat.
    static QString describe(const std::exception_ptr& error);

    // The App Store Connect work behind the listing, screenshot and reviews reads and the sales
    // scheduler; until it is connected those answer "not available". Outlives this object's use.
    void connectASCWork(AgentASCWork* work) { m_ascWork = work; }

    // ---- schedulers: start-up starts them in this order ----
    virtual void startRefreshScheduler();
    virtual void startRatingsScheduler();
    virtual void startReviewsScheduler();
    virtual void startSalesScheduler();

    // ---- state the status and the events show ----
    virtual QStringList syncingAppIDs() const;
    virtual QMap<QString, SyncEngineProgress> syncProgress() const;
    // Present only while a ratings run fetches an app and knows its position.
    virtual std::optional<RatingsFetchState> ratingsFetch() const;
    virtual double ratingsFetchFraction() const;

    // ---- refresh, ratings, reviews, history ----
    // A manual refresh (queued when the app is syncing already).
    virtual void refresh(const TrackedApp& app, QObject* context, Completion done);
    virtual void refreshAll();
    // refreshAll() that calls `done` once the sweep has ended (the menu extra's refresh).
    virtual void refreshAllThen(QObject* context, std::function<void()> done);
    // Unchecked ID: the ratings scheduler refuses untracked and demo apps itself.
    virtual void refreshRatings(const QString& appID);
    // Reads the app's reviews, fully when the last full read is older than `fullReadEverySeconds`.
    virtual void readReviews(const TrackedApp& app, double fullReadEverySeconds, QObject* context,
                             Completion done);
    // After a successful reviews read, in this order, once the client has its reply.
    virtual void reviewReviews(const TrackedApp& app);
    virtual void fetchRatingsAverageIfMissing(const QString& appID);
    virtual void requestBackfill(const TrackedApp& app, QObject* context,
                                 std::function<void(BackfillOutcome)> done);

    // ---- listing ----
    virtual void readListing(const TrackedApp& app, QObject* context, ListingCompletion done);
    virtual void readListingVersion(const TrackedApp& app, const QString& versionID, QObject* context,
                                    ListingCompletion done);
    // Reads without storing; `locale` compares ignoring case, none means every localization.
    virtual void readVersionScreenshots(const Account& account, const QString& versionID,
                                        const std::optional<QString>& locale, QObject* context,
                                        ScreenshotsCompletion done);
    virtual void reviewListing(const TrackedApp& app, const ListingSnapshot& listing);

    // ---- newly tracked apps, schedule check, configuration change ----
    // The first listing reads of the apps, one after another (a failure is logged and skipped).
    virtual void reviewInitialListings(const QList<TrackedApp>& apps);
    // The first reviews reads, likewise; runs independently of the listing reads.
    virtual void reviewInitialReviews(const QList<TrackedApp>& apps);
    virtual void queueRatingsForNewApps(const QStringList& appIDs);
    virtual void refreshAppsAdded(const QList<TrackedApp>& apps);
    virtual void sweepBackfillsIfDue();
    virtual void scheduleRefreshTimer();
    virtual void ratingsSweepIfDue(const QDateTime& now);
    virtual void runSalesImportAfterPause();

    // ---- integrations, insights, reports, notifications ----
    // The per-integration sync of one app up to its metrics file, then the app's insight review.
    virtual void fetchIntegration(const Integration& integration, const TrackedApp& app, QObject* context,
                                  Completion done);
    // Nothing, a refusal or the generation's outcome text, once the generation has ended.
    virtual void generateReport(const QString& appID, const QString& cadence, QObject* context,
                                TextCompletion done);
    virtual void requestNotificationAuthorization(QObject* context, AuthorizationCompletion done);
    // Newly discovered apps, for the user notification.
    virtual void reportAvailableApps(const QList<DiscoveredASCApp>& apps);

    // The schedulers and services of the agent's own timers and notifications; main() attaches
    // them after building them over this process's data store. Any left null keeps its stand-in.
    struct SchedulerParts {
        RatingsScheduler* ratings = nullptr;
        ReviewsScheduler* reviews = nullptr;
        NotificationService* notifications = nullptr;
        IntegrationsSync* integrations = nullptr;
        InsightReviewer* reviewer = nullptr;
        ReportGenerator* reports = nullptr;
    };
    void attach(SchedulerParts parts) { m_parts = parts; }
    const SchedulerParts& parts() const { return m_parts; }

protected:
    // Runs `call` on the main thread after the current work, unless `context` is gone by then.
    static void later(QObject* context, std::function<void()> call);

private:
    RefreshScheduler* m_refreshScheduler = nullptr;
    SchedulerParts m_parts;
    AgentASCWork* m_ascWork = nullptr;
};

}  // namespace orv
