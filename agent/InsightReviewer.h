#pragma once
// The agent's one writer of detector insights. It gathers what is stored about one app, runs the
// detector registry over it and records what is new in the app's insights file
// (insights/<appID>.json), then tells the user:
//   review            the full review, after a refresh, a sales projection or an integration fetch;
//                     requests for an app under review are coalesced into one more review
//   reviewListing     the listing detectors over a listing just read
//   reviewReviews     the review detectors over the stored reviews, after a reviews read
//   reviewInitial...  the first listing and reviews reads of newly added apps, then those reviews
//
// A full review reads the stored files, the app's listing (reading it from App Store Connect when
// the stored one is missing or old, and the texts of versions not read yet), the public App Store
// lookup when the launch check needs it, the breakdowns the detectors read as tables
// (ReviewBreakdowns) and the sales days they need (ReviewSalesDays); the breakdown and sales reads,
// the lookup and the detector run happen on the reviewer's workers, the listing and reviews reads on
// the App Store Connect workers. After every wait the app is looked up again: an app no longer
// tracked ends its review with nothing written. One review holds one app's reads and lets go of them
// when it ends, the heap's freed memory given back then: an agent idles for hours between reviews of
// years of data. Every recording reloads the insights file right before it merges, keeps insights of
// the last 180 days, and writes only when the merge changed the file; an unreadable file is left
// alone.
//
// main() makes one over the agent's data store and hands it to the refresh follow-ups, the backends
// and the sales scheduler. Main thread; the destructor ends the lookup in flight and waits for its
// workers, and a completion whose context is gone is dropped. Each asynchronous member's completion
// runs exactly once, later, on the main thread.
#include <QDateTime>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QUrl>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "Model/Accounts/TrackedApp.h"
#include "Model/Insights/InsightsFile.h"
#include "Model/Listing/ListingSnapshot.h"
#include "Services/AppStore/AppStoreEndpoint.h"
#include "Services/Insights/InsightReview.h"
#include "utils/CancelToken.h"
#include "utils/WorkerPool.h"

namespace orv {

class DataStore;

class InsightReviewer : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void()>;
    // A null error is success; on success the listing as stored.
    using ListingDone = std::function<void(std::optional<ListingSnapshot> listing, std::exception_ptr error)>;
    using ReadDone = std::function<void(std::exception_ptr error)>;

    // How the reviewer reaches outside its data store. Each asynchronous function's completion runs
    // once, later, on the main thread, unless its context is gone. An unset read fails at once.
    struct Environment {
        // Default: the system clock.
        std::function<QDateTime()> now;
        // The whole listing read from App Store Connect and stored.
        std::function<void(const TrackedApp& app, QObject* context, ListingDone done)> readListing;
        // One version's texts read and stored.
        std::function<void(const TrackedApp& app, const QString& versionID, QObject* context,
                           ListingDone done)>
            readVersionTexts;
        // The version list read again and stored.
        std::function<void(const TrackedApp& app, QObject* context, ListingDone done)> refreshVersionList;
        // The reviews read and stored, over all of them when the last full read is `fullReadEvery`
        // seconds old or older.
        std::function<void(const TrackedApp& app, double fullReadEvery, QObject* context, ReadDone done)>
            readReviews;
        // One GET of the public App Store lookup; blocks (runs on a worker). Default: lookupFetch()
        // ended by the reviewer's destructor.
        AppStoreEndpoint::Fetch lookup;
        // Tells the user about newly recorded insights.
        std::function<void(const TrackedApp& app, const QList<Insight>& added)> reportInsights;
        // Queues the AI wording check of the app's listing; unset, nothing is queued.
        std::function<void(const TrackedApp& app, bool force)> scheduleListingAIReview;
    };

    // Insights whose day lies further back are neither recorded nor kept.
    static constexpr qint64 retentionDays = 180;
    // Reviews waiting for a reply are read again before a review when the last full read is this old.
    static constexpr double reviewsFullReadEvery = 43200;

    InsightReviewer(DataStore& store, Environment environment, QObject* parent = nullptr);
    ~InsightReviewer() override;

    // The full review of the app, and every review asked for during it. `done` runs when they are
    // over, or at once for the demo app or an app under review (which then reviews once more). One
    // full review runs at a time, whoever asked: the others wait their turn in the order asked.
    void review(const TrackedApp& app, QObject* context, Done done);
    // review() of each app in the order given, each after the one before has ended.
    void reviewInTurn(const TrackedApp& app);
    // The listing detectors over a listing just read for the app (nothing for another app's listing);
    // runs to its end now.
    void reviewListing(const TrackedApp& app, const ListingSnapshot& listing);
    // The review detectors over the app's stored reviews; runs to its end now.
    void reviewReviews(const TrackedApp& app);
    // Newly added apps: their listings read and reviewed one after another, and independently their
    // reviews; a failed read is logged and the next app goes on.
    void reviewInitialListings(const QList<TrackedApp>& apps);
    void reviewInitialReviews(const QList<TrackedApp>& apps);

    // The public lookup's GET: https (or plain http to a loopback host), at most 1 MB, 30 seconds,
    // ended (qsw::TransportError, cancelled) once `cancel` is cancelled.
    static AppStoreEndpoint::Fetch lookupFetch(const qsw::CancelToken& cancel);
    // The lookup address of an app: <lookup base>/lookup?id=<app>; nothing when none can be formed.
    static std::optional<QUrl> lookupURL(const QString& appID);

private:
    struct FullReview;

    QDateTime now() const;
    // Queues a full review of the app; it starts when no other full review runs.
    void runReviews(const TrackedApp& app, Done finished);
    void startWaitingReview();
    void performReview(const TrackedApp& app, Done finished);
    // Steps of the full review, each run when what it waits for has arrived.
    // `stored` is the listing as stored when the review began.
    void startTasks(const std::shared_ptr<FullReview>& review, const std::optional<ListingSnapshot>& stored);
    void listingTask(const std::shared_ptr<FullReview>& review, const std::optional<ListingSnapshot>& stored);
    void readVersionTexts(const std::shared_ptr<FullReview>& review, QStringList versionIDs);
    void finishListingTask(const std::shared_ptr<FullReview>& review);
    void lookupTask(const std::shared_ptr<FullReview>& review);
    void afterBreakdowns(const std::shared_ptr<FullReview>& review);
    void afterReviewsRead(const std::shared_ptr<FullReview>& review);
    void afterReads(const std::shared_ptr<FullReview>& review);
    void recordFullReview(const std::shared_ptr<FullReview>& review, const InsightReviewInput& input,
                          const InsightReview::Output& output);
    // Whether the review goes on: the app is still tracked and the review has not ended.
    bool stillWanted(const std::shared_ptr<FullReview>& review);
    void end(const std::shared_ptr<FullReview>& review);

    // The recording step: new insights and bookkeeping merged into the file; the insights it added.
    QList<Insight> record(const QString& appID, const QList<Insight>& insights,
                          InsightsFile::MergeInputs inputs);
    // The app's insights file for reading: an empty one when missing or unreadable.
    InsightsFile insightsForReading(const QString& appID);
    void readInitialListing(QList<TrackedApp> apps);
    void readInitialReviews(QList<TrackedApp> apps);
    void drainInTurn();

    DataStore& m_store;
    Environment m_environment;
    QSet<QString> m_reviewing;    // apps whose full review runs now
    QSet<QString> m_reviewAgain;  // apps asked for again during their review
    // Full reviews asked for while another runs: each holds years of one app's figures while it runs.
    std::deque<std::pair<TrackedApp, Done>> m_waitingReviews;
    bool m_fullReviewRunning = false;
    std::deque<TrackedApp> m_inTurn;
    bool m_drainingInTurn = false;
    // A full review's second thread: the breakdown read's second connection, then a second runner of
    // the detectors. Before m_pool, whose tasks wait for its tasks.
    qsw::WorkerPool m_helpers;
    qsw::WorkerPool m_pool{2};
    qsw::CancelToken m_stopping;
};

}  // namespace orv
