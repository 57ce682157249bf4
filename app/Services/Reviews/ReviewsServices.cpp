/*
 * Builds the tables of callbacks through which the reviews model and the reply model do their I/O.
 * Work that may run on a worker is split in two: an outer callback takes what it needs from the
 * DataStore, and the function it returns works from its own captured values. The agent is held by
 * QPointer, so a callback that runs after the agent has gone finds null. The DataStore and this
 * object are captured as plain pointers and must outlive the callbacks.
 */
#include "app/Services/Reviews/ReviewsServices.h"

#include <QPointer>

#include "Model/AI/AIBackend.h"
#include "Services/AI/BinaryResolver.h"
#include "Services/ASC/ASCServerInterface.h"
#include "Services/Aggregation/MetricsAggregator.h"
#include "Services/Storage/DataStore.h"
#include "Services/Storage/ListingStore.h"
#include "Services/Storage/ReviewsError.h"
#include "Services/Storage/ReviewsStore.h"
#include "app/Services/AI/AIConfiguredOneShot.h"
#include "app/Services/Agent/AgentClient.h"
#include "app/Services/Common/Analytics.h"
#include "app/Services/Demo/DemoListing.h"
#include "app/Services/Demo/DemoReviews.h"
#include "utils/Dispatch.h"

namespace orv {

ReviewsModel::Environment ReviewsServices::modelEnvironment() const {
    ReviewsModel::Environment environment;
    QPointer<AgentClient> agent(m_agent);
    environment.refreshReviews = [agent](const QString& appID, QObject* context,
                                         std::function<void(std::optional<QString>)> done) {
        // The agent is checked at each call, not when the environment is made. Without it the
        // caller still gets an answer through done, so it is not left waiting.
        if (!agent) {
            qsw::mainAsync(context, [done] { done(AgentClientError::agentUnavailable().description()); });
            return;
        }
        // done gets an empty optional only when the call succeeded and carried no text; a failed
        // call is turned into its error's description.
        agent->refreshReviews(appID, context, [done](const AgentCallResult<std::optional<QString>>& result) {
            done(result.ok() ? result.value() : std::optional<QString>(result.error().description()));
        });
    };
    const ReviewsStore reviews(m_store.paths());
    environment.cachedSnapshot = [reviews](const QString& appID) { return reviews.snapshot(appID); };
    environment.demoSnapshot = [](const QString& appID) {
        return DemoReviews::snapshot(appID, QDateTime::currentDateTimeUtc());
    };
    DataStore* store = &m_store;
    // The returned function captures the app's id and demo flag by value, so the TrackedApp
    // reference may end before a worker runs it.
    environment.ratingSummary =
        [store](const TrackedApp& app) -> std::function<ReviewsModel::RatingSummary()> {
        // The store's parts are taken here, on the main thread; the files are read by the worker.
        return [daily = store->dailyRead(app.id), ratings = RatingsStore(store->paths()), appID = app.id,
                demo = app.isDemo.value_or(false)] {
            ReviewsModel::RatingSummary summary;
            summary.count = MetricsAggregator::latestRatingCount(daily.read().daily);
            // A demo app gets a fixed average and its ratings are not read, though its count still
            // comes from the daily data. For other apps without averages, the summary keeps its
            // initial average; last() needs a non-empty container.
            if (demo) {
                summary.average = 4.7;
            } else {
                const RatingsStore::Counts averages = ratings.averages(appID);
                if (!averages.isEmpty()) summary.average = averages.last();  // the latest day
            }
            return summary;
        };
    };
    return environment;
}

ReviewReplyModel::Environment ReviewsServices::replyEnvironment(const TrackedApp& app) const {
    ReviewReplyModel::Environment environment;
    DataStore* store = &m_store;
    const KeychainStore keychain = m_keychain;
    // Looks the account up when called, so a change made after the environment was built is seen.
    // An unknown account throws here, while the post or removal is being prepared and before a
    // client exists.
    auto account = [store, app] {
        const std::optional<Account> found = store->account(app.accountID);
        if (!found) throw ReviewsError::noAccount();
        return *found;
    };
    // The returned function owns copies of the account and keychain and makes a client for each
    // call, so sending does not touch the DataStore.
    environment.preparePost = [account, keychain]() -> ReviewReplyModel::Post {
        const Account owner = account();
        return [owner, keychain](const QString& reviewID, const QString& body) {
            ASCServerInterface client(owner, keychain);
            return client.createReviewResponse(reviewID, body);
        };
    };
    // Prepared like a post, but the returned function takes the response's id, not the review's.
    environment.prepareRemove = [account, keychain]() -> ReviewReplyModel::Remove {
        const Account owner = account();
        return [owner, keychain](const QString& responseID) {
            ASCServerInterface client(owner, keychain);
            client.deleteReviewResponse(responseID);
        };
    };
    environment.write = [store](const QString& prompt, QObject* context, ReviewReplyModel::AIDone done) {
        AIConfiguredOneShot::runConfigured(*store, prompt, QStringLiteral("review-reply"), 180, context,
                                           std::move(done));
    };
    const ListingStore listings(m_store.paths());
    environment.listing = [listings, app]() -> std::optional<ListingSnapshot> {
        if (app.isDemo.value_or(false)) return DemoListing::snapshot(app.id);
        return listings.snapshot(app.id);
    };
    QPointer<AgentClient> agent(m_agent);
    // The agent serves as its own context and the result is dropped, so this refresh does not
    // depend on the reply model staying alive.
    environment.refreshReviews = [agent](const QString& appID) {
        if (agent) agent->refreshReviews(appID, agent, [](const auto&) {});
    };
    const ReviewsServices* self = this;
    environment.usage = [self](const QString& name, const QMap<QString, QString>& parameters) {
        self->sendUsage(name, parameters);
    };
    return environment;
}

// Reads the settings on each call, so the answer follows a changed choice of backend.
bool ReviewsServices::hasAI() const {
    return AIBackend::chatBackend(m_store.settings().aiBackend, BinaryResolver::shared().installedBackends())
        .has_value();
}

void ReviewsServices::sendUsage(const QString& name, const QMap<QString, QString>& parameters) const {
    if (!m_analytics) return;
    static const QHash<QString, Analytics::Signal> signals{
        {QStringLiteral("Review.replySuggested"), Analytics::Signal::reviewReplySuggested},
        {QStringLiteral("Review.replyTranslated"), Analytics::Signal::reviewReplyTranslated},
        {QStringLiteral("Review.replySent"), Analytics::Signal::reviewReplySent},
        {QStringLiteral("Review.replyDeleted"), Analytics::Signal::reviewReplyDeleted},
        {QStringLiteral("Review.translated"), Analytics::Signal::reviewTranslated},
    };
    // A name missing from the table is dropped silently: "Review.replySent" is sent,
    // "Review.opened" would not be. A new signal needs an entry above.
    const auto found = signals.constFind(name);
    if (found != signals.cend()) m_analytics->send(*found, parameters);
}

}  // namespace orv
