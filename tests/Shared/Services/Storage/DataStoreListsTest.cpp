/*
 * Tests the store's operations on accounts, apps, events, notices and integrations. The common
 * rule is that a real change is saved first and posted afterwards, while a request that changes
 * nothing, or cannot be carried out, does neither; takePosted() makes both visible. Events
 * imported from the version-events files follow another path: they are kept out of the stored apps
 * and merged in when an app is looked up, with the user's own version events taking precedence.
 */
#include "support/DataStoreTestSupport.h"

using namespace orv;
using namespace orvtest;

namespace {

// The defaults describe an event entered by hand without a platform, so each test spells out only
// what matters to it.
AppEvent event(const char* date, const char* label, EventType type, EventOrigin origin = EventOrigin::manual,
               std::optional<QString> platform = std::nullopt) {
    AppEvent e;
    e.date = QString::fromLatin1(date);
    e.label = QString::fromLatin1(label);
    e.type = type;
    e.origin = origin;
    e.platform = std::move(platform);
    return e;
}

QStringList ids(const QList<TrackedApp>& apps) {
    QStringList out;
    for (const TrackedApp& a : apps) out << a.id;
    return out;
}

class DataStoreLists : public DataStoreFixture {};

TEST_F(DataStoreLists, ChangesSavePostAndNoOpsDoNeither) {
    DataStore& store = app();
    Account account = makeAccount("A");
    store.addAccount(account);
    // The order matters: the save is announced before the change, so an observer of the change
    // finds the file already written.
    EXPECT_EQ(takePosted(), (QStringList{"dataStoreConfigDidSave", "dataStoreAccountsDidChange"}));

    // This edits a local copy; the store keeps the old name until updateAccount is called.
    account.name = "Renamed";
    EXPECT_TRUE(store.updateAccount(account));
    EXPECT_EQ(store.account(account.id)->name, "Renamed");
    EXPECT_EQ(takePosted(), (QStringList{"dataStoreConfigDidSave", "dataStoreAccountsDidChange"}));

    EXPECT_FALSE(store.updateAccount(makeAccount("Unknown")));
    EXPECT_TRUE(store.addApp(makeApp("1", account.id)));
    takePosted();
    // Same id, different name: addApp must refuse it, and the last check of the test shows that
    // the first app's name was kept.
    TrackedApp twin = makeApp("1", account.id);
    twin.name = "Twin";
    EXPECT_FALSE(store.addApp(twin));
    // An app that is not tracked, settings equal to the current ones, and an integration with an
    // unknown id: the empty list of posts below is the evidence that all three were ignored.
    store.updateApp(makeApp("99", account.id));
    store.updateSettings(store.settings());
    Integration unknown;
    unknown.id = QUuid::createUuid();
    store.updateIntegration(unknown);
    EXPECT_TRUE(takePosted().isEmpty());
    EXPECT_EQ(store.app("1")->name, "App 1");
}

TEST_F(DataStoreLists, AnAccountEditThatCannotBeSavedIsTakenBack) {
    DataStore& store = app();
    const Account account = makeAccount("A");
    store.addAccount(account);
    takePosted();
    // The file has to go before a folder can take its name. With a subfolder inside, that folder
    // cannot be replaced by a file, so the next save fails.
    QFile::remove(path("config.json"));
    ASSERT_TRUE(QDir(root.path()).mkpath("config.json/blocked"));
    Account renamed = account;
    renamed.name = "Renamed";
    EXPECT_FALSE(store.updateAccount(renamed));
    // The whole record is compared with the one from before the edit, so memory and the last good
    // save agree again.
    EXPECT_EQ(store.account(account.id), account);
    EXPECT_TRUE(takePosted().isEmpty());
}

TEST_F(DataStoreLists, ImportedEventsAreNeverStoredAndMergedBackByDay) {
    DataStore& store = app();
    // Of these four versions 1.1 and 2.0 will be merged. 9.9 falls on the day of an own version
    // event, and 1.5 has the same label as that event.
    write("version-events/1.json", R"({"versions": [
        {"version": "1.1", "date": "2024-01-10", "platform": "IOS"}, {"version": "2.0", "date": "2024-02-01"},
        {"version": "9.9", "date": "2024-02-20"}, {"version": "1.5", "date": "2024-03-01"}]})");
    const Account account = makeAccount("A");
    TrackedApp tracked = makeApp("1", account.id);
    // The third event is marked as imported, so it is dropped when the app is stored: three go in,
    // two remain.
    tracked.events = {event("2024-01-15", "Campaign", EventType::campaign),
                      event("2024-02-20", " V1.5 released", EventType::version),
                      event("2024-01-01", "old import", EventType::version, EventOrigin::versionHistory)};
    store.addApp(tracked);

    ASSERT_EQ(store.storedApps().size(), 1);
    EXPECT_EQ(store.storedApps()[0].events.size(), 2);
    QStringList seen;
    const TrackedApp merged = *store.app("1");
    // The merged list is ordered by date, and an import is labelled from its version, such as
    // "v1.1 Released". The own label keeps its leading space, which gives two spaces in the
    // expected text, yet it matches "v1.5 Released" because outer spaces and letter case are
    // ignored.
    for (const AppEvent& e : merged.events) seen << e.date + " " + e.label;
    EXPECT_EQ(merged.events[0].origin, EventOrigin::versionHistory);
    // The own "V1.5 released" hides the import with that label and the one on its day.
    EXPECT_EQ(seen, (QStringList{"2024-01-10 v1.1 Released", "2024-01-15 Campaign",
                                 "2024-02-01 v2.0 Released", "2024-02-20  V1.5 released"}));
    EXPECT_EQ(store.apps(account.id)[0].events, store.app("1")->events);
}

TEST_F(DataStoreLists, NewEventsMatchOwnVersionsByLabelOrDayAndPlatform) {
    const QList<AppEvent> imported = {
        event("2024-01-01", "1.0", EventType::version, EventOrigin::versionHistory, "IOS"),
        event("2024-02-01", "2.0", EventType::version, EventOrigin::versionHistory, "IOS"),
        event("2024-03-01", "3.0", EventType::version, EventOrigin::versionHistory),
        event("2024-04-01", "4.0", EventType::version, EventOrigin::versionHistory, "MAC_OS")};
    // Each own event faces the import at the same position. 1.0 is hidden by its label although
    // the day differs, and 2.0 by day and platform although the label differs. 3.0 stays because a
    // missing platform does not equal IOS, and 4.0 stays because a campaign never hides a version.
    const QList<AppEvent> own = {
        event("2023-12-31", " 1.0", EventType::version),                               // label, any platform
        event("2024-02-01", "other", EventType::version, EventOrigin::manual, "IOS"),  // day, same platform
        event("2024-03-01", "x", EventType::version, EventOrigin::manual, "IOS"),      // platform differs
        event("2024-04-01", "4.0", EventType::campaign)};                              // not a version
    QStringList kept;
    for (const AppEvent& e : VersionEventsStore::newEvents(imported, own)) kept << e.label;
    EXPECT_EQ(kept, (QStringList{"3.0", "4.0"}));
    EXPECT_EQ(VersionEventsStore::newEvents(imported, {event("2024-04-01", "4.0", EventType::campaign)}),
              imported);
}

TEST_F(DataStoreLists, ReorderAppsMovesOnlyWithinOneAccount) {
    DataStore& store = app();
    const Account a = makeAccount("A"), b = makeAccount("B");
    // The apps are appended straight to the list, with B1 placed between apps of account A to show
    // whether foreign positions are respected.
    for (auto [id, account] : {std::pair{"A1", a.id}, {"B1", b.id}, {"A2", a.id}, {"A3", a.id}})
        store.mutableApps().append(makeApp(id, account));

    struct Case {
        const char* name;
        QStringList order;
        QStringList expected;
    };
    const QStringList start{"A1", "B1", "A2", "A3"};
    // Account A holds positions 0, 2 and 3. The last case refills them with A3, A1, A2 while B1
    // stays at 1. It has to come last, because the other cases expect the starting order and
    // nothing restores it.
    for (const Case& c : std::initializer_list<Case>{
             {"two accounts", {"A3", "B1"}, start},
             {"duplicates", {"A1", "A1"}, start},
             {"untracked", {"A1", "X"}, start},
             {"empty", {}, start},
             {"unchanged", {"A1", "A2"}, start},
             {"one account", {"A3", "A1", "A2"}, {"A3", "B1", "A1", "A2"}},
         }) {
        SCOPED_TRACE(c.name);
        // Clears earlier posts, so the check below sees only those of this reorder.
        takePosted();
        store.reorderApps(c.order);
        EXPECT_EQ(ids(store.storedApps()), c.expected);
        EXPECT_EQ(takePosted().contains("dataStoreAppsDidChange"), c.expected != start);
    }
}

TEST_F(DataStoreLists, ReorderAccounts) {
    DataStore& store = app();
    const Account a = makeAccount("A"), b = makeAccount("B"), c = makeAccount("C");
    for (const Account& x : {a, b, c}) store.addAccount(x);
    takePosted();
    // A partial list is allowed: C and A swap the positions they hold, 2 and 0, and B stays at 1.
    store.reorderAccounts({c.id, a.id});
    EXPECT_EQ(store.accounts(), (QList<Account>{c, b, a}));
    EXPECT_EQ(takePosted(), (QStringList{"dataStoreConfigDidSave", "dataStoreAccountsDidChange"}));
    // An unknown id or a repeated one makes the store ignore the whole request.
    store.reorderAccounts({c.id, QUuid::createUuid()});
    store.reorderAccounts({b.id, b.id});
    EXPECT_TRUE(takePosted().isEmpty());
}

TEST_F(DataStoreLists, DismissNoticesSplitsHelpCardsFromTheAppsOwn) {
    DataStore& store = app();
    store.addApp(makeApp("1", QUuid::createUuid()));
    takePosted();
    // The split does not follow the names: helpDataTiming stays with the app just as
    // backfillFailed does, and only helpCrashData goes to the shared list.
    const QList<Notice::Kind> kinds{Notice::Kind::helpCrashData, Notice::Kind::backfillFailed,
                                    Notice::Kind::helpDataTiming};
    store.dismissNotices(kinds, "1");
    EXPECT_EQ(store.dismissedHelpCards(), QStringList{"helpCrashData"});
    EXPECT_EQ(store.app("1")->dismissedNotices, (QStringList{"backfillFailed", "helpDataTiming"}));
    // Three dismissals in one call lead to a single save and a single post.
    EXPECT_EQ(takePosted(), (QStringList{"dataStoreConfigDidSave", "dataStoreAppsDidChange"}));

    store.dismissNotices(kinds, "1");
    // App 2 is not tracked, so there is no app to hold this notice, and it must not land in the
    // shared list instead.
    store.dismissNotices({Notice::Kind::helpReportsTiming}, "2");
    EXPECT_TRUE(takePosted().isEmpty());
    EXPECT_EQ(store.dismissedHelpCards(), QStringList{"helpCrashData"});
}

TEST_F(DataStoreLists, IntegrationLookupsAndRemovalOfUnknownProviders) {
    DataStore& store = app();
    Integration one, two;
    one.id = QUuid::createUuid();
    one.providerID = "noSuchProvider";
    one.resourceByAppID = {{"1", "res"}};
    // Copied before the new id and resource are set, so both integrations share the unknown
    // provider but belong to different apps.
    two = one;
    two.id = QUuid::createUuid();
    two.resourceByAppID = {{"2", "res"}};
    store.addIntegration(one);
    store.addIntegration(two);
    write("metrics/1-noSuchProvider.json", "{}");
    write("metrics/2-noSuchProvider.json", "{}");
    EXPECT_EQ(store.integrations("1"), QList<Integration>{one});
    // The plain lookup finds the integration by its app id, but the lookup for metrics leaves out
    // a provider that is not known.
    EXPECT_TRUE(store.metricIntegrations("1").isEmpty());

    QStringList deletedUnder;
    // Stands in for the real keychain by recording the ids whose secrets are to be deleted. It
    // must be set before the removal below.
    store.setKeychain({{}, [&](const QUuid& id) { deletedUnder << json::uuidString(id); }});
    takePosted();
    store.removeUnknownIntegrations();
    EXPECT_TRUE(store.integrations().isEmpty());
    // The integrations are removed one at a time, so the pair of save and post appears twice.
    EXPECT_EQ(takePosted(), (QStringList{"dataStoreConfigDidSave", "dataStoreIntegrationsDidChange",
                                         "dataStoreConfigDidSave", "dataStoreIntegrationsDidChange"}));
    EXPECT_EQ(deletedUnder, (QStringList{json::uuidString(one.id), json::uuidString(two.id)}));
    // Removal also deletes the metrics file of each app linked to the integration; its name
    // combines the app id and the provider id.
    EXPECT_FALSE(exists("metrics/1-noSuchProvider.json"));
    EXPECT_FALSE(exists("metrics/2-noSuchProvider.json"));
}

}  // namespace
