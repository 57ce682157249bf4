// The agent's listing reads: one part of the listing from App Store Connect, merged into the stored
// snapshot under one lock so that the load, merge and write of two reads never interleave.
#include <QJsonArray>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>

#include "Model/ASC/ASCDocument.h"
#include "Services/ASC/ASCServerInterface.h"
#include "Services/ASC/ListingService.h"
#include "Services/Storage/ListingStore.h"

namespace orv {

namespace {

// Held from the load of a stored snapshot to its write, never across a request.
QMutex& listingSnapshotMutex() {
    // A function-local static is created on first use and shared by the three reads below, so one
    // lock covers all apps' snapshots.
    static QMutex mutex;
    return mutex;
}

// A snapshot that holds no separate time for its version list counts the list as old as the
// snapshot itself.
QDateTime versionListTime(const ListingSnapshot& snapshot) {
    return snapshot.versionListFetchedAt.value_or(snapshot.fetchedAt);
}

QSet<QString> versionIDs(const QList<ListingVersion>& versions) {
    QSet<QString> ids;
    for (const ListingVersion& version : versions) ids.insert(version.id);
    return ids;
}

}  // namespace

// The factory captures its own copy of the keychain store, so it can be called after the caller's
// reference is gone.
ListingService::ClientFactory ListingService::listingClients(const KeychainStore& keychain) {
    return [keychain](const Account& account) {
        return std::make_unique<ASCServerInterface>(account, keychain, ASCServerInterface::Purpose::listing);
    };
}

// Accepts 1 to 64 ASCII letters, digits and hyphens. A slash, a dot, a percent sign or an accented
// letter fails, so an accepted id stays one path segment.
bool ListingService::isResourceID(const QString& id) {
    if (id.isEmpty() || id.size() > 64) return false;
    return std::all_of(id.begin(), id.end(), [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-';
    });
}

// Starts from the fresh snapshot and puts back each part whose stored copy is strictly later; on
// equal times the fresh part wins. The version list and the app info are judged separately: with a
// stored list from 12:05, stored app info from 12:00 and a fresh read at 12:03, the list stays
// stored and the app info becomes fresh.
ListingSnapshot ListingService::merged(const ListingSnapshot& stored, const ListingSnapshot& fresh) {
    ListingSnapshot result = fresh;
    if (versionListTime(stored) > versionListTime(fresh)) {
        result.versions = stored.versions;
        // The resolved time is written out, because the fallback to fetchedAt could give the list
        // another age once the next step has settled that field.
        result.versionListFetchedAt = versionListTime(stored);
    }
    if (stored.fetchedAt > fresh.fetchedAt) {
        result.primaryLocale = stored.primaryLocale;
        result.appInfo = stored.appInfo;
        result.pendingAppInfo = stored.pendingAppInfo;
        result.fetchedAt = stored.fetchedAt;
    }
    // Texts are kept only for versions in the list chosen above. The map is cleared first because
    // it began as a copy of the fresh one and may hold versions that the stored list lacks.
    const QSet<QString> kept = versionIDs(result.versions);
    result.texts.clear();
    for (auto it = stored.texts.cbegin(); it != stored.texts.cend(); ++it)
        if (kept.contains(it.key())) result.texts.insert(it.key(), it.value());
    for (auto it = fresh.texts.cbegin(); it != fresh.texts.cend(); ++it) {
        if (!kept.contains(it.key())) continue;
        const auto there = result.texts.constFind(it.key());
        // Each version's text has its own time, since readVersion() can renew one text without the
        // rest. A strictly later stored text stays.
        if (there != result.texts.cend() && there->fetchedAt > it->fetchedAt) continue;
        result.texts.insert(it.key(), it.value());
    }
    result.appID = fresh.appID;
    return result;
}

ListingSnapshot ListingService::readListing(const TrackedApp& app, const QDateTime& now,
                                            const Account& account, const ListingStore& store,
                                            const ClientFactory& makeClient, const qsw::CancelToken& cancel) {
    requireListingKey(account, app);
    const ListingSnapshot fresh = makeClient(account)->listingSnapshot(app.id, now, cancel);

    QMutexLocker lock(&listingSnapshotMutex());
    // Loaded only after the request, since another read may have saved in the meantime; merging
    // with a copy taken earlier would undo that write.
    const auto stored = store.snapshot(app.id);
    const ListingSnapshot result = stored ? merged(*stored, fresh) : fresh;
    store.save(result, app.id);
    return result;
}

// Renews the texts of one version inside the stored snapshot. With nothing stored there is no
// version list to attach them to, so the whole listing is read instead and versionID plays no
// part.
ListingSnapshot ListingService::readVersion(const TrackedApp& app, const QString& versionID,
                                            const QDateTime& now, const Account& account,
                                            const ListingStore& store, const ClientFactory& makeClient,
                                            const qsw::CancelToken& cancel) {
    requireListingKey(account, app);
    if (!store.snapshot(app.id)) return readListing(app, now, account, store, makeClient, cancel);
    // A caller's id enters a request path only when App Store Connect could have issued it.
    if (!isResourceID(versionID)) throw ListingError(ListingError::Kind::versionGone);

    const QList<QJsonObject> items = makeClient(account)->getAllPages(
        QStringLiteral("/v1/appStoreVersions/") + ASCServerInterface::segment(versionID) +
            QStringLiteral("/appStoreVersionLocalizations"),
        {{QStringLiteral("limit"), QStringLiteral("50")},
         {QStringLiteral("fields[appStoreVersionLocalizations]"),
          QStringLiteral("locale,description,keywords,promotionalText,whatsNew")}},
        cancel);
    // The items of all pages are wrapped again in a single "data" array, the shape in which the
    // parser receives them.
    QJsonArray data;
    for (const QJsonObject& item : items) data.append(item);
    const ListingVersionText text{
        now, ASCDocument::versionLocalizations(QJsonObject{{QStringLiteral("data"), data}})};

    QMutexLocker lock(&listingSnapshotMutex());
    // The first check ran without the lock, so the snapshot is loaded again: it may have gone, or
    // its version list may have changed, while the request ran.
    auto snapshot = store.snapshot(app.id);
    if (!snapshot) throw ListingError(ListingError::Kind::snapshotGone);
    // Keeps the rule that texts belong only to listed versions, as merged() and refreshSnapshot()
    // do.
    if (!versionIDs(snapshot->versions).contains(versionID))
        throw ListingError(ListingError::Kind::versionGone);
    const auto there = snapshot->texts.constFind(versionID);
    // A text read later than this one wins; the stored snapshot is returned and nothing is
    // written.
    if (there != snapshot->texts.cend() && there->fetchedAt > now) return *snapshot;
    snapshot->texts.insert(versionID, text);
    store.save(*snapshot, app.id);
    return *snapshot;
}

// Renews only the version list and drops the texts of versions no longer in it. App info, primary
// locale and fetchedAt stay as stored, and a missing snapshot is refused before any request.
ListingSnapshot ListingService::refreshSnapshot(const TrackedApp& app, const QDateTime& now,
                                                const Account& account, const ListingStore& store,
                                                const ClientFactory& makeClient,
                                                const qsw::CancelToken& cancel) {
    if (!store.snapshot(app.id)) throw ListingError(ListingError::Kind::noSnapshotYet);
    const QList<ListingVersion> versions = makeClient(account)->appStoreVersions(app.id, cancel);

    QMutexLocker lock(&listingSnapshotMutex());
    auto snapshot = store.snapshot(app.id);
    if (!snapshot) throw ListingError(ListingError::Kind::snapshotGone);
    if (versionListTime(*snapshot) > now) return *snapshot;
    snapshot->versions = versions;
    // Only the list gets the new time. Moving fetchedAt as well would make old app info look new,
    // and merged() could then prefer it to a later read.
    snapshot->versionListFetchedAt = now;
    const QSet<QString> listed = versionIDs(versions);
    // Erasing returns the next iterator, so the loop header has no step of its own; advancing an
    // erased iterator would be invalid.
    for (auto it = snapshot->texts.begin(); it != snapshot->texts.end();)
        it = listed.contains(it.key()) ? std::next(it) : snapshot->texts.erase(it);
    store.save(*snapshot, app.id);
    return *snapshot;
}

}  // namespace orv
