#pragma once
// One App Store Connect account of the user: display name, issuer, the main API key's identifier
// and what that key was found able to do, an optional second key for the App Store listing and an
// optional vendor number for sales reports. The private keys never appear here; they live in the
// keychain under the account's id. Kept in the "accounts" list of config.json.
//
// JSON: "id" (upper-case UUID text), "name", "issuerId", "keyId" required; "keyAccess",
// "listingKeyId", "vendorNumber" optional (missing or null: absent; absent: left out).
//
// The log texts name the account only by its salted reference and its keys by their last four
// characters: no name, issuer, full key id or vendor number ever reaches a log.
#include <QJsonObject>
#include <QLatin1String>
#include <QList>
#include <QString>
#include <QUuid>
#include <optional>

#include "Model/Accounts/ASCKeyAccess.h"

namespace orv {

namespace json {
class Object;
}

struct Account {
    // How log lines name an account: its salted reference, never its id.
    static QString logReference(const QUuid& id);

    QUuid id;
    QString name;
    QString issuerId;
    QString keyId;
    // Absent: never tested; empty: tested and able to do nothing. Order as stored.
    std::optional<QList<ASCKeyAccess>> keyAccess;
    std::optional<QString> listingKeyId;
    // As the user typed it.
    std::optional<QString> vendorNumber;

    bool operator==(const Account&) const = default;

    // The issuer and key id that mark the demo app's account: it stands for no App Store Connect
    // account, and no key of it is ever stored.
    static constexpr QLatin1String demoIdentifier{"DEMO"};
    // The demo app's account: nothing may be asked of App Store Connect for it.
    bool isDemo() const { return issuerId == demoIdentifier && keyId == demoIdentifier; }

    // The vendor number trimmed of white space; absent when that leaves nothing.
    std::optional<QString> effectiveVendorNumber() const;
    // Tested, and the main key cannot read analytics reports.
    bool lacksAnalyticsKey() const;
    // Tested, the main key cannot read the listing, and there is no listing key.
    bool lacksListingKey() const;
    bool mainKeyIsListingOnly() const;
    bool mainKeyIsAnalyticsOnly() const;
    // A listing key is set, or the tested main key lacks one of the two abilities.
    bool wantsSeparateListingKey() const;

    // "acct-xxxxxxxx main key …ABCD (analyticsReports+listing), listing key none".
    QString logDescription() const;
    // What an edit changed, for the log; "added …" without a previous state; absent when nothing it
    // reports changed.
    std::optional<QString> changeSummary(const std::optional<Account>& from) const;

    static Account fromJson(const json::Object& object);
    QJsonObject toJson() const;
};

size_t qHash(const Account& account, size_t seed = 0);

}  // namespace orv
