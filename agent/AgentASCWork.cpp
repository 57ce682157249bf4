/*
 * Runs reviews reads on a pool of its own and holds the listing reader and the sales scheduler,
 * all built over the same API-key store. A read is prepared where the data store lives, then
 * handed to a worker as a self-contained call whose error, or null, goes to the completion.
 */
#include "agent/AgentASCWork.h"

#include "Services/ASC/ASCReviewsSource.h"
#include "Services/Storage/DataStore.h"
#include "Services/Storage/ReviewsStore.h"
#include "utils/WorkerCall.h"

namespace orv {

AgentASCWork::AgentASCWork(DataStore& store, NotificationCenter& notifications, KeychainStore apiKeys,
                           Options options, QObject* parent)
    : QObject(parent),
      m_store(store),
      m_listings(store, apiKeys),
      m_reviewsSource(options.reviewsSource ? std::move(options.reviewsSource) : ascReviewsSource(apiKeys)) {
    // Filled in before the options are moved into the scheduler, and only when the caller gave no
    // source.
    if (!options.sales.makeSource) options.sales.makeSource = SalesReportsScheduler::ascSource(apiKeys);
    m_sales = std::make_unique<SalesReportsScheduler>(store, notifications, std::move(options.sales));
}

AgentASCWork::~AgentASCWork() {
    // Cancel before waiting; the other way round, the wait would last as long as the reads take
    // undisturbed.
    m_cancel.cancel();
    m_reviewsPool.waitForDone();
}

AgentASCWork::ReviewsSourceFactory AgentASCWork::ascReviewsSource(const KeychainStore& apiKeys) {
    return [apiKeys](const TrackedApp& app, const Account& account, const qsw::CancelToken& cancel) {
        return std::make_unique<ASCReviewsSource>(account, apiKeys, app.id, cancel);
    };
}

void AgentASCWork::readReviews(const TrackedApp& app, const QDateTime& now, double fullReadEvery,
                               QObject* context, Completion done) {
    // The checks run here, where the store lives; a refusal is the answer, from the event loop too.
    qsw::runPreparedOnWorker<bool>(
        context, m_cancel,
        [this, app, now, fullReadEvery]() -> std::function<bool()> {
            ReviewsService::requireReadable(app, m_store);
            // The worker gets copies and never touches this object or m_store. Dereferencing the
            // account relies on requireReadable having thrown for an app without one.
            return [app, account = *m_store.account(app.accountID), now, fullReadEvery,
                    makeSource = m_reviewsSource, store = ReviewsStore(m_store.paths()), cancel = m_cancel] {
                const auto source = makeSource(app, account, cancel);
                ReviewsService::read(app, now, fullReadEvery, *source, store);
                return true;
            };
        },
        [done](qsw::WorkerOutcome<bool> outcome) { done(outcome.error); }, &m_reviewsPool);
}

}  // namespace orv
