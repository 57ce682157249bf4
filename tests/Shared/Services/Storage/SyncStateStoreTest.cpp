/*
 * Checks SyncStateStore, which keeps one JSON file per app under sync-state/ with a cache in front
 * of it. The tests change files behind the store's back to tell cached answers from fresh ones,
 * and open a second store on the same root to see what really reached the disk. A missing or
 * undecodable file makes state fall back to defaults, seeded from the tracked app if one is
 * passed, while read tells the two cases apart. Updates start from that same state and write the
 * result.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "Model/Accounts/TrackedApp.h"
#include "Services/Storage/CompactCopy.h"
#include "Services/Storage/DataPathError.h"
#include "Services/Storage/SyncStateStore.h"
#include "support/TestSupport.h"

using namespace orv;

namespace {

const QDateTime kRequested(QDate(2025, 3, 7), QTime(13, 5, 9), Qt::UTC);

class SyncStateStoreFiles : public ::testing::Test {
protected:
    // Creates no folder: it relies on the store's constructor having made sync-state/ already.
    void writeState(const QString& appID, const QByteArray& bytes) {
        QFile f(root.path() + "/sync-state/" + appID + ".json");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    void writeState(const QString& appID, const AppSyncState& state) {
        writeState(appID, json::encodeDocument(state));
    }

    orvtest::TempDir root;
    SyncStateStore store{DataPaths(root.path())};
};

TEST_F(SyncStateStoreFiles, WithoutAFileTheDefaultStateCarriesTheAppsRequests) {
    EXPECT_TRUE(QFileInfo(root.path() + "/sync-state").isDir());
    EXPECT_EQ(store.state("1"), AppSyncState());
    EXPECT_EQ(store.state("1").schemaVersion, 1);

    TrackedApp app;
    app.id = "1";
    app.ongoingRequestID = "req-1";
    app.reportsRequestedAt = kRequested;
    app.backfillRequestedAt = kRequested.addDays(1);
    AppSyncState expected;
    expected.ongoingRequestID = "req-1";
    expected.reportsRequestedAt = kRequested;
    expected.backfillRequestedAt = kRequested.addDays(1);
    // Passing the tracked app fills in its three request fields; everything else keeps its
    // default.
    EXPECT_EQ(store.state("1", &app), expected);
}

TEST_F(SyncStateStoreFiles, AFileReadIsCachedUntilInvalidated) {
    EXPECT_EQ(store.state("1"), AppSyncState());  // the default is not cached...
    AppSyncState first;
    first.lastError = "first";
    writeState("1", first);
    EXPECT_EQ(store.state("1"), first);  // ...so a file written later is read

    AppSyncState second;
    second.lastError = "second";
    writeState("1", second);
    EXPECT_EQ(store.state("1"), first);  // cached
    // Dropping another app's entry must leave this one cached.
    store.invalidate("2");
    EXPECT_EQ(store.state("1"), first);
    store.invalidate("1");
    EXPECT_EQ(store.state("1"), second);

    // The cache holds the second state at this point, so getting the first one back proves that
    // the file was read again.
    writeState("1", first);
    store.invalidateAll();
    EXPECT_EQ(store.state("1"), first);
}

TEST_F(SyncStateStoreFiles, AnUndecodableFileGivesTheDefaultEveryTimeButReadsAsUnreadable) {
    TrackedApp app;
    app.ongoingRequestID = "req-1";
    writeState("1", QByteArray("{not json"));
    EXPECT_EQ(store.state("1", &app).ongoingRequestID, "req-1");
    // Had the seeded default been cached by the call before, "req-1" would come back here as well.
    EXPECT_EQ(store.state("1").ongoingRequestID, std::nullopt);  // nothing cached

    EXPECT_TRUE(store.read("1").isUnreadable());
    EXPECT_TRUE(store.read("2").isMissing());
}

TEST_F(SyncStateStoreFiles, RemoveDropsTheCacheAndTheFile) {
    AppSyncState stored;
    stored.lastError = "x";
    writeState("1", stored);
    EXPECT_EQ(store.state("1"), stored);
    store.remove("1");
    EXPECT_FALSE(QFile::exists(root.path() + "/sync-state/1.json"));
    // The state was cached before the removal, so deleting the file alone would still bring it
    // back.
    EXPECT_EQ(store.state("1"), AppSyncState());
    store.remove("1");  // already gone: ignored
}

TEST_F(SyncStateStoreFiles, IdentifiersThatAreNoAppIDsNeverReachTheDisk) {
    AppSyncState stored;
    stored.lastError = "outside";
    // A valid state file placed exactly where "../x" would lead from sync-state/. A default answer
    // therefore means it was not read, and its survival that it was not removed.
    QFile outside(root.path() + "/x.json");
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.write(json::encodeDocument(stored));
    outside.close();

    EXPECT_EQ(store.state("../x"), AppSyncState());
    store.remove("../x");
    EXPECT_TRUE(QFile::exists(root.path() + "/x.json"));
    // Unlike state and remove, which quietly ignore a bad identifier, read throws.
    EXPECT_THROW(store.read("../x"), DataPathError);
}

TEST_F(SyncStateStoreFiles, UpdatesAreSeededFromTheTrackedAppAndReadBackByAFreshStore) {
    TrackedApp app;
    app.id = "7";
    app.ongoingRequestID = "req-7";
    app.reportsRequestedAt = kRequested;
    EXPECT_FALSE(QFileInfo::exists(root.path() + "/sync-state/7.json"));
    // No file exists yet, so this update starts from the app's request fields and stores them with
    // the change.
    store.update("7", &app, [](AppSyncState& s) { s.reportsNeedSwitchingOn = true; });
    const QDateTime later = kRequested.addDays(1);
    store.update("7", &app, [&](AppSyncState& s) {
        s.lastSyncAttemptAt = later;
        s.lastError = "Broken";
        s.lastErrorCode = "E1";
    });

    // A new store starts with an empty cache, so these values come from disk. The flag set by the
    // first update has to survive the second.
    SyncStateStore fresh{DataPaths(root.path())};
    const AppSyncState read = fresh.state("7");
    EXPECT_EQ(read.ongoingRequestID, "req-7");
    EXPECT_EQ(read.reportsRequestedAt, kRequested);
    EXPECT_EQ(read.lastSyncAttemptAt, later);
    EXPECT_EQ(read.lastError, "Broken");
    EXPECT_EQ(read.lastErrorCode, "E1");
    EXPECT_EQ(read.reportsNeedSwitchingOn, true);

    store.update("7", nullptr, [](AppSyncState& s) { s.lastError.reset(); });
    EXPECT_FALSE(SyncStateStore(DataPaths(root.path())).state("7").lastError);
    // A change that changes nothing leaves the file as it is (the same inode: no new file).
    const QString file = root.path() + "/sync-state/7.json";
    // A real write puts a new file in place and so changes the identity. Here lastError is already
    // unset, the state stays equal and nothing is written.
    const auto before = CompactCopy::Identity::ofFile(file);
    store.update("7", nullptr, [](AppSyncState& s) { s.lastError.reset(); });
    EXPECT_EQ(CompactCopy::Identity::ofFile(file), before);
    orvtest::writeFile(root.path() + "/sync-state/notes.txt", "x");
    // The stray notes.txt is not taken for an app.
    EXPECT_EQ(store.storedAppIDs(), QStringList{"7"});
    store.remove("7");
    EXPECT_EQ(store.state("7"), AppSyncState());
}

TEST_F(SyncStateStoreFiles, AnUnreadableFileIsSetAsideBeforeTheUpdateReplacesIt) {
    writeState("8", QByteArray("{not json"));
    // The update starts from defaults, since nothing can be decoded, and saves normally. The
    // broken bytes are kept under a new name rather than lost.
    store.update("8", nullptr, [](AppSyncState& s) { s.lastSyncSucceededAt = kRequested; });
    EXPECT_EQ(SyncStateStore(DataPaths(root.path())).state("8").lastSyncSucceededAt, kRequested);
    const QStringList aside = QDir(root.path() + "/sync-state").entryList({"8.json.unreadable-*"});
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(orvtest::readFile(root.path() + "/sync-state/" + aside.first()), QByteArray("{not json"));
}

}  // namespace
