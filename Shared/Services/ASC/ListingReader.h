#pragma once
// The agent's reader of App Store listings: keeps each tracked app's stored snapshot
// (listing/<appID>.json, through ListingStore) current from App Store Connect, and reads a version's
// screenshot sets for the caller without storing them.
//
// Every part of a snapshot carries the time it was read (the app-level part, the version list, each
// version's texts), and a merge keeps, part by part, the newer reading, so reads that overlap around
// their network waits never put older data over newer. The account checks run first on the main
// thread; the requests run on the reader's worker pool with a listing client made for the one read;
// the stored snapshot is loaded, merged and written back on the main thread after the network wait,
// so two reads of one app never interleave between load and write.
//
// Lives on the main thread with the data store it is given (which outlives it). Each asynchronous
// call's completion runs exactly once, on the main thread, never inside the call itself, and not at
// all once its context object is gone. The destructor cancels the requests in flight and waits for
// the worker; their completions are then dropped.
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <exception>
#include <functional>
#include <optional>

#include "Model/Accounts/Account.h"
#include "Model/Accounts/TrackedApp.h"
#include "Model/Listing/ListingSnapshot.h"
#include "Model/Listing/ListingVersionText.h"
#include "Model/Listing/VersionScreenshots.h"
#include "Services/Storage/ListingStore.h"
#include "platform/KeychainStore.h"
#include "utils/CancelToken.h"

namespace orv {

class DataStore;

class ListingReader : public QObject {
    Q_OBJECT
public:
    // A null error is success; on success the snapshot as stored.
    using Done = std::function<void(std::optional<ListingSnapshot> listing, std::exception_ptr error)>;
    using ScreenshotsDone = std::function<void(std::optional<VersionScreenshots> screenshots, std::exception_ptr error)>;

    // `apiKeys` holds the accounts' App Store Connect keys; every listing client signs with it.
    ListingReader(DataStore& store, KeychainStore apiKeys, QObject* parent = nullptr);
    ~ListingReader() override;

    // The whole listing, merged into the stored snapshot and written. Fails with ListingError
    // (demoApp, noAccount, noListingKey) before any request, with the client's error (nothing
    // written), or with the write error.
    void readListing(const TrackedApp& app, const QDateTime& now, QObject* context, Done done);
    // One version's texts put into the stored snapshot. Without a stored snapshot this is a whole
    // readListing and no request names the version. Fails like readListing, and with snapshotGone
    // (the file went during the request) or versionGone (not in the stored version list).
    void readVersion(const TrackedApp& app, const QString& versionID, const QDateTime& now, QObject* context,
                     Done done);
    // The version's localisation ids and the screenshot sets of the localisations matching `locale`
    // (letter case ignored; every one without a locale). The account has passed the listing checks.
    void readScreenshots(const Account& account, const QString& versionID, const std::optional<QString>& locale,
                         QObject* context, ScreenshotsDone done);

    // The stored snapshot `previous` (if any) merged with a fresh whole-listing read: the version
    // list and the app-level part each from the later reading (the fresh one on a tie), the texts of
    // the kept versions only, a stored text newer than the fresh one surviving.
    static ListingSnapshot merge(const std::optional<ListingSnapshot>& previous, ListingSnapshot fresh);
    // `stored` with `text` as the version's texts; none when the stored text is newer (nothing to
    // write). Throws versionGone when the stored version list lacks the version.
    static std::optional<ListingSnapshot> withVersionText(ListingSnapshot stored, const QString& versionID,
                                                          const ListingVersionText& text);

private:
    // The app's account once it passes the listing checks; none after handing `done` the refusal.
    std::optional<Account> listingAccount(const TrackedApp& app, QObject* context, Done& done) const;
    // Runs `work` on the worker, then `then` on the main thread with its result or its error.
    template <typename T>
    void onWorker(std::function<T(const qsw::CancelToken&)> work,
                  std::function<void(std::optional<T>, std::exception_ptr)> then);

    DataStore& m_store;
    const KeychainStore m_apiKeys;
    const ListingStore m_listings;
    qsw::CancelToken m_cancel;
    QThreadPool m_pool;
};

}  // namespace orv
