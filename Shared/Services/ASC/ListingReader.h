#pragma once
// The agent's asynchronous front to its listing reads: the socket operations hand it an app and a
// completion, it runs ListingService's blocking reads (the one implementation of the reads and of
// the newest-reading-wins merge into listing/<appID>.json) on its own worker threads, and hands the
// result back on the main thread. It also reads a version's screenshot sets for the caller without
// storing them.
//
// The account look-up runs first, on the main thread where the data store lives, so demoApp and
// noAccount come before any request; the listing-key check and the requests run on the worker with a
// listing client made for the one read. Two reads of one app may overlap: ListingService keeps their
// load-merge-write steps apart.
//
// Lives on the main thread with the data store it is given (which outlives it). Each call's
// completion runs exactly once, on the main thread, never inside the call itself, and not at all once
// its context object is gone. The destructor cancels the requests in flight and waits for the
// workers; their completions are then dropped.
#include <QDateTime>
#include <QObject>
#include <QString>
#include <exception>
#include <functional>
#include <optional>

#include "Model/Accounts/Account.h"
#include "Model/Accounts/TrackedApp.h"
#include "Model/Listing/ListingSnapshot.h"
#include "Model/Listing/VersionScreenshots.h"
#include "Services/ASC/ListingService.h"
#include "Services/Storage/ListingStore.h"
#include "platform/KeychainStore.h"
#include "utils/CancelToken.h"
#include "utils/WorkerPool.h"

namespace orv {

class DataStore;

class ListingReader : public QObject {
    Q_OBJECT
public:
    // A null error is success; on success the snapshot as stored.
    using Done = std::function<void(std::optional<ListingSnapshot> listing, std::exception_ptr error)>;
    using ScreenshotsDone =
        std::function<void(std::optional<VersionScreenshots> screenshots, std::exception_ptr error)>;

    // `apiKeys` holds the accounts' App Store Connect keys; every listing client signs with it.
    ListingReader(DataStore& store, KeychainStore apiKeys, QObject* parent = nullptr);
    ~ListingReader() override;

    // ListingService::readListing: fails with ListingError (demoApp, noAccount, noListingKey) before
    // any request, with the client's error (nothing written), or with the write error.
    void readListing(const TrackedApp& app, const QDateTime& now, QObject* context, Done done);
    // ListingService::readVersion: without a stored snapshot a whole readListing (no request names the
    // version); fails like readListing, and with snapshotGone or versionGone.
    void readVersion(const TrackedApp& app, const QString& versionID, const QDateTime& now, QObject* context,
                     Done done);
    // ListingService::refreshSnapshot: the version list read again into the stored snapshot; fails
    // like readListing (before any request), with noSnapshotYet or snapshotGone, or the client's
    // error.
    void refreshVersionList(const TrackedApp& app, const QDateTime& now, QObject* context, Done done);
    // The version's localisation ids and the screenshot sets of the localisations matching `locale`
    // (letter case ignored; every one without a locale). The account has passed the listing checks.
    void readScreenshots(const Account& account, const QString& versionID,
                         const std::optional<QString>& locale, QObject* context, ScreenshotsDone done);

private:
    // The app's account, or none after handing `done` the refusal.
    std::optional<Account> accountOf(const TrackedApp& app, QObject* context, Done& done) const;
    // Runs `work` on the worker, then `done` on the main thread with its result or its error, unless
    // `context` is gone by then.
    template <typename T>
    void onWorker(QObject* context, std::function<T(const qsw::CancelToken&)> work,
                  std::function<void(std::optional<T>, std::exception_ptr)> done);

    DataStore& m_store;
    const ListingService::ClientFactory m_clients;
    const ListingStore m_listings;
    qsw::CancelToken m_cancel;
    // Two reads at once; the destructor waits for them.
    qsw::WorkerPool m_pool{2};
};

}  // namespace orv
