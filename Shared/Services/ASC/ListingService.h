#pragma once
// The two questions every listing feature answers before it builds a listing client: does the app
// have an App Store Connect account to work with, and may that account's keys read the listing?
// Also the error every listing feature throws for the ordinary reasons a listing cannot be read,
// and the agent's three reads that keep "listing/<appID>.json" current.
//
// requireAccount and requireListingKey are synchronous checks without state, called on the main
// thread where the data store lives; they never touch the network or the keychain.
//
// The reads (readListing: the whole listing; readVersion: one version's texts; refreshSnapshot:
// the version list) each read one part from App Store Connect with a new listing client of the
// account, then load the stored snapshot, merge part by part keeping whichever reading is newer
// (app-level part: fetchedAt; version list: versionListFetchedAt, else fetchedAt; each version's
// texts: their fetchedAt; equal times: the fresh reading wins) and write it. They block: call them
// from a worker thread, after requireAccount on the main thread (its demoApp / noAccount come
// before any request). The load-merge-write of one read never interleaves with another's (one
// process-wide lock); overlapping network waits are settled by the newest-reading-wins merge. A
// failed request changes nothing stored; a failed write is thrown and the file keeps its content.
#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>

#include "Model/Accounts/Account.h"
#include "Model/Accounts/TrackedApp.h"
#include "Model/Listing/ListingSnapshot.h"
#include "platform/Error.h"
#include "platform/KeychainStore.h"
#include "utils/CancelToken.h"

namespace orv {

class ASCServerInterface;
class DataStore;
class ListingStore;

class ListingService {
public:
    ListingService() = delete;

    class ListingError : public Error {
    public:
        enum class Kind { demoApp, noAccount, noSnapshotYet, snapshotGone, versionGone, noListingKey };

        explicit ListingError(Kind kind);
        Kind kind() const { return m_kind; }
        bool operator==(const ListingError& other) const { return m_kind == other.m_kind; }
        static QString text(Kind kind);

    private:
        Kind m_kind;
    };

    // The app's account; demoApp for a demo app (before any look-up), noAccount when the store no
    // longer has the account.
    static Account requireAccount(const TrackedApp& app, const DataStore& store);
    // Passes for an untested main key, a main key tested with the listing role, or an account with
    // a listing key; otherwise logs one line (references, never identifiers) and throws
    // noListingKey.
    static void requireListingKey(const Account& account, const TrackedApp& app);

    // Makes the listing client of an account (purpose listing).
    using ClientFactory = std::function<std::unique_ptr<ASCServerInterface>(const Account&)>;
    // ASCServerInterface(account, keychain, listing) on the App Store Connect base URL.
    static ClientFactory listingClients(const KeychainStore& keychain);

    // The whole listing merged into the stored snapshot; the snapshot as written. Throws
    // noListingKey (before any request), the client's errors, or the write's error.
    static ListingSnapshot readListing(const TrackedApp& app, const QDateTime& now, const Account& account,
                                       const ListingStore& store, const ClientFactory& makeClient,
                                       const qsw::CancelToken& cancel = {});
    // One version's texts merged into the stored snapshot. Without a stored snapshot: readListing
    // instead (no request for this version). A version id outside App Store Connect's alphabet is
    // versionGone before any request; one the stored list no longer holds is versionGone after it;
    // a stored snapshot gone meanwhile is snapshotGone. Nothing is written when the stored texts of
    // the version are newer than `now`.
    static ListingSnapshot readVersion(const TrackedApp& app, const QString& versionID, const QDateTime& now,
                                       const Account& account, const ListingStore& store,
                                       const ClientFactory& makeClient, const qsw::CancelToken& cancel = {});
    // The version list alone (no listing-key check): noSnapshotYet without a stored snapshot,
    // snapshotGone when it went meanwhile; the stored snapshot unchanged (nothing written) when its
    // version-list time is later than `now`, else with the versions read, versionListFetchedAt =
    // now, and only the texts of versions still listed.
    static ListingSnapshot refreshSnapshot(const TrackedApp& app, const QDateTime& now,
                                           const Account& account, const ListingStore& store,
                                           const ClientFactory& makeClient,
                                           const qsw::CancelToken& cancel = {});

    // The merge of readListing: `fresh` with, part by part, the stored reading where it is strictly
    // newer; texts only of the kept versions.
    static ListingSnapshot merged(const ListingSnapshot& stored, const ListingSnapshot& fresh);
    // Whether `id` can be an App Store Connect resource id (letters, digits and "-", at most 64).
    static bool isResourceID(const QString& id);
};

}  // namespace orv
