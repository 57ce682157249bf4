/*
 * Runs blocking listing reads on a small worker pool and returns their results through callbacks.
 * The three snapshot reads follow one path: accountOf looks up the account in the data store, then
 * onWorker runs the matching ListingService call. The screenshot read skips the look-up, as its
 * caller already has the account. Work sent to the pool carries copies of what it needs and does
 * not touch the data store.
 */
#include "Services/ASC/ListingReader.h"

#include "Services/ASC/ASCServerInterface.h"
#include "Services/Storage/DataStore.h"
#include "utils/Dispatch.h"
#include "utils/WorkerCall.h"

namespace orv {

ListingReader::ListingReader(DataStore& store, KeychainStore apiKeys, QObject* parent)
    : QObject(parent),
      m_store(store),
      m_clients(ListingService::listingClients(apiKeys)),
      m_listings(store.paths()) {}

ListingReader::~ListingReader() {
    // Cancel comes before the wait; the other way round, the destructor would sit through the
    // requests still running.
    m_cancel.cancel();
    m_pool.waitForDone();
}

// T has to be named at each call, since it can't be deduced from a lambda passed as a
// std::function. The token is copied into the work, and copies share one cancellation.
template <typename T>
void ListingReader::onWorker(QObject* context, std::function<T(const qsw::CancelToken&)> work,
                             std::function<void(std::optional<T>, std::exception_ptr)> done) {
    // The reader's token: its destructor drops the answers as it cancels the requests.
    qsw::runOnWorker<T>(
        context, m_cancel, [work = std::move(work), cancel = m_cancel] { return work(cancel); },
        [done = std::move(done)](qsw::WorkerOutcome<T> outcome) {
            done(std::move(outcome.value), outcome.error);
        },
        &m_pool);
}

// Takes `done` by reference and moves from it only on refusal. On success the caller still owns a
// usable callback; on nullopt it must return without calling it.
std::optional<Account> ListingReader::accountOf(const TrackedApp& app, QObject* context, Done& done) const {
    try {
        return ListingService::requireAccount(app, m_store);
    } catch (...) {
        // Posted rather than called directly, so that a refusal arrives after the call has
        // returned, just as a worker's result does.
        qsw::mainAsync(context, [done = std::move(done), error = std::current_exception()] {
            qsw::runCallback("listing read completion", [&] { done(std::nullopt, error); });
        });
        return std::nullopt;
    }
}

void ListingReader::readListing(const TrackedApp& app, const QDateTime& now, QObject* context, Done done) {
    const auto account = accountOf(app, context, done);
    if (!account) return;
    onWorker<ListingSnapshot>(
        context,
        [app, now, account = *account, store = m_listings,
         clients = m_clients](const qsw::CancelToken& cancel) {
            return ListingService::readListing(app, now, account, store, clients, cancel);
        },
        std::move(done));
}

void ListingReader::readVersion(const TrackedApp& app, const QString& versionID, const QDateTime& now,
                                QObject* context, Done done) {
    const auto account = accountOf(app, context, done);
    if (!account) return;
    // The version id travels unchecked from here; ListingService decides whether it is usable and
    // reports through the same callback.
    onWorker<ListingSnapshot>(
        context,
        [app, versionID, now, account = *account, store = m_listings,
         clients = m_clients](const qsw::CancelToken& cancel) {
            return ListingService::readVersion(app, versionID, now, account, store, clients, cancel);
        },
        std::move(done));
}

void ListingReader::refreshVersionList(const TrackedApp& app, const QDateTime& now, QObject* context,
                                       Done done) {
    const auto account = accountOf(app, context, done);
    if (!account) return;
    onWorker<ListingSnapshot>(
        context,
        [app, now, account = *account, store = m_listings,
         clients = m_clients](const qsw::CancelToken& cancel) {
            return ListingService::refreshSnapshot(app, now, account, store, clients, cancel);
        },
        std::move(done));
}

void ListingReader::readScreenshots(const Account& account, const QString& versionID,
                                    const std::optional<QString>& locale, QObject* context,
                                    ScreenshotsDone done) {
    onWorker<VersionScreenshots>(
        context,
        [account, versionID, locale, clients = m_clients](const qsw::CancelToken& cancel) {
            // The client is a temporary that lives until the blocking call has returned, so each
            // read has its own.
            return clients(account)->versionScreenshots(versionID, locale, cancel);
        },
        std::move(done));
}

}  // namespace orv
