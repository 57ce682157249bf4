// The error-card store over a data folder: adding, updating, clearing and dismissing cards, the
// message form, the file it keeps, and the cards of apps no longer tracked.
#include <gtest/gtest.h>

#include "app/Services/Insights/ErrorInsightsStore.h"
#include "support/DataStoreTestSupport.h"

using orv::ErrorInsightsStore;
using Kind = orv::Insight::Kind;

namespace orvtest {
namespace {

class ErrorCards : public DataStoreFixture {
protected:
    ErrorCards() {
        account = makeAccount("Acme");
        app().addAccount(account);
        app().addApp(makeApp("111", account.id));
        app().addApp(makeApp("222", account.id));
        takePosted();
    }
    std::unique_ptr<ErrorInsightsStore> make() {
        ErrorInsightsStore::Environment environment;
        environment.errorShown = [this](const QString& kind) { shown << kind; };
        return std::make_unique<ErrorInsightsStore>(app(), center, environment);
    }
    orv::Account account;
    QStringList shown;
    const QDateTime t0{QDate(2025, 3, 4), QTime(23, 30), Qt::UTC};
};

TEST_F(ErrorCards, MessagesAreStoredOnOneLineAndCut) {
    EXPECT_EQ(ErrorInsightsStore::normalizedMessage("  a\n\nb \t c  "), "a b c");
    const QString exact(360, 'x');
    EXPECT_EQ(ErrorInsightsStore::normalizedMessage(exact), exact);
    const QString cut = ErrorInsightsStore::normalizedMessage(QString(361, 'y'));
    EXPECT_EQ(cut.size(), 358);
    EXPECT_TRUE(cut.endsWith(QString(357, 'y') + QStringLiteral("\u2026")));
}

TEST_F(ErrorCards, AddUpdateDismissAndClear) {
    auto cards = make();
    EXPECT_TRUE(cards->add(Kind::errorAccountSetup, std::nullopt, "Title", "Message", t0));
    EXPECT_FALSE(cards->add(Kind::errorAccountSetup, std::nullopt, "Title", " Message ", t0.addSecs(5)));
    EXPECT_TRUE(cards->add(Kind::errorSalesReports, QString("111"), "Sales", "First", t0));
    EXPECT_EQ(shown, (QStringList{"errorAccountSetup", "errorSalesReports"}));
    ASSERT_EQ(cards->insights("111").size(), 2);
    EXPECT_EQ(cards->insights("222").size(), 1);  // the app-independent card shows everywhere
    const orv::Insight card = cards->insights("222").first();
    EXPECT_EQ(card.day, "2025-03-04");
    EXPECT_EQ(card.severity, orv::Insight::Severity::problem);
    EXPECT_TRUE(card.id().startsWith("errorAccountSetup|"));

    // Dismissing from one app's list hides it in every list; an update keeps it dismissed.
    EXPECT_EQ(cards->dismiss({card.id()}, "111", t0), QSet<QString>{card.id()});
    EXPECT_TRUE(cards->insights("222").isEmpty());
    EXPECT_TRUE(takePosted().contains("dataStoreInsightsDidChange"));
    EXPECT_TRUE(cards->add(Kind::errorAccountSetup, std::nullopt, "Title", "New message", t0.addDays(1)));
    EXPECT_EQ(cards->file().records.first().insight.id(), card.id());
    EXPECT_TRUE(cards->insights("222").isEmpty());

    // Clearing removes the kind of that app and saves.
    cards->clear(Kind::errorSalesReports, QString("111"), t0);
    EXPECT_EQ(cards->file().records.size(), 1);
    EXPECT_EQ(takePosted(), QStringList{"dataStoreInsightsDidChange:111"});
    cards->clear(Kind::errorSalesReports, QString("111"), t0);
    EXPECT_TRUE(takePosted().isEmpty());  // nothing changed: nothing saved or posted

    // The AI sign-in card: cleared for every app up to a moment, never added again for earlier dates.
    EXPECT_TRUE(cards->add(Kind::errorAICredentialsExpired, QString("111"), "AI", "m", t0));
    cards->clear(Kind::errorAICredentialsExpired, std::nullopt, t0.addSecs(10));
    EXPECT_FALSE(cards->add(Kind::errorAICredentialsExpired, std::nullopt, "AI", "m", t0.addSecs(10)));
    EXPECT_TRUE(cards->add(Kind::errorAICredentialsExpired, std::nullopt, "AI", "m", t0.addSecs(11)));
    cards->clear(Kind::errorAICredentialsExpired, std::nullopt, t0);  // never lowers the moment
    EXPECT_EQ(cards->file().authResolvedAt, t0.addSecs(10));
}

TEST_F(ErrorCards, TheFileAndAppsNoLongerTracked) {
    {
        auto cards = make();
        cards->add(Kind::errorAccountSetup, std::nullopt, "Account", "m", t0);
        cards->add(Kind::errorSalesReports, QString("222"), "Sales", "m", t0);
        cards->save();
    }
    const QByteArray saved = read("error-insights.json");
    EXPECT_TRUE(saved.contains("\"appID\": \"222\"")) << saved.toStdString();
    EXPECT_TRUE(saved.contains("\"createdAt\": \"2025-03-04T23:30:00Z\""));
    auto reread = make();
    EXPECT_EQ(reread->file().records.size(), 2);

    // Started with 222 untracked: its card goes, the app-independent one stays.
    app().removeApp("222");
    reread->start();
    EXPECT_EQ(reread->file().records.size(), 1);
    EXPECT_FALSE(read("error-insights.json").contains("222"));

    // A record without its insight discards the whole file, silently.
    write("error-insights.json", R"({"records":[{"appID":"111"}]})");
    EXPECT_TRUE(make()->file().records.isEmpty());
    write("error-insights.json", "not json");
    EXPECT_TRUE(make()->file().records.isEmpty());
}

}  // namespace
}  // namespace orvtest
