/*
 * Holds the checks made before a listing is read, and the messages for the ways that can fail.
 * Both checks report refusal by throwing ListingError and otherwise let the caller go on.
 */
#include "Services/ASC/ListingService.h"

#include "Model/Accounts/Account.h"
#include "Services/Storage/DataStore.h"
#include "platform/AppLog.h"

namespace orv {

// The kind supplies both the message and the number given to the base class, so reordering the
// enum changes those numbers.
ListingService::ListingError::ListingError(Kind kind) : Error(text(kind), int(kind)), m_kind(kind) {}

QString ListingService::ListingError::text(Kind kind) {
    switch (kind) {
        case Kind::demoApp:
            return QStringLiteral("Demo apps use sample data and have no App Store listing.");
        case Kind::noAccount:
            return QStringLiteral("This app\u2019s App Store Connect account is no longer connected.");
        case Kind::noSnapshotYet:
            return QStringLiteral(
                "This app\u2019s listing hasn\u2019t been read yet. Try again in a moment.");
        case Kind::snapshotGone:
            return QStringLiteral(
                "The listing changed while Orvenna was reading it. If the app is still tracked, try again.");
        case Kind::versionGone:
            return QStringLiteral(
                "This version is no longer on this app\u2019s App Store listing, so there is nothing to "
                "read.");
        case Kind::noListingKey:
            return QStringLiteral(
                "This account has no key that can read the App Store listing. Add the account again with a "
                "Marketing key with File \u203a Add Account\u2026");
    }
    // Reached only by a value outside the enum, as each kind returns above.
    return {};
}

Account ListingService::requireAccount(const TrackedApp& app, const DataStore& store) {
    // An unset flag counts as not being a demo app.
    if (app.isDemo.value_or(false)) throw ListingError(ListingError::Kind::demoApp);
    const auto account = store.account(app.accountID);
    if (!account) throw ListingError(ListingError::Kind::noAccount);
    return *account;
}

void ListingService::requireListingKey(const Account& account, const TrackedApp& app) {
    // The order matters: an unset keyAccess means the key was never tested, so it passes here and
    // the set is not read. With a tested set lacking the listing role, only a separate listing key
    // still lets the account through.
    if (!account.keyAccess) return;
    if (account.keyAccess->contains(ASCKeyAccess::listing)) return;
    if (account.listingKeyId) return;
    ORV_LOG(QStringLiteral("Listing: skipped ") + AppLog::reference(QStringLiteral("app"), app.id) +
            QStringLiteral(" of ") + Account::logReference(account.id) +
            QStringLiteral(", no key reads the listing"));
    throw ListingError(ListingError::Kind::noListingKey);
}

}  // namespace orv
