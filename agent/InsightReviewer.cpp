/*
 * Runs the insight detectors over an app's stored and fetched data and merges what they find into
 * the app's insights file. A full review starts three reads side by side (listing, public lookup,
 * breakdowns followed by stored data and reviews), which meet in afterReads(); the detectors then
 * run on a worker, and the result is recorded back on this object's thread. The steps share one
 * FullReview, held by the callbacks still out. Full reviews run one at a time across apps, while
 * the listing and reviews passes run their few detectors directly in the call.
 */
#include "agent/InsightReviewer.h"

#include <QElapsedTimer>
#include <QPointer>
#include <limits>

#include "Services/AppStore/AppStoreListingLookup.h"
#include "Services/Insights/InsightReviewInput.h"
#include "Services/Insights/LaunchCheckPlan.h"
#include "Services/Insights/ListingInsightRefresh.h"
#include "Services/Insights/RepeatedListingKeywordsDetector.h"
#include "Services/Insights/ReportOfferInsights.h"
#include "Services/Insights/ReviewBreakdowns.h"
#include "Services/Insights/ReviewSalesDays.h"
#include "Services/Insights/UnansweredReviewsDetector.h"
#include "Services/SalesReports/SalesReportArchive.h"
#include "Services/Storage/DataPaths.h"
#include "Services/Storage/DataStore.h"
#include "Services/Storage/ListingStore.h"
#include "Services/Storage/ReviewsStore.h"
#include "Services/Sync/MetricsPublication.h"
#include "agent/AgentBackends.h"
#include "platform/AppLog.h"
#include "platform/DayMath.h"
#include "platform/ProcessMemory.h"
#include "utils/Dispatch.h"
#include "utils/URLHelpers.h"
#include "utils/WorkerCall.h"

namespace orv {

// One full review of one app while it runs: what it has read so far, and which reads are still out.
struct InsightReviewer::FullReview {
    // A copy from the start of the review. Steps that need the current record, such as the events
    // or the app handed to notifications, ask the store again.
    TrackedApp app;
    Done finished;
    // Set once, by end(). Callbacks that arrive afterwards check it, mostly through stillWanted(),
    // and do nothing more.
    bool ended = false;
    QDateTime now;
    QElapsedTimer took;
    InsightsFile insights;  // as loaded at the start; empty when missing or unreadable
    // Made from the listing as stored at the start; it decides about the launch lookup. The
    // question of refreshing the version list is put to a new plan once the listing has been read.
    LaunchCheckPlan plan;
    // The reads, each set when it has arrived.
    bool breakdownsRead = false;
    bool listingRead = false;
    bool lookupRead = false;
    bool storedDataRead = false;  // steps up to the reviews read
    // Keeps afterReads() from starting a second detector run, since each read calls it on arrival.
    bool detectorsStarted = false;
    std::map<BreakdownNeed, std::shared_ptr<const DailySplits>> splits;
    std::optional<ListingSnapshot> listing;
    std::optional<AppStoreListing> lookup;
    DailyMetricsByDay daily;
    // The stored reviews as read before the detector run; read again after a reviews read.
    std::optional<ReviewsSnapshot> reviews;
    // Set when a reviews read is asked for, not when it succeeds; it makes afterReads() load the
    // stored reviews again.
    bool reviewsRead = false;
    bool salesReportsComplete = false;
    bool hasCompleteDownloadHistory = false;
    bool hasCompleteSalesHistory = false;
    // What the detectors run over, the reads above moved into it; held until the review ends.
    std::shared_ptr<InsightReviewInput> input;

    // Drops what the review read (years of an app's days and breakdowns and its sales days), so that
    // nothing of it outlives the review, whoever still holds the review.
    void dropReads() {
        // Called twice in a normal review: once after the reads have moved into the input, and
        // again at the end. Moving from an optional leaves it engaged, so the resets are needed
        // even after a move. The flags and the plan stay, because late callbacks still look at
        // them.
        splits.clear();
        listing.reset();
        lookup.reset();
        daily = {};
        reviews.reset();
        insights = {};
        input.reset();
    }
};

namespace {

QString appReference(const QString& appID) {
    return AppLog::reference(QStringLiteral("app"), appID);
}

// Today minus the retention, as a day.
QString cutoffDay(const QDateTime& now) {
    return DayMath::dayString(DayMath::dayNumber(InsightReviewInput::dayOf(now)) -
                              InsightReviewer::retentionDays);
}

// Stands in for a listing reader that the environment does not provide. The answer comes in a
// later turn, as from a real read, so the caller has returned before its callback runs and chains
// of reads do not nest.
template <class Done>
void failLater(QObject* context, Done done) {
    qsw::mainAsync(context, [done = std::move(done)] {
        qsw::runCallback("insight review read", [&] {
            done(std::nullopt, AgentBackends::unavailable(QStringLiteral("Reading the listing")));
        });
    });
}

}  // namespace

InsightReviewer::InsightReviewer(DataStore& store, Environment environment, QObject* parent)
    : QObject(parent), m_store(store), m_environment(std::move(environment)) {
    // The default fetch is tied to m_stopping, so the destructor's cancel also reaches a lookup
    // that is under way.
    if (!m_environment.lookup) m_environment.lookup = lookupFetch(m_stopping);
}

InsightReviewer::~InsightReviewer() {
    // Cancel before waiting; otherwise the wait would last as long as the running transfers. The
    // wait itself is needed because the tasks use members such as m_helpers through plain
    // pointers.
    m_stopping.cancel();
    m_pool.waitForDone();
}

QDateTime InsightReviewer::now() const {
    return m_environment.now ? m_environment.now() : QDateTime::currentDateTimeUtc();
}

// The token is copied into the returned function, which may be kept and called long after this
// returns. The inner isCancelled refers to that copy, which is enough as it is used only during
// the call.
AppStoreEndpoint::Fetch InsightReviewer::lookupFetch(const qsw::CancelToken& cancel) {
    return [cancel](const QUrl& url) {
        qsw::RedirectingGet how;
        how.isCancelled = [&cancel] { return cancel.isCancelled(); };
        how.isAllowed = [](const QUrl& address) {
            const QString scheme = address.scheme().toLower();
            return scheme == QLatin1String("https") ||
                   (scheme == QLatin1String("http") && qsw::isLoopbackHost(address.host()));
        };
        how.refusal = QStringLiteral("Only https URLs (or http to a loopback host) can be loaded.");
        how.maxRedirects = 5;
        how.makeRequest = [](const QUrl& address) {
            qsw::URLRequest request(address, qsw::URLRequest::CachePolicy::reloadIgnoringLocalCacheData,
                                    10.0);
            // The answer is held in memory whole, so its size is capped at 1 MiB (1048576 bytes).
            request.setMaxBodyBytes(1024 * 1024);
            request.setDeadlineInterval(30.0);
            return request;
        };
        qsw::CurlTransfer::Result result = qsw::getFollowingRedirects(url, how);
        return std::pair<QByteArray, qsw::HTTPURLResponse>{std::move(result.body), result.response};
    };
}

std::optional<QUrl> InsightReviewer::lookupURL(const QString& appID) {
    QUrl url = AppStoreEndpoint::lookupBaseURL();
    url.setPath(url.path() + QStringLiteral("/lookup"));
    return qsw::appendingQueryItem(url, QStringLiteral("id"), appID);
}

// ---- full reviews: coalescing ----

void InsightReviewer::review(const TrackedApp& app, QObject* context, Done done) {
    // The completion is dropped when its context has been destroyed by the time the review ends,
    // which may be after a long wait behind other apps.
    const auto answer = [context = QPointer<QObject>(context), done = std::move(done)] {
        if (context && done) qsw::runCallback("insight review completion", done);
    };
    // Demo apps and malformed ids get their answer but no review, so a caller that waits for the
    // completion before going on is not left hanging.
    if (app.isDemo == true || !DataPaths::isAppID(app.id)) return qsw::mainAsync(this, answer);
    // m_reviewing holds apps that wait as well as the one being reviewed. However many requests
    // come in meanwhile, they add up to one further review. Their completions are answered at once
    // and do not wait for it; only the first request's completion waits for the end.
    if (m_reviewing.contains(app.id)) {
        m_reviewAgain.insert(app.id);
        return qsw::mainAsync(this, answer);
    }
    m_reviewing.insert(app.id);
    m_reviewAgain.remove(app.id);
    runReviews(app, answer);
}

// Goes to the back of the queue even for a repeat, so one app asked for again and again cannot
// hold up the others.
void InsightReviewer::runReviews(const TrackedApp& app, Done finished) {
    m_waitingReviews.emplace_back(app, std::move(finished));
    startWaitingReview();
}

void InsightReviewer::startWaitingReview() {
    // One full review at a time for all apps, because each may hold years of data in memory.
    if (m_fullReviewRunning || m_waitingReviews.empty()) return;
    // Both parts are taken out before pop_front(), which destroys the queue's entry.
    const TrackedApp app = m_waitingReviews.front().first;
    Done finished = std::move(m_waitingReviews.front().second);
    m_waitingReviews.pop_front();
    m_fullReviewRunning = true;
    // The store's record, which the requests made meanwhile may have changed.
    const TrackedApp current = m_store.app(app.id).value_or(app);
    performReview(current, [this, app, finished = std::move(finished)] {
        // Cleared first, so that runReviews() below can start the next app. With A finished and
        // asked for again while B waits, A is queued behind B, B starts, and the
        // startWaitingReview() at the end finds a review running and returns.
        m_fullReviewRunning = false;
        // Another review of the same app goes behind the apps that waited for this one.
        if (m_reviewAgain.remove(app.id)) {
            // The completion travels with the repeat, so the first requester hears only when no
            // further review of the app is due.
            runReviews(app, finished);
        } else {
            // Removed before the completion runs: a completion that asks for the same app again
            // then starts a new review instead of merely marking one that is already over.
            m_reviewing.remove(app.id);
            finished();
        }
        startWaitingReview();
    });
}

void InsightReviewer::reviewInTurn(const TrackedApp& app) {
    m_inTurn.push_back(app);
    // A drain under way will reach the new entry by itself; a second one would put two apps
    // through at the same time.
    if (!m_drainingInTurn) drainInTurn();
}

void InsightReviewer::drainInTurn() {
    if (m_inTurn.empty()) {
        m_drainingInTurn = false;
        return;
    }
    m_drainingInTurn = true;
    const TrackedApp app = m_inTurn.front();
    m_inTurn.pop_front();
    // Each completion takes the next app. review() answers demo apps, malformed ids and apps
    // already under review too, so none of these stops the drain, and it answers in a later turn,
    // so a long list does not deepen the stack.
    review(app, this, [this] { drainInTurn(); });
}

// ---- the full review ----

bool InsightReviewer::stillWanted(const std::shared_ptr<FullReview>& review) {
    // More than a question: when the app has left the store, this ends the review. Callbacks must
    // therefore return at once on false and leave the review alone.
    if (review->ended) return false;
    if (m_store.app(review->app.id)) return true;
    end(review);
    return false;
}

void InsightReviewer::end(const std::shared_ptr<FullReview>& review) {
    // Makes a second call harmless. The detector callback calls end() in every case, even when
    // stillWanted() has just done so, and the completion must run only once.
    if (review->ended) return;
    review->ended = true;
    // Before the heap is given back below, as only memory already freed can be returned.
    review->dropReads();
    // Nor does the store keep the app's files the review read: the next review of it is hours away.
    m_store.dropKeptFiles();
    // The reads were freed on this thread and the reviewer's workers; the C library keeps such memory
    // for reuse in each thread's heap until it is given back.
    ProcessMemory::releaseFreeHeap();
    // Later, so that what ends the review finishes its own step first.
    qsw::mainAsync(
        this, [finished = std::move(review->finished)] { qsw::runCallback("insight review", finished); });
}

void InsightReviewer::performReview(const TrackedApp& app, Done finished) {
    auto review = std::make_shared<FullReview>();
    review->app = app;
    review->finished = std::move(finished);
    // One time for the whole review: the plan, the checks for stale texts and reviews, and the
    // detectors judge by the same moment, even if the reads run past midnight.
    review->now = now();
    review->took.start();
    review->insights = insightsForReading(app.id);
    const std::optional<ListingSnapshot> stored = ListingStore(m_store.paths()).snapshot(app.id);
    review->plan = LaunchCheckPlan::make(stored, review->insights, review->now);
    startTasks(review, stored);
}

void InsightReviewer::startTasks(const std::shared_ptr<FullReview>& review,
                                 const std::optional<ListingSnapshot>& stored) {
    // The listing and lookup tasks may finish within these calls when nothing has to be fetched.
    // That is harmless, since afterReads() also waits for the stored data, which follows the
    // breakdowns started last.
    listingTask(review, stored);
    lookupTask(review);
    // Worked out here so that the worker gets its own copy of the path and does not touch the
    // store.
    const DataPath cacheDir = m_store.paths().instanceCache().child(review->app.id);
    // Only the breakdowns the detectors read, as tables: years of the reports' every metric by every
    // dimension run to hundreds of megabytes.
    qsw::runOnWorker<ReviewBreakdowns::Tables>(
        this, m_stopping,
        [cacheDir, helpers = &m_helpers] {
            return ReviewBreakdowns::read(cacheDir, InsightReview::breakdownNeeds(), helpers)
                .value_or(ReviewBreakdowns::Tables());
        },
        [this, review](qsw::WorkerOutcome<ReviewBreakdowns::Tables> read) {
            if (read.value)
                // Moved out of the outcome, which would otherwise hold a second copy.
                review->splits = std::move(*read.value);
            else
                ORV_LOG(QStringLiteral("Insight review: breakdowns for %1 unreadable: %2")
                            .arg(appReference(review->app.id), AgentBackends::describe(read.error)));
            // Failure counts as arrival: the review goes on without breakdowns, and the detectors
            // see an empty map.
            review->breakdownsRead = true;
            if (stillWanted(review)) afterBreakdowns(review);
        },
        &m_pool);
}

void InsightReviewer::listingTask(const std::shared_ptr<FullReview>& review,
                                  const std::optional<ListingSnapshot>& stored) {
    // Three courses: without a stored listing, read it whole; with one whose texts need another
    // look, read it again and then the missing version texts; otherwise fetch only the missing
    // texts. All of them lead to finishListingTask(), whether the reads succeed or fail.
    const TrackedApp& app = review->app;
    const auto read = [this](const TrackedApp& app, ListingDone done) {
        if (m_environment.readListing) return m_environment.readListing(app, this, std::move(done));
        failLater(this, std::move(done));
    };
    QSet<QString> reviewed(review->insights.reviewedListingVersionIDs.begin(),
                           review->insights.reviewedListingVersionIDs.end());
    if (!stored) {
        read(app, [this, review](std::optional<ListingSnapshot> listing, std::exception_ptr error) {
            if (!stillWanted(review)) return;
            // With nothing stored there is nothing to fall back on, so after an error the review
            // goes on without a listing.
            review->listing = error ? std::nullopt : std::move(listing);
            finishListingTask(review);
        });
        return;
    }
    const auto [readAgain, missing] =
        RepeatedListingKeywordsDetector::textFetchNeeds(stored, reviewed, review->now);
    // Set before any read, so that a failed one leaves the review with the stored copy.
    review->listing = stored;
    if (!readAgain) return readVersionTexts(review, missing);
    read(app, [this, review, reviewed](std::optional<ListingSnapshot> listing, std::exception_ptr error) {
        if (!stillWanted(review)) return;
        // Keeps the stored listing and skips the missing version texts for this review.
        if (error || !listing) return finishListingTask(review);
        review->listing = std::move(listing);
        // Asked again for the new listing, as the first answer was about the versions of the
        // stored one.
        readVersionTexts(
            review,
            RepeatedListingKeywordsDetector::textFetchNeeds(review->listing, reviewed, review->now).second);
    });
}

void InsightReviewer::readVersionTexts(const std::shared_ptr<FullReview>& review, QStringList versionIDs) {
    // Fetches one version per round and hands the shorter list to the next. For versions A and B,
    // the callback for A continues with [B], the one for B with an empty list, and that ends the
    // chain here. A failed version is passed over and the listing stays as it was, so the chain
    // ends in any case.
    if (versionIDs.isEmpty()) return finishListingTask(review);
    const QString versionID = versionIDs.takeFirst();
    ListingDone next = [this, review, versionIDs](std::optional<ListingSnapshot> listing,
                                                  std::exception_ptr error) {
        if (!stillWanted(review)) return;
        if (!error && listing) review->listing = std::move(listing);
        readVersionTexts(review, versionIDs);
    };
    if (!m_environment.readVersionTexts) return failLater(this, std::move(next));
    m_environment.readVersionTexts(review->app, versionID, this, std::move(next));
}

void InsightReviewer::finishListingTask(const std::shared_ptr<FullReview>& review) {
    // A refresh that fails still marks the listing as read, with the listing from before;
    // otherwise afterReads() would wait forever.
    ListingDone done = [this, review](std::optional<ListingSnapshot> listing, std::exception_ptr error) {
        if (!stillWanted(review)) return;
        if (!error && listing) review->listing = std::move(listing);
        review->listingRead = true;
        afterReads(review);
    };
    // The plan is made anew from the listing as it is now, which the reads above may have replaced
    // or completed since the review began.
    if (!LaunchCheckPlan::make(review->listing, review->insights, review->now).refreshListing) {
        review->listingRead = true;
        return afterReads(review);
    }
    if (!m_environment.refreshVersionList) return failLater(this, std::move(done));
    m_environment.refreshVersionList(review->app, this, std::move(done));
}

void InsightReviewer::lookupTask(const std::shared_ptr<FullReview>& review) {
    // No call to afterReads() is needed here: the breakdowns task has not started yet, and the
    // steps after it call it later.
    if (!review->plan.lookUpLaunch) {
        review->lookupRead = true;
        return;
    }
    const QString appID = review->app.id;
    const std::optional<QUrl> url = lookupURL(appID);
    const QDateTime cutoff = review->now;
    qsw::runOnWorker<std::optional<AppStoreListing>>(
        this, m_stopping,
        [url, appID, cutoff, fetch = m_environment.lookup]() -> std::optional<AppStoreListing> {
            // A bad URL, a status other than 200 and a failed transfer all end as "no listing
            // found". The lookup is an extra source, and its failure must not fail the review.
            if (!url || !url->isValid()) return std::nullopt;
            try {
                const auto [body, response] = fetch(*url);
                if (response.statusCode() != 200) return std::nullopt;
                return AppStoreListingLookup::parse(body, appID, cutoff);
            } catch (const std::exception&) {
                return std::nullopt;
            }
        },
        [this, review](qsw::WorkerOutcome<std::optional<AppStoreListing>> looked) {
            // Checked before the log line, so a review that has already ended does not report a
            // lookup nobody waits for.
            if (review->ended) return;
            // Two layers of optional: the outer one is empty when the worker gave no value, the
            // inner one when the lookup found nothing. Both become a plain nullopt.
            review->lookup = std::move(looked.value).value_or(std::nullopt);
            if (!review->lookup || !review->lookup->platform)
                ORV_LOG(
                    QStringLiteral("Insight review: public launch lookup unavailable for %1; using released "
                                   "ASC versions")
                        .arg(appReference(review->app.id)));
            review->lookupRead = true;
            if (stillWanted(review)) afterReads(review);
        },
        &m_pool);
}

void InsightReviewer::afterBreakdowns(const std::shared_ptr<FullReview>& review) {
    const QString& appID = review->app.id;
    // Back on this object's thread, as the store is read directly here. What is gathered stays in
    // the review until afterReads() moves it into the detectors' input.
    const std::optional<AppMetricsFile> metrics = m_store.metricsFile(appID);
    review->daily = m_store.dailyMetrics(appID, false);
    const auto importState = SalesReportArchive(m_store.paths()).state(review->app.accountID);
    // An import that has begun but not completed counts as incomplete, as does one without any
    // state.
    review->salesReportsComplete = importState && importState->completedAt.has_value();
    const AppSyncState syncState = m_store.syncState().state(appID, &review->app);
    review->hasCompleteDownloadHistory =
        MetricsPublication::hasCompleteDownloadHistory(metrics, syncState.backfillRequestedAt, review->now);
    review->hasCompleteSalesHistory =
        MetricsPublication::hasCompleteSalesHistory(metrics, syncState.backfillRequestedAt, review->now);

    // Reviews waiting for a reply are worth a fresh read when the last full read is old.
    review->reviews = ReviewsStore(m_store.paths()).snapshot(appID);
    const std::optional<ReviewsSnapshot>& reviews = review->reviews;
    // Stale means never read in full, read at a time that now lies in the future (the clock was
    // set back), or read at least reviewsFullReadEvery seconds ago. With no stored reviews at all
    // it is false, and no read is started from here.
    const bool stale = reviews && (!reviews->fullReadAt || *reviews->fullReadAt > review->now ||
                                   reviews->fullReadAt->secsTo(review->now) >= reviewsFullReadEvery);
    // Both conditions are needed for a read: old reviews without an unanswered low rating are used
    // as stored.
    if (!stale || UnansweredReviewsDetector::unansweredLowStarReviews(*reviews, review->now).isEmpty())
        return afterReviewsRead(review);
    // Stays set if the read fails, in which case the second load simply finds what is stored.
    review->reviewsRead = true;
    ReadDone done = [this, review](std::exception_ptr error) {
        if (error)
            ORV_LOG(QStringLiteral("Insight review: reviews read for %1 failed: %2")
                        .arg(appReference(review->app.id), AgentBackends::describe(error)));
        // A failed read is only logged; the review continues with the stored reviews.
        if (stillWanted(review)) afterReviewsRead(review);
    };
    if (!m_environment.readReviews) {
        qsw::mainAsync(this, [done] { done(AgentBackends::unavailable(QStringLiteral("Reading reviews"))); });
        return;
    }
    m_environment.readReviews(review->app, reviewsFullReadEvery, this, std::move(done));
}

void InsightReviewer::afterReviewsRead(const std::shared_ptr<FullReview>& review) {
    review->storedDataRead = true;
    afterReads(review);
}

void InsightReviewer::afterReads(const std::shared_ptr<FullReview>& review) {
    // The meeting point of the three reads. Each calls it on arrival, and only the last to arrive
    // gets past these checks. All of this runs on one thread, so plain flags are enough.
    if (review->ended || review->detectorsStarted) return;
    if (!review->storedDataRead || !review->lookupRead || !review->listingRead) return;
    review->detectorsStarted = true;
    const QString& appID = review->app.id;

    // Large parts are moved, not copied, so that years of days and breakdowns exist only once. The
    // review's own fields are of no use after this.
    auto input = std::make_shared<InsightReviewInput>();
    input->appID = appID;
    input->appName = review->app.name;
    input->today = InsightReviewInput::dayOf(review->now);
    input->now = review->now;
    input->daily = std::move(review->daily);
    input->hasCompleteDownloadHistory = review->hasCompleteDownloadHistory;
    input->hasCompleteSalesHistory = review->hasCompleteSalesHistory;
    // Asked for now, so that events changed during the reads are seen.
    if (const auto current = m_store.app(appID)) input->events = current->events;
    input->appStoreListing = std::move(review->lookup);
    input->listing = std::move(review->listing);
    // Read again only when the reviews were read meanwhile.
    input->reviews =
        review->reviewsRead ? ReviewsStore(m_store.paths()).snapshot(appID) : std::move(review->reviews);
    input->reviewedListingVersionIDs = QSet<QString>(review->insights.reviewedListingVersionIDs.begin(),
                                                     review->insights.reviewedListingVersionIDs.end());
    input->reviewedAppInfoTexts = review->insights.reviewedAppInfoTexts;
    input->splits = std::move(review->splits);
    input->ratingAverages = m_store.ratings().averages(appID);
    input->salesReportsComplete = review->salesReportsComplete;
    // The order matters on both sides: everything taken from insights must be copied before this
    // clears it, and the input can be stored in the review only afterwards, because dropReads()
    // resets that too.
    review->dropReads();
    review->input = input;

    // The sales days are read on the worker, the figures alone and the few splits the merges take
    // (from the file's compact copy): years of an app's sales file decode to a hundred megabytes.
    qsw::runOnWorker<std::optional<InsightReview::Output>>(
        this, m_stopping,
        [held = input, paths = m_store.paths(),
         helpers = &m_helpers]() mutable -> std::optional<InsightReview::Output> {
            // Let go of the input here rather than when the pool deletes the task, which may come
            // after the review has ended.
            const std::shared_ptr<InsightReviewInput> input = std::move(held);
            // The worker fills in the shared input itself. Until its outcome arrives, this
            // object's thread does no more than drop its own reference.
            input->salesReportDays = std::make_shared<const SalesMetricsFile::Days>(
                ReviewSalesDays::read(paths, input->appID, input->daily));
            // With no days, sales, breakdowns, lookup or listing there is nothing to run over, and
            // no output means nothing is recorded. Stored reviews alone do not lead to a run.
            if (input->daily.empty() && input->salesReportDays->empty() && input->splits.empty() &&
                !input->appStoreListing && !input->listing)
                return std::nullopt;
            return InsightReview::run(*input, InsightReview::allDetectors(), true, helpers);
        },
        [this, review](qsw::WorkerOutcome<std::optional<InsightReview::Output>> ran) {
            if (ran.error)
                ORV_LOG(QStringLiteral("Insight review: detectors failed for %1: %2")
                            .arg(appReference(review->app.id), AgentBackends::describe(ran.error)));
            const std::optional<InsightReview::Output> output = std::move(ran.value).value_or(std::nullopt);
            // The app may have been removed while the detectors ran; its results are then
            // discarded. The input is checked before it is dereferenced, as a review that has
            // ended holds none.
            if (output && review->input && stillWanted(review)) {
                recordFullReview(review, *review->input, *output);
                ORV_LOG(QStringLiteral("Insight review: reviewed %1 in %2 ms")
                            .arg(appReference(review->app.id))
                            .arg(review->took.elapsed()));
            }
            // Reached after success, failure and an empty run alike. Without it the queue would
            // stop, since the next app starts from this review's completion.
            end(review);
        },
        &m_pool);
}

void InsightReviewer::recordFullReview(const std::shared_ptr<FullReview>& review,
                                       const InsightReviewInput& input, const InsightReview::Output& output) {
    const QString& appID = review->app.id;
    // The current record if there is one, so that the AI review and the notification get the app
    // as it is now.
    const TrackedApp app = m_store.app(appID).value_or(review->app);

    // Report offers first: a review that offers none clears the cadences the file still lists.
    const QList<Insight> offers =
        reportOfferInsights(input.today, input.now, input.daily, insightsForReading(appID));
    QStringList cadences;
    for (const Insight& offer : offers)
        if (offer.subject) cadences.append(*offer.subject);
    InsightsFile::MergeInputs offered;
    // Set even when the list is empty: an empty list says that no cadence is eligible, which
    // differs from leaving the field unset.
    offered.eligibleReportOfferCadences = cadences;
    record(appID, offers, offered);

    // Second merge, for what the detectors found. It loads the file anew, so it builds on the
    // offers just saved.
    InsightsFile::MergeInputs found;
    found.downloadMilestoneHighWatermark = output.downloadMilestoneHighWatermark;
    found.reviewedListingVersionIDs = output.reviewedListingVersionIDs;
    found.reviewedAppInfoTexts = output.reviewedAppInfoTexts;
    found.listingMeasurements = output.listingMeasurements;
    found.listingDrafts = output.listingDrafts;
    found.listingConflictReading = output.listingConflictReading;
    found.listing = input.listing;
    found.settledLaunchPlatforms = output.settledLaunchPlatforms;
    found.unansweredReviewsReadAt = output.unansweredReviewsReadAt;
    found.recoveredRatingDrops = output.recoveredRatingDrops;
    // Only these insights are logged and notified; the result of recording the offers above is not
    // used.
    const QList<Insight> added = record(appID, output.insights, found);

    // Comes before the early return, so it is scheduled for a review that added nothing as well.
    if (input.listing && m_environment.scheduleListingAIReview)
        qsw::runCallback("listing AI review", [&] { m_environment.scheduleListingAIReview(app, false); });
    if (added.isEmpty()) return;
    ORV_LOG(QStringLiteral("Insight review: recorded %1 insight(s) for %2")
                .arg(added.size())
                .arg(appReference(appID)));
    if (m_environment.reportInsights)
        qsw::runCallback("insight notification", [&] { m_environment.reportInsights(app, added); });
}

// ---- recording ----

InsightsFile InsightReviewer::insightsForReading(const QString& appID) {
    // For reading only: an unreadable file looks like an empty one here. Never save this result,
    // as that would replace a file that could not be read; record() does its own load for this
    // reason.
    InsightsStore::Load loaded = m_store.storedInsights().load(appID);
    return loaded.file.value_or(InsightsFile());
}

// Loads, merges and saves in one go on the calling thread, so no other step on this thread can
// change the file in between. Returns what was added, which callers use to decide about
// notifications.
QList<Insight> InsightReviewer::record(const QString& appID, const QList<Insight>& insights,
                                       InsightsFile::MergeInputs inputs) {
    InsightsStore& store = m_store.storedInsights();
    InsightsStore::Load loaded = store.load(appID);
    // Gives up rather than saving over a file that could not be read; its findings are lost for
    // this time.
    if (loaded.status == InsightsStore::LoadStatus::unreadable || !loaded.file) return {};
    InsightsFile file = std::move(*loaded.file);
    // The file keeps times in whole seconds: a reading time finer than that would count as a change
    // at every review.
    const auto wholeSeconds = [](const QDateTime& time) {
        // A reading at 12:00:05.700 is kept as 12:00:05, the value it will have when the file is
        // next loaded.
        return QDateTime::fromSecsSinceEpoch(time.toSecsSinceEpoch(), Qt::UTC);
    };
    if (inputs.listingConflictReading)
        inputs.listingConflictReading->readAt = wholeSeconds(inputs.listingConflictReading->readAt);
    if (inputs.unansweredReviewsReadAt)
        inputs.unansweredReviewsReadAt = wholeSeconds(*inputs.unansweredReviewsReadAt);
    const QString cutoff = cutoffDay(now());
    QList<Insight> fresh;
    // Held to the same cutoff as removeStale() below, so that an insight too old to stay is not
    // returned as newly added and notified.
    for (const Insight& insight : insights)
        if (insight.isFresh(cutoff)) fresh.append(insight);
    const InsightsFile before = file;
    inputs.listingTexts = &ListingInsightRefresh::wording();
    const QList<Insight> added = file.merging(fresh, inputs);
    const QList<Insight> removed = file.removeStale(cutoff);
    // Compares the whole file, not just the insights, so a changed reading time or draft is saved
    // as well. Without a change, nothing is written.
    if (file == before) return {};
    // Saved first, so that whoever hears of the removals finds a file that no longer has them.
    store.save(file, appID);
    store.reportRemoved(appID, removed);
    return added;
}

// ---- listing and reviews reviews ----

void InsightReviewer::reviewListing(const TrackedApp& app, const ListingSnapshot& listing) {
    // The listing must belong to the app; otherwise one app's findings would be recorded under
    // another.
    if (app.isDemo == true || listing.appID != app.id || !DataPaths::isAppID(app.id)) return;
    const QDateTime started = now();
    const InsightsFile file = insightsForReading(app.id);
    // Holds just the listing and what was already reviewed of it, no days, sales or breakdowns,
    // which keeps this short enough to run in the call.
    InsightReviewInput input;
    input.appID = app.id;
    input.appName = app.name;
    input.today = InsightReviewInput::dayOf(started);
    input.now = started;
    input.hasCompleteDownloadHistory = true;
    input.hasCompleteSalesHistory = true;
    input.listing = listing;
    input.reviewedListingVersionIDs =
        QSet<QString>(file.reviewedListingVersionIDs.begin(), file.reviewedListingVersionIDs.end());
    input.reviewedAppInfoTexts = file.reviewedAppInfoTexts;
    const InsightReview::Output output = InsightReview::run(input, InsightReview::listingDetectors(), false);
    // Nothing is recorded for an app that the store does not hold.
    if (!m_store.app(app.id)) return;

    InsightsFile::MergeInputs inputs;
    inputs.reviewedListingVersionIDs = output.reviewedListingVersionIDs;
    inputs.reviewedAppInfoTexts = output.reviewedAppInfoTexts;
    inputs.listingMeasurements = output.listingMeasurements;
    inputs.listingDrafts = output.listingDrafts;
    inputs.listingConflictReading = output.listingConflictReading;
    const QList<Insight> added = record(app.id, output.insights, inputs);
    // Scheduled whether or not the detectors added anything, and with the flag true where the full
    // review passes false.
    if (m_environment.scheduleListingAIReview)
        qsw::runCallback("listing AI review", [&] { m_environment.scheduleListingAIReview(app, true); });
    if (added.isEmpty()) return;
    ORV_LOG(QStringLiteral("Insight review: recorded %1 listing insight(s) for %2")
                .arg(added.size())
                .arg(appReference(app.id)));
    if (m_environment.reportInsights)
        qsw::runCallback("insight notification", [&] { m_environment.reportInsights(app, added); });
}

void InsightReviewer::reviewReviews(const TrackedApp& app) {
    if (app.isDemo == true || !DataPaths::isAppID(app.id)) return;
    const QDateTime started = now();
    InsightReviewInput input;
    input.appID = app.id;
    input.appName = app.name;
    input.today = InsightReviewInput::dayOf(started);
    input.now = started;
    input.hasCompleteDownloadHistory = true;
    input.hasCompleteSalesHistory = true;
    // Read from the store, not passed in, so fresh reviews must be saved before this is called.
    input.reviews = ReviewsStore(m_store.paths()).snapshot(app.id);
    const InsightReview::Output output = InsightReview::run(input, InsightReview::reviewDetectors(), false);
    // A reading time or a recovered rating drop is worth recording even without insights, as it
    // updates what the file holds. Only when all three are missing is the file left alone.
    if (!output.unansweredReviewsReadAt && output.insights.isEmpty() && output.recoveredRatingDrops.isEmpty())
        return;
    if (!m_store.app(app.id)) return;
    InsightsFile::MergeInputs inputs;
    inputs.unansweredReviewsReadAt = output.unansweredReviewsReadAt;
    inputs.recoveredRatingDrops = output.recoveredRatingDrops;
    const QList<Insight> added = record(app.id, output.insights, inputs);
    if (added.isEmpty()) return;
    ORV_LOG(QStringLiteral("Insight review: recorded %1 review insight(s) for %2")
                .arg(added.size())
                .arg(appReference(app.id)));
    if (m_environment.reportInsights)
        qsw::runCallback("insight notification", [&] { m_environment.reportInsights(app, added); });
}

void InsightReviewer::reviewInitialListings(const QList<TrackedApp>& apps) {
    // The list is copied and worked through one app at a time, so the reads of many apps do not
    // all start together.
    readInitialListing(apps);
}

void InsightReviewer::reviewInitialReviews(const QList<TrackedApp>& apps) {
    readInitialReviews(apps);
}

void InsightReviewer::readInitialListing(QList<TrackedApp> apps) {
    // Skips in a loop, so a run of demo apps or malformed ids costs no extra round.
    while (!apps.isEmpty() && (apps.first().isDemo == true || !DataPaths::isAppID(apps.first().id)))
        apps.removeFirst();
    if (apps.isEmpty()) return;
    const TrackedApp app = apps.takeFirst();
    // The callback carries the remaining apps with it; the chain keeps no state in the object.
    ListingDone done = [this, app, apps](std::optional<ListingSnapshot> listing, std::exception_ptr error) {
        if (error || !listing)
            ORV_LOG(QStringLiteral("Insight review: initial listing read for %1 failed: %2")
                        .arg(appReference(app.id),
                             error ? AgentBackends::describe(error) : QStringLiteral("no listing")));
        else
            reviewListing(app, *listing);
        // Outside the branches above, so one app's failure does not keep the rest from being read.
        readInitialListing(apps);
    };
    // Without a reader, each app in turn logs its failure, and the chain still ends when the list
    // is empty.
    if (!m_environment.readListing) return failLater(this, std::move(done));
    m_environment.readListing(app, this, std::move(done));
}

void InsightReviewer::readInitialReviews(QList<TrackedApp> apps) {
    while (!apps.isEmpty() && (apps.first().isDemo == true || !DataPaths::isAppID(apps.first().id)))
        apps.removeFirst();
    if (apps.isEmpty()) return;
    const TrackedApp app = apps.takeFirst();
    // Works like the listing chain, except that the read delivers no data: on success
    // reviewReviews() takes the reviews from the store.
    ReadDone done = [this, app, apps](std::exception_ptr error) {
        if (error)
            ORV_LOG(QStringLiteral("Insight review: initial reviews read for %1 failed: %2")
                        .arg(appReference(app.id), AgentBackends::describe(error)));
        else
            reviewReviews(app);
        readInitialReviews(apps);
    };
    if (!m_environment.readReviews) {
        qsw::mainAsync(this, [done] { done(AgentBackends::unavailable(QStringLiteral("Reading reviews"))); });
        return;
    }
    // Infinity stands where the full review passes reviewsFullReadEvery; no elapsed time can reach
    // it.
    m_environment.readReviews(app, std::numeric_limits<double>::infinity(), this, std::move(done));
}

}  // namespace orv
