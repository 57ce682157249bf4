#include "agent/AgentASCWork.h"

#include <QPointer>

#include "Services/ASC/ASCReviewsSource.h"
#include "Services/Storage/DataStore.h"
#include "Services/Storage/ReviewsStore.h"
#include "utils/Dispatch.h"

namespace orv {

AgentASCWork::AgentASCWork(DataStore& store, NotificationCenter& notifications, KeychainStore apiKeys,
                           Options options, QObject* parent)
    : QObject(parent),
      m_store(store),
      m_listings(store, apiKeys),
      m_reviewsSource(options.reviewsSource ? std::move(options.reviewsSource) : ascReviewsSource(apiKeys)) {
    if (!options.sales.makeSource) options.sales.makeSource = SalesReportsScheduler::ascSource(apiKeys);
    m_sales = std::make_unique<SalesReportsScheduler>(store, notifications, std::move(options.sales));
    m_reviewsPool.setMaxThreadCount(2);
}

AgentASCWork::~AgentASCWork() {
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
    const auto answer = [this, caller = QPointer<QObject>(context), done](std::exception_ptr error) {
        qsw::mainAsync(this, [caller, done, error] {
            if (caller) qsw::runCallback("reviews read completion", [&] { done(error); });
        });
    };
    std::optional<Account> account;
    try {
        ReviewsService::requireReadable(app, m_store);
        account = m_store.account(app.accountID);
    } catch (...) {
        return answer(std::current_exception());
    }
    m_reviewsPool.start([app, account = *account, now, fullReadEvery, answer, makeSource = m_reviewsSource,
                         store = ReviewsStore(m_store.paths()), cancel = m_cancel] {
        std::exception_ptr error;
        try {
            const auto source = makeSource(app, account, cancel);
            ReviewsService::read(app, now, fullReadEvery, *source, store);
        } catch (...) {
            error = std::current_exception();
        }
        answer(error);
    });
}

}  // namespace orv
