// The agent's listing reads against the fake App Store Connect server and a real listing folder:
// whole-listing merge with newest-reading-wins, one version's texts, the version list alone.
#include <QDir>
#include <QJsonArray>

#include "ASCClientFixture.h"
#include "Services/ASC/ListingService.h"
#include "Services/Storage/ListingStore.h"
#include "support/TestSupport.h"

using namespace orv;
using orvtest::FakeASCServer;

namespace listingreads {

// One App Store version as the API sends it, with its fields nested under "attributes". State and
// platform are the same for each, so versions built here differ only in id, number and creation
// date.
QJsonObject versionResource(const QString& id, const QString& number, const char* created) {
    return QJsonObject{{"id", id},
                       {"attributes", QJsonObject{{"versionString", number},
                                                  {"appVersionState", "READY_FOR_DISTRIBUTION"},
                                                  {"platform", "IOS"},
                                                  {"createdDate", created}}}};
}

// The locale doubles as the resource id, so two texts built for one locale also share their id.
QJsonObject textResource(const QString& locale, const QString& description) {
    return QJsonObject{{"id", locale},
                       {"attributes", QJsonObject{{"locale", locale}, {"description", description}}}};
}

// Fields other than locale and name keep their defaults, which lets a test compare a whole list
// with == against what came back from the store.
ListingLocalization named(const QString& locale, const QString& name) {
    ListingLocalization l;
    l.locale = locale;
    l.name = name;
    return l;
}

// A version known by its id alone; the merge cases and the stored snapshots need no more to tell
// versions apart.
ListingVersion listed(const QString& id) {
    ListingVersion v;
    v.id = id;
    return v;
}

// Keeps the list's order, so comparing the result checks the order of the versions as well as
// their presence.
QStringList versionIDs(const ListingSnapshot& s) {
    QStringList ids;
    for (const auto& v : s.versions) ids << v.id;
    return ids;
}
// The merge alone, on snapshots that the server fixture would not produce: a stored version list
// with its own time, texts of versions on neither side.
ListingVersionText keywordsAt(const QDateTime& when, const QString& keywords) {
    // One en-US text whose keywords carry a label such as "fresh" or "old"; after a merge the
    // label tells which side the text came from.
    ListingLocalization localization;
    localization.locale = "en-US";
    localization.keywords = keywords;
    return ListingVersionText{when, {localization}};
}

// Leaves versionListFetchedAt unset, so the version list counts as being as old as `when`. `texts`
// may name versions that are not in `versions`, which is how the cases below build leftovers for
// the merge to drop.
ListingSnapshot snapshotAt(const QDateTime& when, const QString& locale, const QStringList& versions,
                           const QMap<QString, ListingVersionText>& texts) {
    ListingSnapshot s;
    s.appID = "111";
    s.primaryLocale = locale;
    s.fetchedAt = when;
    for (const QString& id : versions) s.versions << listed(id);
    s.texts = texts;
    return s;
}

// The fresh side is the same in each case and only the stored side changes. Three parts are judged
// by their own times: the app-level part by fetchedAt, the version list by its own time if it has
// one, and each version's text by the text's time.
TEST(ListingMerge, NewerPartsWinAndTextsFollowTheKeptVersions) {
    const QDateTime t0 = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    // The text of "x" belongs to no version in this list or in any stored one, so it must be
    // missing from every merged result.
    const ListingSnapshot fresh =
        snapshotAt(t0, "en-US", {"a", "b"}, {{"a", keywordsAt(t0, "fresh")}, {"x", keywordsAt(t0, "x")}});
    struct Case {
        const char* name;
        ListingSnapshot stored;
        QString locale;
        QStringList versions;
        // Expected to be empty when the fresh list wins, since fetchedAt then dates the list too,
        // and set to the stored list's time when the stored list wins.
        std::optional<QDateTime> versionListFetchedAt;
        QMap<QString, QString> keywords;  // version -> keywords of the merged text
    };
    // The two times of this snapshot fall on either side of t0: the app-level part is 60 seconds
    // older than the fresh one, the version list 30 seconds newer. The merge must therefore take
    // en-US from the fresh side and versions b and c from the stored side. The fresh text of "a"
    // goes, because "a" is not in the kept list.
    ListingSnapshot newerList =
        snapshotAt(t0.addSecs(-60), "de-DE", {"b", "c"}, {{"c", keywordsAt(t0, "stored c")}});
    newerList.versionListFetchedAt = t0.addSecs(30);
    // In the first case "z" has a text as new as the fresh reading and is still dropped, because
    // the winning list is a and b: being listed counts before being recent. In the second case the
    // tie at t0 goes to the fresh side for the list and for the text of "a".
    const QList<Case> cases{
        {"older stored: fresh wins, stale texts dropped",
         snapshotAt(t0.addSecs(-60), "de-DE", {"a", "z"},
                    {{"a", keywordsAt(t0.addSecs(-60), "old")}, {"z", keywordsAt(t0, "z")}}),
         "en-US",
         {"a", "b"},
         std::nullopt,
         {{"a", "fresh"}}},
        {"equal times: fresh wins",
         snapshotAt(t0, "de-DE", {"c"}, {{"a", keywordsAt(t0, "same")}}),
         "en-US",
         {"a", "b"},
         std::nullopt,
         {{"a", "fresh"}}},
        {"stored app-level part newer",
         snapshotAt(t0.addSecs(60), "de-DE", {"a"}, {{"a", keywordsAt(t0.addSecs(60), "newer")}}),
         "de-DE",
         {"a"},
         t0.addSecs(60),
         {{"a", "newer"}}},
        {"stored version list newer, app-level part older",
         newerList,
         "en-US",
         {"b", "c"},
         t0.addSecs(30),
         {{"c", "stored c"}}},
    };
    for (const Case& c : cases) {
        const ListingSnapshot merged = ListingService::merged(c.stored, fresh);
        EXPECT_EQ(merged.primaryLocale, c.locale) << c.name;
        EXPECT_EQ(versionIDs(merged), c.versions) << c.name;
        EXPECT_EQ(merged.versionListFetchedAt, c.versionListFetchedAt) << c.name;
        QMap<QString, QString> keywords;
        // Reduces each merged text to the keywords of its first localization. value(0) yields a
        // default localization when the list is empty, so such a text would show up as empty
        // keywords and not stop the test run.
        for (auto it = merged.texts.begin(); it != merged.texts.end(); ++it)
            keywords.insert(it.key(), it->localizations.value(0).keywords.value_or(""));
        EXPECT_EQ(keywords, c.keywords) << c.name;
    }
}

// Runs the service's three reads against the fake server and a ListingStore in a temporary folder.
// Each read is given its own time, so a test decides which reading is newer by shifting `at` and
// need not wait for the clock.
class ListingReads : public orvtest::ASCClientFixture {
protected:
    // The base class is set up first, because the account, the clock value and the server used
    // below come from it.
    void SetUp() override {
        ASCClientFixture::SetUp();
        app.id = "1";
        app.accountID = account.id;
        // The cast drops any fraction of a second, so the tests work with whole seconds.
        at = QDateTime::fromSecsSinceEpoch(qint64(now), Qt::UTC);
        // The whole listing: one app, versions v1 (older) and v2, v2's texts, one live app info.
        server.onJSON(
            "GET", "/v1/apps/1", 200,
            QJsonObject{
                {"data", QJsonObject{{"id", "1"}, {"attributes", QJsonObject{{"primaryLocale", "de-DE"}}}}}});
        // v2 is the newer version and comes first. A whole-listing read is expected to fetch the
        // texts of v2 alone; those of v1 need a read of that version.
        server.onJSON("GET", "/v1/apps/1/appStoreVersions", 200,
                      FakeASCServer::page({versionResource("v2", "2.0", "2024-02-01T00:00:00Z"),
                                           versionResource("v1", "1.0", "2024-01-01T00:00:00Z")}));
        server.onJSON(
            "GET", "/v1/apps/1/appInfos", 200,
            FakeASCServer::page({QJsonObject{
                {"id", "live"}, {"attributes", QJsonObject{{"state", "READY_FOR_DISTRIBUTION"}}}}}));
        // The "live" in this path is the id from the app info answer above, so the two must be
        // changed together.
        server.onJSON(
            "GET", "/v1/appInfos/live/appInfoLocalizations", 200,
            FakeASCServer::page({QJsonObject{
                {"id", "x"}, {"attributes", QJsonObject{{"locale", "de-DE"}, {"name", "Kuchen"}}}}}));
        server.onJSON("GET", "/v1/appStoreVersions/v2/appStoreVersionLocalizations", 200,
                      FakeASCServer::page({textResource("de-DE", "fresh v2")}));
        // The link to a further page makes this answer incomplete on its own: a read of v1 has to
        // go on to the cursor page.
        server.onJSON("GET", "/v1/appStoreVersions/v1/appStoreVersionLocalizations", 200,
                      FakeASCServer::page(
                          {textResource("de-DE", "fresh v1")},
                          server.nextLink("/v1/appStoreVersions/v1/appStoreVersionLocalizations?cursor=2")));
    }

    // The account handed to the factory is ignored, since the fixture's makeClient supplies the
    // client. The lambda holds `this` and must not outlive the fixture.
    ListingService::ClientFactory clients() {
        return [this](const Account&) { return makeClient(ASCServerInterface::Purpose::listing); };
    }
    ListingSnapshot readListing(const QDateTime& when) {
        return ListingService::readListing(app, when, account, store, clients());
    }
    ListingSnapshot readVersion(const QString& id, const QDateTime& when) {
        return ListingService::readVersion(app, id, when, account, store, clients());
    }
    ListingSnapshot refresh(const QDateTime& when) {
        return ListingService::refreshSnapshot(app, when, account, store, clients());
    }
    // A stored snapshot at `when`: versions v1 and v3, texts of both.
    ListingSnapshot storedAt(const QDateTime& when, const QString& appID = "1") {
        // Differs from the server in each part: locale en-US against de-DE, the name "Stored"
        // against "Kuchen", and v3 in place of v2. v1 is on both sides. A merged snapshot thus
        // shows where each part came from. The texts have no localizations, because only their
        // times and version ids matter.
        ListingSnapshot s;
        s.appID = appID;
        s.primaryLocale = "en-US";
        s.fetchedAt = when;
        s.appInfo = {named("en-US", "Stored")};
        s.versions = {listed("v1"), listed("v3")};
        s.texts.insert("v1", ListingVersionText{when, {}});
        s.texts.insert("v3", ListingVersionText{when, {}});
        store.save(s, appID);
        return s;
    }
    // Catches ListingError alone; any other exception passes through and fails the test under its
    // own message.
    ListingService::ListingError::Kind kindOf(const std::function<void()>& read) {
        try {
            read();
        } catch (const ListingService::ListingError& e) {
            return e.kind();
        }
        // Reached when the read did not throw. The kind returned below merely completes the
        // function; no test here expects it, so the caller's comparison fails as well.
        ADD_FAILURE() << "no ListingError";
        return ListingService::ListingError::Kind::demoApp;
    }
    size_t requestsTo(const std::string& path) const { return server.requests("GET", path).size(); }

    orvtest::TempDir root;
    // Has to stay below `root`: members are initialized in the order of declaration, and the store
    // takes its folder from root.path().
    ListingStore store{DataPaths(root.path())};
    TrackedApp app;
    QDateTime at;
};

// With nothing stored there is nothing to merge, so the returned snapshot and the one on disk must
// both equal what the server sent.
TEST_F(ListingReads, TheFirstReadWritesTheSnapshotAsRead) {
    const ListingSnapshot read = readListing(at);
    EXPECT_EQ(read.primaryLocale, "de-DE");
    // The list was read together with the rest, so fetchedAt already dates it.
    EXPECT_FALSE(read.versionListFetchedAt);
    EXPECT_EQ(read.texts.keys(), QStringList({"v2"}));
    EXPECT_EQ(store.snapshot("1"), read);
    EXPECT_EQ(store.storedAppIDs(), QStringList({"1"}));
    // rfind with start position 0 can match only at the beginning, so 0 means that the header
    // starts with "Bearer ".
    EXPECT_EQ(server.requests()[0].header("Authorization").rfind("Bearer ", 0), 0u);
}

TEST_F(ListingReads, WholeListingMergeKeepsTheNewerReadingOfEachPart) {
    // The stored snapshot is newer than this read in every part.
    storedAt(at.addSecs(60));
    ListingSnapshot read = readListing(at);
    EXPECT_EQ(read.primaryLocale, "en-US");
    EXPECT_EQ(read.appInfo, QList<ListingLocalization>({named("en-US", "Stored")}));
    EXPECT_EQ(read.fetchedAt, at.addSecs(60));
    EXPECT_EQ(read.versionListFetchedAt, at.addSecs(60))
        << "set even though the stored one had only fetchedAt";
    // The server lists v2 and v1, yet the stored list is 60 seconds newer and is kept whole; the
    // two lists are not joined.
    EXPECT_EQ(read.versions, (QList<ListingVersion>{listed("v1"), listed("v3")}));
    EXPECT_EQ(read.texts.keys(), QStringList({"v1", "v3"})) << "fresh v2 texts belong to no kept version";
    EXPECT_EQ(store.snapshot("1"), read);

    // Equal times: the fresh reading wins everywhere; texts of versions gone are dropped.
    storedAt(at);
    read = readListing(at);
    EXPECT_EQ(read.primaryLocale, "de-DE");
    EXPECT_EQ(read.versions.size(), 2);
    EXPECT_EQ(read.versions[0].id, "v2");
    // v1's text comes from the stored snapshot, as this read fetched none for it and the server
    // still lists v1. v2's text is the fresh one, and v3's went with its version.
    EXPECT_EQ(read.texts.keys(), QStringList({"v1", "v2"}));
    EXPECT_EQ(read.texts["v2"].localizations[0].description, "fresh v2");

    // A stored text newer than the fresh one of the same version survives.
    ListingSnapshot older = storedAt(at.addSecs(-60));
    // storedAt has already saved its snapshot, so the changed copy has to be saved again. Its
    // app-level part is 60 seconds older than the coming read, but its v2 text is 30 seconds newer
    // and must survive alone.
    older.versions = {listed("v2")};
    older.texts.insert("v2", ListingVersionText{at.addSecs(30), {named("de-DE", "kept")}});
    store.save(older, "1");
    read = readListing(at);
    EXPECT_EQ(read.texts["v2"].fetchedAt, at.addSecs(30));
}

TEST_F(ListingReads, ReadVersionMergesOneVersionsTexts) {
    // No stored snapshot: the whole listing instead, and no request for the version.
    ListingSnapshot read = readVersion("v1", at);
    // v1 was asked for, but the fallback is the ordinary whole read, which brings the texts of v2.
    EXPECT_EQ(read.texts.keys(), QStringList({"v2"}));
    EXPECT_EQ(requestsTo("/v1/appStoreVersions/v1/appStoreVersionLocalizations"), 0u);

    // Every page of the version's texts is read.
    server.onJSON("GET", "/v1/appStoreVersions/v1/appStoreVersionLocalizations", 200,
                  FakeASCServer::page({textResource("en-US", "page 2"), textResource("de-DE", "fresh v1")}));
    // A later time than the first read, so the texts of v1 are newer than the snapshot they are
    // merged into.
    read = readVersion("v1", at.addSecs(10));
    EXPECT_EQ(read.texts["v1"].fetchedAt, at.addSecs(10));
    ASSERT_EQ(read.texts["v1"].localizations.size(), 2);
    // The answer above sends en-US before de-DE, yet en-US is expected at index 1, so callers must
    // not rely on the order of the answers. de-DE occurs in both answers and is counted once.
    EXPECT_EQ(read.texts["v1"].localizations[1].description, "page 2");
    EXPECT_EQ(store.snapshot("1"), read);
    const auto asked = server.requests("GET", "/v1/appStoreVersions/v1/appStoreVersionLocalizations");
    EXPECT_EQ(asked[0].query("limit"), "50");
    EXPECT_EQ(asked[0].query("fields[appStoreVersionLocalizations]"),
              "locale,description,keywords,promotionalText,whatsNew");

    // Stored texts newer than this read: returned unchanged, nothing written.
    const QByteArray before = orvtest::readFile(root.path() + "/listing/1.json");
    // This read is dated 10 seconds before the stored texts of v1, so it loses to them.
    read = readVersion("v1", at);
    EXPECT_EQ(read.texts["v1"].fetchedAt, at.addSecs(10));
    EXPECT_EQ(orvtest::readFile(root.path() + "/listing/1.json"), before);
}

TEST_F(ListingReads, ReadVersionOfAVersionNoLongerListed) {
    // Lists v1 and v3. A stored snapshot is needed here, or readVersion would turn to the whole
    // listing.
    storedAt(at);
    server.onJSON("GET", "/v1/appStoreVersions/v9/appStoreVersionLocalizations", 200,
                  FakeASCServer::page({}));
    EXPECT_EQ(kindOf([&] { readVersion("v9", at); }), ListingService::ListingError::Kind::versionGone);
    // A well-formed id is asked for even though the stored list lacks it; the error comes after
    // that one request.
    EXPECT_EQ(requestsTo("/v1/appStoreVersions/v9/appStoreVersionLocalizations"), 1u);

    // An id App Store Connect never issues is refused before it enters a request path.
    const size_t sent = server.requests().size();
    for (const char* id : {"../apps/1", "v1?x=1", "", "v 1"})
        EXPECT_EQ(kindOf([&] { readVersion(id, at); }), ListingService::ListingError::Kind::versionGone)
            << id;
    EXPECT_EQ(server.requests().size(), sent);

    // A snapshot removed while the request ran.
    server.on("GET", "/v1/appStoreVersions/v1/appStoreVersionLocalizations",
              FakeASCServer::json(200, FakeASCServer::page({})));
    // The client factory is the hook for this: it runs after readVersion has found the stored
    // snapshot and before the answer is merged. A removal any earlier would lead to a
    // whole-listing read and no error.
    std::function<void()> removeDuringRead = [&] { store.remove("1"); };
    auto removing = [&](const Account&) {
        removeDuringRead();
        return makeClient(ASCServerInterface::Purpose::listing);
    };
    EXPECT_EQ(kindOf([&] { ListingService::readVersion(app, "v1", at, account, store, removing); }),
              ListingService::ListingError::Kind::snapshotGone);
    // The failed read must not bring the removed snapshot back.
    EXPECT_FALSE(store.snapshot("1"));
}

TEST_F(ListingReads, RefreshSnapshotReplacesTheVersionList) {
    // Unlike readVersion, a refresh does not fall back to the whole listing. It stops before
    // sending anything.
    EXPECT_EQ(kindOf([&] { refresh(at); }), ListingService::ListingError::Kind::noSnapshotYet);
    EXPECT_TRUE(server.requests().empty());

    storedAt(at.addSecs(-60));
    ListingSnapshot read = refresh(at);
    EXPECT_EQ(read.versions.size(), 2);
    EXPECT_EQ(read.versionListFetchedAt, at);
    EXPECT_EQ(read.texts.keys(), QStringList({"v1"})) << "v3 is no longer listed";
    // The server's app info says "Kuchen", but a refresh leaves the app-level part as it was
    // stored and replaces the list alone.
    EXPECT_EQ(read.appInfo, QList<ListingLocalization>({named("en-US", "Stored")}));
    EXPECT_EQ(store.snapshot("1"), read);

    // A version list newer than this read stays; nothing written.
    const QByteArray before = orvtest::readFile(root.path() + "/listing/1.json");
    // One second older than the list stored by the refresh above, so that list stays.
    read = refresh(at.addSecs(-1));
    EXPECT_EQ(read.versionListFetchedAt, at);
    EXPECT_EQ(orvtest::readFile(root.path() + "/listing/1.json"), before);

    // An account whose key cannot read the listing still refreshes the version list.
    account.keyAccess = QList<ASCKeyAccess>{ASCKeyAccess::analyticsReports};
    EXPECT_EQ(refresh(at.addSecs(5)).versionListFetchedAt, at.addSecs(5));
    // The same account is refused for the whole listing, so the two reads differ in the key access
    // they require.
    EXPECT_EQ(kindOf([&] { readListing(at); }), ListingService::ListingError::Kind::noListingKey);
}

TEST_F(ListingReads, FailuresChangeNothingStored) {
    // Another app id, so the answers that SetUp registered for app 1 do not apply.
    app.id = "3";
    const ListingSnapshot stored = storedAt(at.addSecs(-60), "3");
    server.onJSON("GET", "/v1/apps/3", 200, QJsonObject{{"data", QJsonObject{{"id", "3"}}}});
    // The whole read gets its app answer and then fails on the version list, while the refresh
    // fails on the list it came for. Neither may leave a partly merged snapshot behind.
    server.on("GET", "/v1/apps/3/appStoreVersions", FakeASCServer::error(403, "FORBIDDEN_ERROR"));
    EXPECT_THROW(readListing(at), orv::Error);
    EXPECT_THROW(refresh(at), orv::Error);
    EXPECT_EQ(store.snapshot("3"), stored);

    // A write that fails (a folder where the file belongs) is thrown; what was there stays.
    app.id = "1";
    // Creating x inside it makes 1.json a folder that is not empty, so the snapshot file cannot
    // take its place.
    QDir().mkpath(root.path() + "/listing/1.json/x");
    EXPECT_THROW(readListing(at), orv::Error);
    EXPECT_TRUE(QFileInfo(root.path() + "/listing/1.json/x").isDir());
}

TEST_F(ListingReads, StoredAppsAndRemoval) {
    EXPECT_TRUE(store.storedAppIDs().isEmpty()) << "no folder yet";
    store.remove("1");  // nothing to delete: nothing reported
    storedAt(at);
    // A file in the listing folder that is no snapshot must not be taken for an app.
    orvtest::writeFile(root.path() + "/listing/notes.txt", "x");
    EXPECT_EQ(store.storedAppIDs(), QStringList({"1"}));
    store.remove("1");
    // An id that would point outside the listing folder passes without an exception, like the id
    // with nothing stored above.
    store.remove("../1");
    EXPECT_TRUE(store.storedAppIDs().isEmpty());
}

}  // namespace listingreads
