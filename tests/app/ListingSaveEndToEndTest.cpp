// A listing fix from card to saved file with the real programs: on a fixture data folder, the
// application's listing wiring (its account, a key in a real keyring) reads the listing from
// `orv-asc-standin`, saves the repeated-keywords card's change there with one PATCH, and asks the
// agent from the build, over its socket, to read the version again; the agent rewrites
// listing/<app>.json from the stand-in. The keyring is a gnome-keyring in a private D-Bus session,
// which this test starts around a second run of itself.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>

#include "Services/Agent/AgentSocketPath.h"
#include "Services/Storage/DataStore.h"
#include "Services/Storage/ListingStore.h"
#include "Services/Storage/NotificationCenter.h"
#include "Shared/Services/ASC/ASCTestKeys.h"
#include "app/Services/AccountKeyRecheck.h"
#include "app/Services/AgentClient.h"
#include "app/Services/Analytics.h"
#include "app/Services/Listing/ListingSheetServices.h"
#include "platform/KeychainStore.h"
#include "support/KeyringSession.h"
#include "support/TestSupport.h"
#include "support/fixture/FixtureWriter.h"

namespace orvtest {
namespace {

constexpr const char* sessionFlag = "ORV_LISTING_KEYRING_SESSION";
constexpr int kProcessWait = 60000;

// The fixture app's listing at the stand-in: one version in preparation whose English keywords
// repeat "photo".
QJsonObject standInListing(const orv::TrackedApp& app) {
    const auto localization = [](const QString& id, const QString& locale, const QJsonObject& texts) {
        QJsonObject object = texts;
        object["id"] = id;
        object["locale"] = locale;
        return object;
    };
    return QJsonObject{
        {"appID", app.id},
        {"name", app.name},
        {"primaryLocale", "en-US"},
        {"appInfos",
         QJsonArray{QJsonObject{
             {"id", "ai1"},
             {"state", "READY_FOR_DISTRIBUTION"},
             {"localizations", QJsonArray{localization("ail-en", "en-US", {{"name", app.name}})}}}}},
        {"versions",
         QJsonArray{QJsonObject{
             {"id", "v2"},
             {"versionString", "2.0"},
             {"state", "PREPARE_FOR_SUBMISSION"},
             {"platform", "IOS"},
             {"localizations", QJsonArray{localization("vl-en", "en-US",
                                                       {{"keywords", "photo, photos ,Photo editor"},
                                                        {"description", "Edit photos."}})}}}}}};
}

orv::Insight repeatedKeywords() {
    orv::Insight insight;
    insight.rawKind = "repeatedListingKeywords";
    insight.title = "Repeated keywords";
    insight.listingConflicts = QList<orv::ListingCheck::Conflict>{
        {"en-US", "photo", orv::ListingCheck::Conflict::Fields::keywords, std::nullopt}};
    return insight;
}

void stop(QProcess& process) {
    if (process.state() == QProcess::NotRunning) return;
    process.terminate();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished();
    }
}

// Runs inside the private session the next test starts; skipped on its own.
TEST(ListingSaveEndToEnd, Inner) {
    if (!KeyringSession::inside(sessionFlag)) GTEST_SKIP() << "runs inside a private session";
    TempDir data;
    TempDir runtime;
    TempDir config;
    TempDir bundle;
    TempDir files;
    orvfixture::FixtureWriter::Options options;
    options.apps = 1;
    options.accounts = 1;
    options.days = 14;
    options.events = 0;
    const auto fixture = orvfixture::FixtureWriter::write(data.path(), options);
    const orv::TrackedApp app = fixture.apps.first();
    const orv::KeychainStore keys = orv::KeychainStore::apiKeys();
    keys.set(makeECKeyPEM(), orv::KeychainStore::mainKeyAccount(app.accountID));

    // The stand-in, as a script would start it: its address comes on the first line.
    writeFile(files.file("listing.json"), QJsonDocument(standInListing(app)).toJson());
    QProcess standIn;
    standIn.start(bundleDir() + "/orv-asc-standin", {files.file("listing.json")});
    ASSERT_TRUE(standIn.waitForStarted());
    ASSERT_TRUE(waitUntil([&] { return standIn.canReadLine(); }, kProcessWait));
    const QString baseURL = QString::fromUtf8(standIn.readLine()).trimmed();
    ASSERT_TRUE(baseURL.startsWith("http://127.0.0.1:")) << baseURL.toStdString();
    ScopedEnv ascBase("ORVENNA_ASC_BASE_URL", baseURL.toUtf8());

    // A copy of the agent beside the socket client under the name of a program it admits.
    ASSERT_TRUE(QFile::copy(bundleDir() + "/OrvennaAgent", bundle.file("OrvennaAgent")));
    ASSERT_TRUE(QFile::copy(QStringLiteral(ORV_AGENT_CALL), bundle.file("orvenna-mcp")));
    QProcess agent;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("ORV_TESTING");
    env.insert("ORVENNA_DATA_DIR", data.path());
    env.insert("XDG_RUNTIME_DIR", runtime.path());
    env.insert("XDG_CONFIG_HOME", config.path());
    for (const char* service :
         {"ORVENNA_APPSTORE_BASE_URL", "ORVENNA_EXCHANGE_RATES_BASE_URL", "ORVENNA_OPENROUTER_BASE_URL",
          "ORVENNA_GOOGLE_OAUTH_BASE_URL", "ORVENNA_GOOGLE_ANALYTICS_BASE_URL"})
        env.insert(service, "http://127.0.0.1:9");
    env.insert("ORVENNA_ASC_BASE_URL", baseURL);
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    agent.setProcessEnvironment(env);
    agent.start(bundle.file("OrvennaAgent"));
    ASSERT_TRUE(agent.waitForStarted());
    const auto agentLog = [&] { return QString::fromUtf8(readFile(data.file("agentLog.txt"))); };
    ASSERT_TRUE(waitUntil([&] { return agentLog().contains("Agent: listening"); }, kProcessWait))
        << agentLog().toStdString();

    // The application's wiring of the sheet, but for the agent's re-reads: the agent admits only
    // the programs of its bundle, so the test's client program sends the operations the
    // application's agent client sends, one after another.
    orv::NotificationCenter center;
    orv::DataStore store(orv::DataStore::Program::application, data.path(), center);
    orv::AccountKeyRecheck recheck(store, {orv::AccountKeyRecheck::clientMaker(keys), {}, {}});
    orv::AgentClient agentClient(store, center, {});
    orv::Analytics analytics(store, center, {});
    const orv::ListingSheetServices services(store, keys, recheck, agentClient, analytics);
    orv::ListingFixModel::Environment environment = services.fixEnvironment(app);
    QProcess call;
    QStringList asked;
    environment.refreshListing = [&](const QString& appID, bool names, const QStringList& versionIDs) {
        QStringList arguments{runtime.file("Orvenna/") + orv::AgentSocketPath::serviceName};
        const auto ask = [&](const QString& op, const QJsonObject& args) {
            asked.append(op);
            arguments << op << QString::fromUtf8(QJsonDocument(args).toJson(QJsonDocument::Compact));
        };
        if (names) ask("refreshListing", {{"appID", appID}});
        for (const QString& versionID : versionIDs)
            ask("fetchListingVersion", {{"appID", appID}, {"versionID", versionID}});
        call.start(bundle.file("orvenna-mcp"), arguments);
    };

    std::unique_ptr<orv::ListingFixModel> fix(
        orv::ListingFixModel::forInsight(app, repeatedKeywords(), true, environment));
    QList<orv::ListingFixModel::Phase> phases;
    QObject::connect(fix.get(), &orv::ListingFixModel::phaseChanged, [&] { phases.append(fix->phase()); });
    fix->load();
    EXPECT_EQ(fix->phase(),
              orv::ListingFixModel::Phase::loading("Reading your listing from App Store Connect…"));
    ASSERT_TRUE(waitUntil([&] { return fix->phase().kind != orv::ListingFixModel::Phase::Kind::loading; },
                          kProcessWait));
    ASSERT_EQ(fix->phase(), orv::ListingFixModel::Phase::ready()) << fix->phase().text.toStdString();
    ASSERT_EQ(fix->changes().size(), 1);
    const orv::ListingFix::Change change = fix->changes().first();
    EXPECT_EQ(change.id(), "keywords|IOS|en-us");
    EXPECT_EQ(change.before, "photo, photos ,Photo editor");
    EXPECT_EQ(change.after, "photo,editor");
    EXPECT_EQ(fix->goLiveNote(),
              "Changes will go into version 2.0, which you’re preparing in App Store Connect.");
    EXPECT_FALSE(orv::ListingStore(store.paths()).snapshot(app.id));

    fix->apply();
    ASSERT_TRUE(waitUntil([&] { return fix->phase().kind != orv::ListingFixModel::Phase::Kind::applying; },
                          kProcessWait));
    EXPECT_EQ(fix->phase().kind, orv::ListingFixModel::Phase::Kind::applied)
        << fix->saveFailures().value(change.id()).toStdString();
    EXPECT_EQ(fix->saved(), QSet<QString>{change.id()});

    // The stand-in took exactly the one change.
    ASSERT_TRUE(waitUntil([&] { return standIn.canReadLine(); }));
    EXPECT_EQ(QString::fromUtf8(standIn.readAll()).trimmed(), R"(PATCH vl-en {"keywords":"photo,editor"})");

    // The agent read the version again and wrote the saved text into the app's listing file.
    EXPECT_EQ(asked, QStringList{"fetchListingVersion"});
    ASSERT_TRUE(waitUntil([&] { return call.state() == QProcess::NotRunning; }, kProcessWait));
    EXPECT_EQ(call.exitCode(), 0) << call.readAllStandardError().toStdString();
    EXPECT_EQ(QString::fromUtf8(call.readAllStandardOutput()).trimmed(), R"({"reply":null})");
    const auto stored = orv::ListingStore(store.paths()).snapshot(app.id);
    ASSERT_TRUE(stored) << agentLog().toStdString();
    EXPECT_EQ(stored->texts.value("v2").localizations.value(0).keywords, "photo,editor");
    EXPECT_TRUE(readFile(data.file("listing/" + app.id + ".json")).contains("photo,editor"));

    stop(agent);
    stop(standIn);
}

TEST(ListingSaveEndToEnd, ACardsFixIsSavedAndTheAgentRewritesTheListingFile) {
    if (KeyringSession::inside(sessionFlag)) GTEST_SKIP();
    KeyringSession::run(sessionFlag, {QStringLiteral("ListingSaveEndToEnd.Inner")}, 180000);
}

}  // namespace
}  // namespace orvtest
