/*
 * Checks what goes and what stays when an app or an account is removed from a DataStore. Tests
 * fill a data folder with the files kept for an app, remove it, and compare the remaining files,
 * the stored configuration, the keychain calls, the log and the notifications with what is
 * expected. Neighbouring apps and accounts get the same files, so a removal that reaches too far
 * shows up as well. The last tests use links and an odd identifier to show that a removal stays
 * inside the app's own files.
 */
#include "Catalog/IntegrationProviderDescriptor.h"
#include "platform/Error.h"
#include "platform/JsonCoding.h"
#include "support/DataStoreTestSupport.h"

using namespace orv;
using namespace orvtest;

namespace {

// Every file and folder the data folder keeps for app `id`.
QStringList appEntries(const QString& id) {
    // Paths are relative to the data folder. The removal tests rest on this list: a new kind of
    // file kept for an app is covered only once it is added here.
    return {"metrics/" + id + ".json",
            "cache/instances/" + id + "/a.gz",
            "cache/legacy-instances/" + id + "/b",
            "breakdowns/" + id + "/x.json",
            "icons/" + id + ".png",
            "ratings/" + id + ".json",
            "ratings/" + id + "-storefronts.json",
            "listing/" + id + ".json",
            "reviews/" + id + ".json",
            "ratings/" + id + "-average.json",
            "ai-context/" + id + "/c.md",
            "ai-chats/" + id + "/d.json",
            "sales-metrics/" + id + ".json",
            "sync-state/" + id + ".json",
            "insights/" + id + ".json",
            "version-events/" + id + ".json",
            "reports/" + id + "/weeklyReport_2025-01-12.md",
            "metrics/" + id + "-" + IntegrationProviderDescriptor::googleAnalytics().id + ".json"};
}

class DataStoreRemoval : public DataStoreFixture {
protected:
    void writeAll(const QStringList& entries) {
        // The content does not matter, whatever the extension, since these tests look only at
        // whether the files exist.
        for (const QString& e : entries) write(e, "{}");
    }
    // Keeps the order of the input, so the result can be compared with the whole list when nothing
    // should have gone.
    QStringList remaining(const QStringList& entries) const {
        QStringList out;
        for (const QString& e : entries)
            if (exists(e)) out << e;
        return out;
    }
};

TEST_F(DataStoreRemoval, RemovingAnAppDeletesItsFilesOnly) {
    DataStore& store = app();
    const Account account = makeAccount("A");
    store.addApp(makeApp("1", account.id));
    store.addApp(makeApp("2", account.id));
    Integration integration;
    integration.id = QUuid::createUuid();
    integration.providerID = IntegrationProviderDescriptor::googleAnalytics().id;
    // The integration serves both apps, so removing app 1 must take out its entry alone and leave
    // the integration in place.
    integration.resourceByAppID = {{"1", "p1"}, {"2", "p2"}};
    store.addIntegration(integration);
    writeAll(appEntries("1"));
    writeAll(appEntries("2"));
    takePosted();

    QStringList toldRemoved;
    // Records which apps the insights store reports as removed, since other parts can depend on
    // being told and not only on the file going.
    store.storedInsights().setOnInsightsRemoved(
        [&](const QString& appID, const QList<Insight>&) { toldRemoved << appID; });
    store.removeApp("1");
    EXPECT_EQ(remaining(appEntries("1")), QStringList());
    EXPECT_EQ(toldRemoved, QStringList{"1"});
    EXPECT_EQ(remaining(appEntries("2")), appEntries("2"));
    EXPECT_EQ(store.integrations()[0].resourceByAppID, (QMap<QString, QString>{{"2", "p2"}}));
    // The configuration is saved before the change is announced, so a listener that reads it finds
    // the app gone.
    EXPECT_EQ(takePosted(), (QStringList{"dataStoreConfigDidSave", "dataStoreAppsDidChange"}));
    // A store made afresh reads the configuration from disk, which shows that the removal was
    // saved and not just made in memory.
    EXPECT_EQ(makeStore(DataStore::Program::agent)->storedApps().size(), 1);

    // Nothing on disk is no reason not to remove it.
    store.removeApp("2");
    // The second call finds neither files nor a list entry, yet completes and posts again, hence
    // the two notifications counted below.
    store.removeApp("2");
    EXPECT_TRUE(store.storedApps().isEmpty());
    EXPECT_EQ(takePosted().count("dataStoreAppsDidChange"), 2);
}

TEST_F(DataStoreRemoval, RemovingAnAccountRemovesItsAppsKeysAndArchive) {
    DataStore& store = app();
    const Account gone = makeAccount("Gone"), kept = makeAccount("Kept");
    store.addAccount(gone);
    store.addAccount(kept);
    store.addApp(makeApp("1", gone.id));
    store.addApp(makeApp("2", kept.id));
    store.addApp(makeApp("3", gone.id));
    writeAll(appEntries("1") + appEntries("2") + appEntries("3"));
    // Sales report archives belong to the account and not to an app, so they are named by its
    // identifier and go with it.
    const QString archive = "sales-reports/" + json::uuidString(gone.id) + "/state.json";
    const QString otherArchive = "sales-reports/" + json::uuidString(kept.id) + "/state.json";
    writeAll({archive, otherArchive});
    QStringList keychainCalls;
    // The first callback deletes the item named after the account, the second everything stored
    // under its identifier. Both write to one list, so their order is checked too.
    store.setKeychain({[&](const QString& account) { keychainCalls << "item " + account; },
                       [&](const QUuid& id) { keychainCalls << "under " + json::uuidString(id); }});
    takePosted();

    store.removeAccount(gone.id);
    EXPECT_EQ(store.accounts(), QList<Account>{kept});
    ASSERT_EQ(store.storedApps().size(), 1);
    EXPECT_EQ(store.storedApps()[0].id, "2");
    EXPECT_EQ(remaining(appEntries("1") + appEntries("3") + QStringList{archive}), QStringList());
    EXPECT_EQ(remaining(appEntries("2") + QStringList{otherArchive}),
              appEntries("2") + QStringList{otherArchive});
    EXPECT_EQ(keychainCalls,
              (QStringList{"item " + json::uuidString(gone.id), "under " + json::uuidString(gone.id)}));
    // Two apps go with the account, yet there is one save and one notification of each kind, not
    // one for every app.
    EXPECT_EQ(takePosted(), (QStringList{"dataStoreConfigDidSave", "dataStoreAccountsDidChange",
                                         "dataStoreAppsDidChange"}));
}

TEST_F(DataStoreRemoval, KeychainFailureIsLoggedAndTheRemovalCompletes) {
    DataStore& store = app();
    const Account account = makeAccount("A");
    store.addAccount(account);
    // Both callbacks fail. The error must be caught inside the removal, or the account would stay
    // half removed and the test would end in an exception.
    store.setKeychain({[](const QString&) { throw Error("The keychain is locked."); },
                       [](const QUuid&) { throw Error("The keychain is locked."); }});
    store.removeAccount(account.id);
    EXPECT_TRUE(store.accounts().isEmpty());
    const QString text = log();
    EXPECT_TRUE(text.contains("DataStore: failed to delete the keychain items of acct-"))
        << text.toStdString();
    EXPECT_TRUE(text.contains("The keychain is locked."));
    // The log refers to the account by a short reference, and its full identifier must not appear.
    EXPECT_FALSE(text.contains(json::uuidString(account.id)));
}

TEST_F(DataStoreRemoval, NothingOutsideTheDataFolderIsTouched) {
    TempDir outside;
    // Puts a file outside the data folder, at the place where one of the links below leads. It has
    // to survive the removal.
    const auto plant = [&](const QString& relative) {
        QDir().mkpath(QFileInfo(outside.file(relative)).absolutePath());
        QFile f(outside.file(relative));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("precious");
    };
    plant("chats/1/keep.json");
    plant("context/keep.md");
    plant("instances/1/keep.gz");
    // The app's own folder is a link to elsewhere, a parent folder is a link to elsewhere, and an
    // app file is a link to a file elsewhere.
    QDir().mkpath(path("ai-context"));
    QDir().mkpath(path("metrics"));
    ASSERT_TRUE(QFile::link(outside.file("context"), path("ai-context/1")));
    // Here the parent is the link: cache/instances/1 leads to instances/1 outside, so deleting by
    // path alone would take keep.gz with it.
    ASSERT_TRUE(QFile::link(outside.path(), path("cache")));
    ASSERT_TRUE(QFile::link(outside.file("chats"), path("ai-chats")));
    ASSERT_TRUE(QFile::link(outside.file("context/keep.md"), path("metrics/1.json")));

    DataStore& store = app();
    store.addApp(makeApp("1", QUuid::createUuid()));
    store.removeApp("1");

    for (const char* kept : {"chats/1/keep.json", "context/keep.md", "instances/1/keep.gz"})
        EXPECT_TRUE(QFileInfo::exists(outside.file(kept))) << kept;
    // The folder it led to still stands, as checked above, so a missing path means that the link
    // was deleted and not followed.
    EXPECT_FALSE(exists("ai-context/1")) << "the link itself goes";
    EXPECT_FALSE(exists("metrics/1.json")) << "the link itself goes";
    EXPECT_TRUE(log().contains("its folder lies outside the data folder"));
}

TEST_F(DataStoreRemoval, AppWithAnInvalidIdentifierIsRemovedWithoutTouchingFiles) {
    DataStore& store = app();
    write("metrics/x.json", "{}");
    // Put straight into the list, past addApp(). As a folder name the identifier would turn
    // breakdowns/.. into the data folder itself, so no path may be built from it.
    store.mutableApps().append(makeApp("..", QUuid::createUuid()));
    store.removeApp("..");
    EXPECT_TRUE(store.storedApps().isEmpty());
    EXPECT_TRUE(exists("metrics/x.json"));
    // The configuration lies at the top of the data folder, where such a path would lead, and it
    // must still be there.
    EXPECT_TRUE(exists("config.json"));
}

}  // namespace
