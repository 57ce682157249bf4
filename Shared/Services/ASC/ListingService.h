#pragma once
// The two questions every listing feature answers before it builds a listing client: does the app
// have an App Store Connect account to work with, and may that account's keys read the listing?
// Also the error every listing feature throws for the ordinary reasons a listing cannot be read.
// Synchronous checks without state; called on the main thread, where the data store lives. They
// never touch the network or the keychain.
#include <QString>

#include "Model/Accounts/Account.h"
#include "Model/Accounts/TrackedApp.h"
#include "platform/Error.h"

namespace orv {

class DataStore;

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
};

}  // namespace orv
