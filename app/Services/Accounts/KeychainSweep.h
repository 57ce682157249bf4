#pragma once
// Removes the App Store Connect keychain items of this data folder that no configured account owns:
// a key left behind by a save that failed half-way, or by an account removed while the keyring was
// locked. The keyring is the user's and holds the keys of every data folder the user runs the
// programs on, so only an item that records this data folder (DataStore::rootURL(), written by the
// application's key store on every save) is ever judged; the items of other folders, and those saved
// before items recorded their folder, are kept: nothing tells whose they are. An item of this folder
// stays when its name is an account's UUID text, or begins with an account's or an integration's
// UUID text and "/" (the listing key, an integration's secrets). Nothing is removed while
// config.json could not be read: an empty configuration there means "unknown", not "no accounts".
// Only the API-key service is swept: the OpenRouter key is one per user, owned by no account.
//
// A data folder copied whole (cp -a) names the same accounts, and so shares their keys with the
// folder it was copied from: the sweep records this folder on the items its accounts own that record
// only other folders, or that the last folder recording them gave up (KeychainStore::claim), and an
// orphan of this folder only loses this folder from its record (KeychainStore::release). An item no
// folder records any more is given up, not removed: the copy may not have started since it was
// made, so the original folder starting first (and giving the key of an account it no longer has
// up) cannot take the key the copy names. The sweep of any folder removes an item given up
// KeychainStore::givenUpKeepDays ago or more that none of its own accounts owns.
//
// The items are listed on a worker thread, judged against the store on the main thread, and removed
// or recorded on a worker thread, with one log line when something was removed or could not be, and
// one when keys were recorded for this folder or left to the other folders that use them. A key saved
// while the sweep runs is safe: it is either not in the list yet, or its account is in the store by
// the time the list is judged.
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>

#include "platform/KeychainStore.h"
#include "utils/CancelToken.h"

namespace orv {

class DataStore;

class KeychainSweep {
public:
    KeychainSweep() = delete;

    struct Result {
        // Given up long enough ago.
        QStringList removed;
        int failed = 0;
        // Orphans of this folder kept for the other folders they record, orphans no other folder
        // records (given up, kept a while), and keys of this folder's accounts that now record it too.
        QStringList released;
        QStringList givenUp;
        QStringList claimed;
    };

    // The item names of configured accounts and integrations; none when config.json is unreadable.
    static std::optional<QSet<QString>> owners(const DataStore& store);
    // The names of the items that record `folder` (not empty) and that no owner claims.
    static QStringList orphans(const QList<KeychainItemInfo>& items, const QSet<QString>& owners,
                               const QString& folder);
    // The names of the items an owner claims that record other folders but not `folder` (not empty),
    // or that were given up.
    static QStringList unrecorded(const QList<KeychainItemInfo>& items, const QSet<QString>& owners,
                                  const QString& folder);
    // The names of the items no owner claims that were given up KeychainStore::givenUpKeepDays before
    // `now` or earlier.
    static QStringList expired(const QList<KeychainItemInfo>& items, const QSet<QString>& owners,
                               const QDateTime& now);
    // Lists, judges and removes as above, for the store's data folder; `done` (optional) on the main
    // thread unless `context` is gone or `cancel` was cancelled (a step not begun by then is not taken).
    static void sweepOrphans(const DataStore& store, const KeychainStore& keychain, QObject* context,
                             const qsw::CancelToken& cancel, std::function<void(Result)> done = {});
};

}  // namespace orv
