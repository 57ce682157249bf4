#pragma once
// Removes the App Store Connect keychain items that no configured account owns: a key left behind
// by a save that failed half-way, or by an account removed while the keyring was locked. An item
// stays when its name is an account's UUID text, or begins with an account's or an integration's
// UUID text and "/" (the listing key, an integration's secrets). Nothing is removed while
// config.json could not be read: an empty configuration there means "unknown", not "no accounts".
//
// The items are listed on a worker thread, judged against the store on the main thread, and removed
// on a worker thread, with one log line when something was removed or could not be. A key saved
// while the sweep runs is safe: it is either not in the list yet, or its account is in the store by
// the time the list is judged.
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>

#include "platform/KeychainStore.h"

namespace orv {

class DataStore;

class KeychainSweep {
public:
    KeychainSweep() = delete;

    struct Result {
        QStringList removed;
        int failed = 0;
    };

    // The item names of configured accounts and integrations; none when config.json is unreadable.
    static std::optional<QSet<QString>> owners(const DataStore& store);
    // The names no owner claims.
    static QStringList orphans(const QStringList& names, const QSet<QString>& owners);
    // Lists, judges and removes as above; `done` (optional) on the main thread unless `context` is
    // gone.
    static void sweepOrphans(const DataStore& store, const KeychainStore& keychain, QObject* context,
                             std::function<void(Result)> done = {});
};

}  // namespace orv
