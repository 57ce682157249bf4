#pragma once
// What app discovery remembers per App Store Connect account: every app identifier its listings
// have shown (so an app is reported once, and never the apps an account held when it was first
// scanned), and the discovered apps still waiting for the user (pending). Pure value operations;
// ASCAppDiscoveryStore keeps it in "asc-app-discovery.json".
//
// JSON (pretty, sorted keys, ISO-8601 dates with whole seconds):
//   {"accounts": {"<ACCOUNT UUID>": {"pending": [DiscoveredASCApp], "seenAppIDs": [text]}}}
// Every key is required on reading except a pending app's "bundleID".
//
// Invariant: a pending app's id is in its account's seenAppIDs and its accountID is that account.
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QUuid>

#include "Model/ASC/ASCApp.h"
#include "Model/Accounts/DiscoveredASCApp.h"

namespace orv {

namespace json {
class Object;
}

struct ASCAppDiscoveryLedger {
    struct AccountState {
        QSet<QString> seenAppIDs;
        // In the order they were found.
        QList<DiscoveredASCApp> pending;
        bool operator==(const AccountState&) const = default;
    };

    // By the account's upper-case UUID text.
    QMap<QString, AccountState> accounts;

    bool operator==(const ASCAppDiscoveryLedger&) const = default;

    static QString key(const QUuid& accountID);

    // Records one account's listing and answers the apps it newly discovered. An account's first
    // listing is its baseline: remembered, nothing reported. Later listings drop pending apps that
    // left the listing or are tracked now, and report the listed apps neither seen before nor tracked.
    QList<DiscoveredASCApp> record(const QList<ASCApp>& listing, const QUuid& accountID,
                                   const QSet<QString>& trackedAppIDs, const QDateTime& now);
    // Forgets accounts that no longer exist (a re-added account starts a new baseline) and drops
    // tracked apps from the pending lists.
    void reconcile(const QSet<QUuid>& accountIDs, const QSet<QString>& trackedAppIDs);
    // Drops the apps from the pending lists; they stay seen, so they are not reported again.
    void acknowledge(const QSet<QString>& appIDs);
    // Every pending app, by discovery time, then by name ignoring case.
    QList<DiscoveredASCApp> allPending() const;

    static ASCAppDiscoveryLedger fromJson(const json::Object& object);
    QJsonObject toJson() const;
};

}  // namespace orv
