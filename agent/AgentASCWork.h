#pragma once
// The agent's App Store Connect work that the socket operations and start-up hand over through
// AgentBackends: the listing reader (listing, version texts, screenshots), the reviews reads of the
// manual refresh, and the sales report scheduler.
//
// main() builds one over the process's data store, notification centre and API-key store, and
// connects it to the backends; it outlives them both in use and in time. Main thread. Reviews reads
// run on its own worker pool; the destructor cancels them and waits, dropping their completions.
#include <QDateTime>
#include <QObject>
#include <exception>
#include <functional>
#include <memory>

#include "Model/Accounts/Account.h"
#include "Model/Accounts/TrackedApp.h"
#include "Services/ASC/ListingReader.h"
#include "Services/ASC/ReviewsService.h"
#include "Services/SalesReports/SalesReportsScheduler.h"
#include "platform/KeychainStore.h"
#include "utils/CancelToken.h"
#include "utils/WorkerPool.h"

namespace orv {

class DataStore;
class NotificationCenter;

class AgentASCWork : public QObject {
    Q_OBJECT
public:
    // Makes the reviews source of an app's account on a worker thread, where it is used and dropped.
    using ReviewsSourceFactory = std::function<std::unique_ptr<ReviewsService::Source>(
        const TrackedApp& app, const Account& account, const qsw::CancelToken& cancel)>;
    using Completion = std::function<void(std::exception_ptr error)>;

    struct Options {
        // Default: ascReviewsSource over the API keys.
        ReviewsSourceFactory reviewsSource;
        // makeSource defaults to SalesReportsScheduler::ascSource over the API keys.
        SalesReportsScheduler::Options sales;
    };

    AgentASCWork(DataStore& store, NotificationCenter& notifications, KeychainStore apiKeys,
                 Options options = {}, QObject* parent = nullptr);
    ~AgentASCWork() override;

    // The app's reviews from the App Store Connect client of its account (general purpose).
    static ReviewsSourceFactory ascReviewsSource(const KeychainStore& apiKeys);

    ListingReader& listings() { return m_listings; }
    SalesReportsScheduler& sales() { return *m_sales; }

    // Reads and stores the app's reviews at `now`, fully when the last full read is `fullReadEvery`
    // seconds old or older. Fails with ReviewsError (demo app, no account) before any request, with
    // the source's errors (the stored snapshot stays) or the write error. `done` runs once, later, on
    // the main thread, unless `context` is gone.
    void readReviews(const TrackedApp& app, const QDateTime& now, double fullReadEvery, QObject* context,
                     Completion done);

private:
    DataStore& m_store;
    ListingReader m_listings;
    ReviewsSourceFactory m_reviewsSource;
    std::unique_ptr<SalesReportsScheduler> m_sales;
    qsw::CancelToken m_cancel;
    // Two reviews reads at once; the destructor waits for them.
    qsw::WorkerPool m_reviewsPool{2};
};

}  // namespace orv
