#include "Services/ASC/ListingReader.h"

#include <QPointer>

#include "Services/ASC/ASCServerInterface.h"
#include "Services/Storage/DataStore.h"
#include "utils/Dispatch.h"

namespace orv {

ListingReader::ListingReader(DataStore& store, KeychainStore apiKeys, QObject* parent)
    : QObject(parent),
      m_store(store),
      m_clients(ListingService::listingClients(apiKeys)),
      m_listings(store.paths()) {
    m_pool.setMaxThreadCount(2);
}

ListingReader::~ListingReader() {
    m_cancel.cancel();
    m_pool.waitForDone();
}

template <typename T>
void ListingReader::onWorker(QObject* context, std::function<T(const qsw::CancelToken&)> work,
                             std::function<void(std::optional<T>, std::exception_ptr)> done) {
    m_pool.start([this, caller = QPointer<QObject>(context), cancel = m_cancel, work = std::move(work),
                  done = std::move(done)]() mutable {
        std::optional<T> value;
        std::exception_ptr error;
        try {
            value = work(cancel);
        } catch (...) {
            error = std::current_exception();
        }
        // Posted to the reader, which outlives its workers; the caller is checked on arrival.
        qsw::mainAsync(this, [caller, done = std::move(done), value = std::move(value), error]() mutable {
            if (caller) qsw::runCallback("listing read completion", [&] { done(std::move(value), error); });
        });
    });
}

std::optional<Account> ListingReader::accountOf(const TrackedApp& app, QObject* context, Done& done) const {
    try {
        return ListingService::requireAccount(app, m_store);
    } catch (...) {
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
            return clients(account)->versionScreenshots(versionID, locale, cancel);
        },
        std::move(done));
}

}  // namespace orv
