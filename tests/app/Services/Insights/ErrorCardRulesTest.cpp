// The error-card rules run by the real error-card store over a data folder: the agent rule, the
// refresh card's wording and its stay while syncing (also across the end of a sync), the five-minute
// sales edge, one AI sign-in card, and the database rule.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "Services/SalesReports/SalesReportArchive.h"
#include "Services/Storage/ReportStore.h"
#include "Services/Storage/SyncStateStore.h"
#include "app/Models/Insights/ErrorCardRules.h"
#include "app/Services/Insights/ErrorInsightsStore.h"
#include "support/DataStoreTestSupport.h"

using orv::ErrorCardRules;
using orv::ErrorInsightsStore;
using Kind = orv::Insight::Kind;
using Availability = orv::BreakdownSource::Availability;

namespace orvtest {
namespace {

class ErrorCardRulesTest : public DataStoreFixture {
protected:
    ErrorCardRulesTest() {
        account = makeAccount("Acme");
        account.vendorNumber = "8001";
        app().addAccount(account);
        app().addApp(makeApp("111", account.id));
        orv::TrackedApp demo = makeApp("999", account.id);
        demo.isDemo = true;
        app().addApp(demo);
        ErrorCardRules::Sources sources;
        sources.store = &app();
        sources.agent = [this] { return agent; };
        sources.syncingAppIDs = [this] { return syncing; };
        sources.now = [this] { return now; };
        sources.zone = [] { return QTimeZone::utc(); };
        sources.localeName = [] { return QStringLiteral("en_US"); };
        sources.databaseAvailability = [this](const QString& appID) {
            return databases.value(appID, Availability::ready);
        };
        rules = std::make_unique<ErrorCardRules>(sources);
        cards = std::make_unique<ErrorInsightsStore>(app(), center, ErrorInsightsStore::Environment{});
        cards->setRules({[this](ErrorInsightsStore& s) { rules->evaluateAgent(s); },
                         [this](ErrorInsightsStore& s, const orv::TrackedApp& a) { rules->evaluate(a, s); },
                         [this](ErrorInsightsStore& s) { rules->evaluateReports(s); }});
    }

    void syncState(const std::function<void(orv::AppSyncState&)>& change) {
        orv::SyncStateStore(app().paths()).update("111", nullptr, change);
        app().syncState().invalidate("111");
    }
    QStringList kinds(const QString& appID = "111") const {
        QStringList list;
        for (const orv::Insight& insight : cards->insights(appID)) list.append(insight.rawKind);
        return list;
    }
    QString detail(Kind kind) const {
        for (const orv::Insight& insight : cards->insights("111"))
            if (insight.kind() == kind) return insight.detail;
        return {};
    }

    orv::Account account;
    ErrorCardRules::AgentState agent{ErrorCardRules::AgentState::Kind::connected, {}};
    QSet<QString> syncing;
    QDateTime now{QDate(2025, 3, 5), QTime(14, 0), Qt::UTC};
    QHash<QString, Availability> databases;
    std::unique_ptr<ErrorCardRules> rules;
    std::unique_ptr<ErrorInsightsStore> cards;
};

TEST_F(ErrorCardRulesTest, AgentUnavailableRaisesOneCardPerRealApp) {
    agent = {ErrorCardRules::AgentState::Kind::unavailable, "exited"};
    cards->reevaluateAll();
    EXPECT_EQ(kinds(), QStringList{"errorBackgroundAgentUnavailable"});
    EXPECT_TRUE(kinds("999").isEmpty());
    EXPECT_EQ(detail(Kind::errorBackgroundAgentUnavailable),
              "The background agent isn’t running (exited). Quit and reopen Orvenna to restart it.");
    agent.kind = ErrorCardRules::AgentState::Kind::connecting;
    cards->reevaluateAll();
    EXPECT_EQ(kinds().size(), 1);
    agent.kind = ErrorCardRules::AgentState::Kind::connected;
    cards->reevaluateAll();
    EXPECT_TRUE(kinds().isEmpty());
}

TEST_F(ErrorCardRulesTest, RefreshCardWordings) {
    syncState([](orv::AppSyncState& s) {
        s.lastError = "Forbidden";
        s.lastErrorCode = "FORBIDDEN.REQUIRED_AGREEMENTS_MISSING_OR_EXPIRED";
    });
    orv::SyncSettings off = app().settings();
    off.refreshIntervalSeconds = 0;
    app().updateSettings(off);
    cards->reevaluateAll();
    EXPECT_EQ(
        detail(Kind::errorAnalyticsRefreshFailed),
        "Forbidden. The Account Holder can accept it in App Store Connect › Business. Automatic refresh is "
        "off, so refresh again once this is fixed.");

    EXPECT_EQ(ErrorCardRules::refreshMessage("Is it down?", std::nullopt, "R."),
              "Is it down? If this continues, check the account in Settings. R.");
    EXPECT_EQ(ErrorCardRules::refreshMessage(" Slow… ", std::nullopt, "R."),
              "Slow… If this continues, check the account in Settings. R.");
    EXPECT_EQ(ErrorCardRules::retryWording(now.addSecs(-60), true, now, QTimeZone::utc(), "en_US"),
              "Orvenna will try again automatically.");
    const QString today =
        ErrorCardRules::retryWording(now.addSecs(3900), true, now, QTimeZone::utc(), "en_US");
    EXPECT_TRUE(today.startsWith("Orvenna will try again around 3:05")) << today.toStdString();
    EXPECT_FALSE(today.contains("Wednesday"));
    const QString tomorrow =
        ErrorCardRules::retryWording(now.addDays(1), true, now, QTimeZone::utc(), "en_US");
    EXPECT_TRUE(tomorrow.contains("Thursday") && tomorrow.contains("2:00")) << tomorrow.toStdString();
}

TEST_F(ErrorCardRulesTest, RefreshCardStaysWhileTheAppSyncs) {
    cards->start();
    syncState([](orv::AppSyncState& s) { s.lastError = "Timed out"; });
    center.post(orv::NotificationName::syncStateDidChange, QString("111"));
    ASSERT_TRUE(kinds().contains("errorAnalyticsRefreshFailed"));
    // The next sync clears the error while it runs: the card stays up until the sync has ended.
    syncing = {"111"};
    syncState([](orv::AppSyncState& s) { s.lastError.reset(); });
    center.post(orv::NotificationName::syncStateDidChange, QString("111"));
    EXPECT_TRUE(kinds().contains("errorAnalyticsRefreshFailed"));
    // The agent client leaves the syncing set before it posts the end of the sync, so that post
    // removes the card.
    syncing.clear();
    center.post(orv::NotificationName::syncStateDidChange, QString("111"));
    EXPECT_FALSE(kinds().contains("errorAnalyticsRefreshFailed"));
}

TEST_F(ErrorCardRulesTest, SalesFailuresShowAfterFiveMinutesOfTheAccountsVendor) {
    const orv::SalesReportArchive archive(app().paths());
    orv::SalesReportImportState state;
    state.vendorNumber = "8001";
    state.lastError = "The sales report could not be read.";
    state.failingSince = now;
    state.lastErrorAt = now.addSecs(299);
    archive.saveState(state, account.id);
    cards->reevaluateAll();
    EXPECT_FALSE(kinds().contains("errorSalesReports"));
    state.lastErrorAt = now.addSecs(300);
    archive.saveState(state, account.id);
    cards->reevaluateAll();
    EXPECT_EQ(detail(Kind::errorSalesReports),
              "The sales report could not be read. Orvenna will try again within the hour.");
    state.vendorNumber = "9999";
    archive.saveState(state, account.id);
    cards->reevaluateAll();
    EXPECT_FALSE(kinds().contains("errorSalesReports"));
}

TEST_F(ErrorCardRulesTest, OneSignInCardAndReportFailures) {
    orv::ReportStore reports(app().paths());
    reports.setWriter(true, &center);
    const auto status = [&](const char* backend, QDateTime at, bool auth, const char* error) {
        orv::ReportStore::Status s;
        s.attemptedAt = at;
        s.appID = "111";
        s.appName = "App";
        s.cadence = "Weekly";
        s.backend = QString::fromLatin1(backend);
        if (error) s.error = QString::fromLatin1(error);
        s.isAuthFailure = auth;
        reports.saveStatus(s);
    };
    status("Claude Code", now.addSecs(-7200), true, "Not logged in");
    status("OpenRouter", now.addSecs(-3600), true, "Invalid API key");
    cards->reevaluateAll();
    QStringList signIn;
    for (const orv::Insight& insight : cards->insights("111"))
        if (insight.kind() == Kind::errorAICredentialsExpired) signIn.append(insight.title);
    EXPECT_EQ(signIn.size(), 1);
    EXPECT_EQ(ErrorCardRules::expiredSignInTitle(QString("Codex")), "Codex sign-in expired");
    EXPECT_EQ(ErrorCardRules::expiredSignInTitle(std::nullopt), "AI assistant sign-in expired");
    // A report that worked later resolves the sign-in.
    status("Claude Code", now.addSecs(-60), false, nullptr);
    cards->reevaluateAll();
    EXPECT_FALSE(kinds().contains("errorAICredentialsExpired"));
}

TEST_F(ErrorCardRulesTest, DatabaseStatesReplaceEachOther) {
    databases.insert("111", Availability::busy);
    cards->reevaluateAll();
    EXPECT_EQ(kinds(), QStringList{"errorAnalyticsDatabaseBusy"});
    databases.insert("111", Availability::unreadable);
    cards->reevaluateAll();
    EXPECT_EQ(kinds(), QStringList{"errorAnalyticsDatabaseUnreadable"});
    databases.insert("999", Availability::corrupt);  // the demo app never shows per-app cards
    databases.remove("111");
    cards->reevaluateAll();
    EXPECT_TRUE(kinds().isEmpty());
    EXPECT_TRUE(kinds("999").isEmpty());
}

// Through the store, as the application wires it: a database is opened on a worker, never during a
// pass of the rules on the main thread; the card follows once the read answers, and goes once a later
// read finds the database gone.
TEST_F(ErrorCardRulesTest, TheStoreReadsDatabasesOnAWorker) {
    ErrorCardRules::Sources sources;
    sources.store = &app();
    sources.agent = [this] { return agent; };
    sources.syncingAppIDs = [this] { return syncing; };
    sources.now = [this] { return now; };
    sources.databaseAvailability = [this](const QString& appID) {
        return cards->databaseAvailability(appID);
    };
    rules = std::make_unique<ErrorCardRules>(sources);
    const orv::DataPath folder = app().paths().instanceCache().child("111");
    ASSERT_TRUE(QDir().mkpath(folder.path()));
    QFile damaged(folder.child(orv::BreakdownSource::databaseFileName).path());
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write(QByteArray(8192, 'x'));
    damaged.close();

    cards->reevaluateAll();
    EXPECT_TRUE(kinds().isEmpty());  // nothing was opened on this thread
    ASSERT_TRUE(waitUntil([&] { return kinds() == QStringList{"errorAnalyticsDatabaseCorrupt"}; }));
    EXPECT_EQ(cards->databaseAvailability("111"), Availability::corrupt);

    ASSERT_TRUE(damaged.remove());
    cards->reevaluateAll();
    EXPECT_EQ(kinds(),
              QStringList{"errorAnalyticsDatabaseCorrupt"});  // the last read's answer until the next
    ASSERT_TRUE(waitUntil([&] { return kinds().isEmpty(); }));
}

}  // namespace
}  // namespace orvtest
