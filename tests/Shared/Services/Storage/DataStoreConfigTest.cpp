/*
 * Tests how the data store loads, saves and reloads config.json, and how its posts become typed
 * signals. The store from app() is the one that writes the file; stores made for the agent or the
 * MCP server read the same file and keep their own changes in memory. A store takes its state from
 * the file when it is constructed, so tests that need certain content write it before the first
 * app() or makeStore() call. takePosted() returns the names posted since its last call and clears
 * them, which is why many tests call it once just to discard the posts of their setup.
 */
#include <unistd.h>

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <thread>

#include "Services/Storage/NotificationName.h"
#include "platform/JsonCoding.h"
#include "support/DataStoreTestSupport.h"
#include "support/TestSupport.h"

using namespace orv;
using namespace orvtest;

namespace {

using Program = DataStore::Program;

// The two lists are required even when empty; the other keys may be absent. The text is compact
// while a save writes indented JSON, so a byte comparison with it reveals any rewrite.
const QByteArray minimalConfig = R"({"accounts": [], "apps": []})";

class DataStoreConfig : public DataStoreFixture {};

TEST_F(DataStoreConfig, MissingOptionalKeysTakeDefaultsAndAreWrittenBackWithoutEmptyHelpCards) {
    write("config.json", minimalConfig);
    DataStore& store = app();
    EXPECT_EQ(store.configState(), DataStore::ConfigState::ok);
    EXPECT_TRUE(store.integrations().isEmpty());
    EXPECT_EQ(store.settings(), SyncSettings());
    EXPECT_TRUE(store.dismissedHelpCards().isEmpty());

    store.saveConfig();
    const QByteArray saved = read("config.json");
    const QJsonObject object = QJsonDocument::fromJson(saved).object();
    EXPECT_TRUE(object.contains("integrations"));
    EXPECT_TRUE(object.contains("settings"));
    // An empty list of help cards leaves its key out, unlike integrations and settings, which are
    // written even when they hold only defaults.
    EXPECT_FALSE(object.contains("dismissedHelpCards"));
    EXPECT_TRUE(saved.contains("\n    \"accounts\"")) << "indented";
    // indexOf answers -1 for an absent key, which would pass here too; the check before this one
    // is what shows that "accounts" is present.
    EXPECT_LT(saved.indexOf("\"accounts\""), saved.indexOf("\"apps\""));
    EXPECT_EQ(takePosted(), QStringList{"dataStoreConfigDidSave"});
}

TEST_F(DataStoreConfig, SavedConfigurationLoadsBackInAnotherProgram) {
    const Account account = makeAccount("Main");
    TrackedApp tracked = makeApp("123", account.id);
    // 978307200000 ms after 1970 is the start of 2001 in UTC, and the file stores a date as
    // seconds from there. The extra 1500 ms must therefore appear in the JSON as the number 1.5.
    tracked.reportsRequestedAt =
        QDateTime::fromMSecsSinceEpoch(978307200000 + 1500, Qt::UTC);  // 2001 + 1.5 s
    app().addAccount(account);
    app().addApp(tracked);
    // This dismissal goes to the shared list of help cards and not into the app, so the app loaded
    // below can still equal the local copy.
    app().dismissNotices({Notice::Kind::helpCrashData}, "123");

    const QJsonObject object = QJsonDocument::fromJson(read("config.json")).object();
    EXPECT_EQ(object["apps"][0]["reportsRequestedAt"].toDouble(), 1.5);

    // The second store knows nothing but the file, so equality here shows that the compared fields
    // survive writing and reading.
    auto agent = makeStore(Program::agent);
    EXPECT_EQ(agent->accounts(), QList<Account>{account});
    EXPECT_EQ(agent->storedApps(), QList<TrackedApp>{tracked});
    EXPECT_EQ(agent->dismissedHelpCards(), QStringList{"helpCrashData"});
}

TEST_F(DataStoreConfig, FileWithoutAccountsOrAppsIsUnreadableAndKept) {
    // The contents fail in different ways: no accounts, no apps, invalid JSON, and a setting that
    // holds text where a boolean belongs. One wrong value makes the whole file unreadable instead
    // of falling back to a default.
    for (const QByteArray& content : {QByteArray(R"({"apps": []})"), QByteArray(R"({"accounts": []})"),
                                      QByteArray("{not json"), QByteArray(R"({"accounts": [], "apps": [],
                                      "settings": {"notifyOnNewData": "yes"}})")}) {
        SCOPED_TRACE(content.constData());
        write("config.json", content);
        // A new store for each content, so no state carries over from the previous one.
        auto store = makeStore(Program::agent);
        EXPECT_EQ(store->configState(), DataStore::ConfigState::unreadable);
        EXPECT_FALSE(store->configProblem().isEmpty());
        EXPECT_TRUE(store->accounts().isEmpty());
        EXPECT_EQ(store->settings(), SyncSettings());
        // Loading a damaged file must leave its bytes untouched, because it may be the only copy
        // of the user's data.
        EXPECT_EQ(read("config.json"), content);
    }
    EXPECT_TRUE(log().contains("DataStore: config.json could not be read"));
}

TEST_F(DataStoreConfig, WriterSetsAnUnreadableFileAsideBeforeItsFirstSave) {
    // Well-formed JSON with both lists present; only the type of one setting is wrong.
    const QByteArray broken = R"({"accounts": [], "apps": [], "settings": {"notifyOnNewData": "yes"}})";
    write("config.json", broken);
    DataStore& store = app();
    ASSERT_EQ(store.configState(), DataStore::ConfigState::unreadable);

    // The first change triggers a save, and the damaged file has to be moved before that save
    // would overwrite it. The state then goes from unreadable to setAside.
    store.addAccount(makeAccount("New"));
    EXPECT_EQ(store.configState(), DataStore::ConfigState::setAside);
    const QString aside = store.setAsideConfigPath();
    // Only the start of the name is compared, as the part after the dash is not fixed by this
    // test.
    EXPECT_TRUE(QFileInfo(aside).fileName().startsWith("config.json.unreadable-")) << aside.toStdString();
    QFile kept(aside);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), broken);
    // The new config.json holds just the added account; nothing is salvaged from the damaged file.
    EXPECT_EQ(makeStore(Program::agent)->accounts().size(), 1);
    EXPECT_TRUE(log().contains("set aside as config.json.unreadable-"));
}

TEST_F(DataStoreConfig, WriterThatCannotSetTheFileAsideWritesNothing) {
    // Root may write to a folder whatever its permissions say, so the move would succeed and the
    // expectations below would not hold.
    if (::geteuid() == 0) GTEST_SKIP() << "folder permissions do not bind root";
    const QByteArray broken = "[1, 2]";
    write("config.json", broken);
    // The store has to be made before the folder becomes read-only, because its construction
    // creates subfolders there.
    DataStore& store = app();
    // A folder that cannot take a new entry: the move fails, so must the save.
    QFile::setPermissions(root.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    store.addAccount(makeAccount("New"));
    // Write permission is restored before the checks, so a failing check cannot leave behind a
    // folder whose entries can no longer be removed.
    QFile::setPermissions(root.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(read("config.json"), broken);
    // The state stays unreadable and does not become setAside, since the move did not happen.
    EXPECT_EQ(store.configState(), DataStore::ConfigState::unreadable);
    EXPECT_FALSE(takePosted().contains("dataStoreConfigDidSave"));
}

TEST_F(DataStoreConfig, NonWriterKeepsChangesInMemoryButNeverWrites) {
    write("config.json", minimalConfig);
    for (Program program : {Program::agent, Program::mcpServer}) {
        auto store = makeStore(program);
        store->addAccount(makeAccount("Memory only"));
        // One account in both turns: the second store loads the untouched file and does not see
        // what the first one kept in memory.
        EXPECT_EQ(store->accounts().size(), 1);
        // The change is still announced inside the program, but without dataStoreConfigDidSave, as
        // nothing was written.
        EXPECT_EQ(takePosted(), QStringList{"dataStoreAccountsDidChange"});
        EXPECT_EQ(read("config.json"), minimalConfig);
    }
    EXPECT_TRUE(log().contains("DataStore: refusing to write config.json from a non-writer process"));
}

TEST_F(DataStoreConfig, HelpCardDismissalsMoveOutOfTheApps) {
    const Account account = makeAccount("A");
    TrackedApp mixed = makeApp("1", account.id);
    // One help card, one notice that belongs to the app, and one unknown name. The unknown name
    // must stay with the app instead of being dropped.
    mixed.dismissedNotices = QStringList{"helpCrashData", "historySales", "noSuchNotice"};
    TrackedApp onlyHelp = makeApp("2", account.id);
    onlyHelp.dismissedNotices = QStringList{"helpInsightsTiming", "helpCrashData"};
    QJsonObject file{{"accounts", QJsonArray{account.toJson()}},
                     {"apps", QJsonArray{mixed.toJson(), onlyHelp.toJson()}},
                     {"dismissedHelpCards", QJsonArray{"helpDataCollection"}}};
    // The file is written by hand because dismissNotices would put these help cards in the shared
    // list straight away, leaving nothing to move.
    write("config.json", json::writeDocument(file));

    auto store = makeStore(Program::agent);
    EXPECT_EQ(store->storedApps()[0].dismissedNotices, (QStringList{"historySales", "noSuchNotice"}));
    // When moving the help cards leaves an app with none, its list becomes absent rather than
    // empty.
    EXPECT_FALSE(store->storedApps()[1].dismissedNotices.has_value());
    // Cards already in the shared list come first, then those of the apps in app order.
    // helpCrashData occurs in both apps but is listed once.
    EXPECT_EQ(store->dismissedHelpCards(),
              (QStringList{"helpDataCollection", "helpCrashData", "helpInsightsTiming"}));
}

// Two readers follow one writer: after each change both must post exactly the expected names and
// end up with the writer's data.
TEST_F(DataStoreConfig, ReloadPostsExactlyWhatAnotherProgramChanged) {
    const Account account = makeAccount("A");
    app().addAccount(account);
    app().addApp(makeApp("1", account.id));
    auto agent = makeStore(Program::agent);
    // The MCP server's store reads the file again only when it changed: it must miss no change.
    auto server = makeStore(Program::mcpServer);
    takePosted();

    struct Case {
        const char* name;
        std::function<void()> change;
        QStringList expected;
    };
    // The cases run in order on the same stores and nothing is reset between them, so each one is
    // a change relative to the state the previous one left. A change to help cards has no name of
    // its own and is announced as a change of the apps.
    const std::vector<Case> cases = {
        {"nothing", [] {}, {}},
        {"settings only",
         [&] {
             SyncSettings s = app().settings();
             s.notifyOnNewData = false;
             app().updateSettings(s);
         },
         {"dataStoreSettingsDidChange"}},
        {"help cards only",
         [&] { app().dismissNotices({Notice::Kind::helpDataCollection}, "1"); },
         {"dataStoreAppsDidChange"}},
        {"accounts and apps",
         [&] {
             const Account second = makeAccount("B");
             app().addAccount(second);
             app().addApp(makeApp("2", second.id));
         },
         {"dataStoreAccountsDidChange", "dataStoreAppsDidChange"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        // Discards the writer's own posts, so that what is collected after the reload comes from
        // the reload alone.
        takePosted();
        // A save that changed nothing is read and answers unchanged.
        const auto found =
            c.expected.isEmpty() ? DataStore::ConfigReload::unchanged : DataStore::ConfigReload::changed;
        // The counter rises by one for each reload that found a change, however many lists differ:
        // the last case alters accounts and apps and still adds 1.
        const quint64 changes = agent->configChangeCount();
        EXPECT_EQ(agent->reloadConfig(), found);
        EXPECT_EQ(agent->configChangeCount(), changes + (c.expected.isEmpty() ? 0 : 1));
        EXPECT_EQ(takePosted(), c.expected);
        EXPECT_EQ(agent->accounts(), app().accounts());
        EXPECT_EQ(agent->storedApps(), app().storedApps());
        EXPECT_EQ(agent->settings(), app().settings());
        // The agent's reload must not use up the change for the server; each store compares the
        // file with its own state.
        EXPECT_EQ(server->reloadConfig(), found);
        EXPECT_EQ(takePosted(), c.expected);
        EXPECT_EQ(server->storedApps(), app().storedApps());
        EXPECT_EQ(server->settings(), app().settings());
    }
}

TEST_F(DataStoreConfig, ReloadOfAMissingOrBrokenFileChangesNothing) {
    app().addAccount(makeAccount("A"));
    auto agent = makeStore(Program::agent);
    takePosted();
    write("config.json", "{broken");
    // The damaged file changes the state to unreadable, but the account loaded earlier stays in
    // memory. A deleted file is treated the same way below and is not taken as an empty
    // configuration.
    EXPECT_EQ(agent->reloadConfig(), DataStore::ConfigReload::unread);
    EXPECT_EQ(agent->accounts().size(), 1);
    EXPECT_EQ(agent->configState(), DataStore::ConfigState::unreadable);
    QFile::remove(path("config.json"));
    EXPECT_EQ(agent->reloadConfig(), DataStore::ConfigReload::unread);
    EXPECT_EQ(agent->configChangeCount(), 0u);
    EXPECT_EQ(agent->accounts().size(), 1);
    EXPECT_TRUE(takePosted().isEmpty());
}

TEST_F(DataStoreConfig, ConstructionCreatesTheFixedFolders) {
    // Constructing the store is the whole action; no data is added, yet the folders must exist.
    app();
    for (const char* folder : {"metrics", "icons", "ratings", "listing", "reviews", "reports"})
        EXPECT_TRUE(QFileInfo(path(folder)).isDir()) << folder;
}

}  // namespace

// The typed signals stand for their notification names, whoever posts them and from whichever thread;
// an appID that is missing or not text reads as every app.
TEST_F(DataStoreConfig, TypedChangesFollowThePostsOfTheirNames) {
    DataStore& store = app();
    QList<std::optional<QString>> metrics;
    QList<QThread*> threads;
    int settings = 0;
    // With context as the receiver, Qt runs the lambda in that object's thread and ends the
    // connection when the object is destroyed. The thread check below relies on the first part.
    QObject::connect(&store.changes(), &DataStoreChanges::metricsChanged, &context,
                     [&](const std::optional<QString>& appID) {
                         metrics.append(appID);
                         threads.append(QThread::currentThread());
                     });
    QObject::connect(&store.changes(), &DataStoreChanges::settingsChanged, &context, [&] { ++settings; });

    SyncSettings changed = store.settings();
    // The value is flipped because saving equal settings posts nothing.
    changed.notifyOnNewData = !changed.notifyOnNewData;
    store.updateSettings(changed);
    // No waiting is needed here: a post from the receiver's own thread is delivered before
    // updateSettings returns.
    EXPECT_EQ(settings, 1);

    std::thread poster(
        [&] { center.post(NotificationName::dataStoreMetricsDidChange, QStringLiteral("7")); });
    // After the join the post has been made, but its delivery to the main thread may still be
    // queued, hence the wait that follows.
    poster.join();
    ASSERT_TRUE(orvtest::waitUntil([&] { return metrics.size() == 1; }));
    EXPECT_EQ(metrics.first(), QStringLiteral("7"));
    EXPECT_EQ(threads.first(), QCoreApplication::instance()->thread());

    center.post(NotificationName::dataStoreMetricsDidChange);
    // The app id is the number 7 and not text, so it is read as no app named, just like the post
    // without any data before it.
    center.post(NotificationName::dataStoreMetricsDidChange, QVariantMap{{QStringLiteral("appID"), 7}});
    // mid(1) skips the "7" that arrived from the other thread.
    EXPECT_EQ(metrics.mid(1), (QList<std::optional<QString>>{std::nullopt, std::nullopt}));
    EXPECT_EQ(settings, 1);
}

// Each name reaches its own signal and no other, carrying the app the post names: an observer that
// keeps to one app hears exactly that app's changes.
TEST_F(DataStoreConfig, EachNameReachesItsOwnSignalWithTheAppItNames) {
    const DataStoreChanges* changes = &app().changes();
    QStringList heard;
    // label is captured by value because it is a parameter that is gone once this helper returns;
    // heard outlives the connections' use and is captured by reference.
    const auto plain = [&](void (DataStoreChanges::*signal)(), const char* label) {
        QObject::connect(changes, signal, &context, [&heard, label] { heard << label; });
    };
    const auto perApp = [&](void (DataStoreChanges::*signal)(const std::optional<QString>&),
                            const char* label) {
        QObject::connect(changes, signal, &context, [&heard, label](const std::optional<QString>& appID) {
            heard << QString::fromLatin1(label) + ":" + appID.value_or(QStringLiteral("every app"));
        });
    };
    perApp(&DataStoreChanges::metricsChanged, "metrics");
    perApp(&DataStoreChanges::insightsChanged, "insights");
    perApp(&DataStoreChanges::eventsChanged, "events");
    perApp(&DataStoreChanges::syncStateChanged, "sync state");
    // Connected directly, as this signal carries a plain QString and does not fit the optional
    // that perApp expects.
    QObject::connect(changes, &DataStoreChanges::syncProgressChanged, &context,
                     [&](const QString& appID) { heard << "sync progress:" + appID; });
    plain(&DataStoreChanges::ratingsFetchStateChanged, "ratings state");
    plain(&DataStoreChanges::ratingsFetchProgressChanged, "ratings progress");
    plain(&DataStoreChanges::reportStatusChanged, "report status");
    plain(&DataStoreChanges::analyticsAvailabilityChanged, "analytics availability");
    plain(&DataStoreChanges::accountsChanged, "accounts");
    plain(&DataStoreChanges::appsChanged, "apps");
    plain(&DataStoreChanges::integrationsChanged, "integrations");
    plain(&DataStoreChanges::settingsChanged, "settings");
    plain(&DataStoreChanges::configSaved, "config saved");

    // Pairs each posted name with the one line it should produce. Only signals that carry an app
    // show the ":7".
    const struct {
        QLatin1String name;
        const char* heard;
    } cases[] = {
        {NotificationName::dataStoreMetricsDidChange, "metrics:7"},
        {NotificationName::dataStoreInsightsDidChange, "insights:7"},
        {NotificationName::dataStoreEventsDidChange, "events:7"},
        {NotificationName::syncStateDidChange, "sync state:7"},
        {NotificationName::syncProgressDidChange, "sync progress:7"},
        {NotificationName::ratingsFetchStateDidChange, "ratings state"},
        {NotificationName::ratingsFetchProgressDidChange, "ratings progress"},
        {NotificationName::reportStatusDidChange, "report status"},
        {NotificationName::analyticsStoreAvailabilityDidChange, "analytics availability"},
        {NotificationName::dataStoreAccountsDidChange, "accounts"},
        {NotificationName::dataStoreAppsDidChange, "apps"},
        {NotificationName::dataStoreIntegrationsDidChange, "integrations"},
        {NotificationName::dataStoreSettingsDidChange, "settings"},
        {DataStore::configDidSave, "config saved"},
    };
    for (const auto& c : cases) {
        heard.clear();
        center.post(c.name, QStringLiteral("7"));
        // The whole list is compared, so a second signal set off by the same name fails the case
        // too.
        EXPECT_EQ(heard, QStringList{c.heard}) << c.name.data();
    }
    heard.clear();
    center.post(NotificationName::syncStateDidChange);
    center.post(NotificationName::syncProgressDidChange);
    EXPECT_EQ(heard, QStringList{"sync state:every app"}) << "a progress without its app is dropped";
}
