// Usage signals into a recording sink: the "onboarding" parameter, the records kept across launches
// and the test harness's runs, which configure nothing.
#include <gtest/gtest.h>

#include <QJsonObject>

#include "Services/Storage/DataStore.h"
#include "app/Services/Common/Analytics.h"
#include "support/DailyMetricsBuilders.h"
#include "support/DataStoreTestSupport.h"
#include "utils/UserDefaults.h"

namespace orvtest {
namespace {

using orv::Analytics;
using Signal = Analytics::Signal;

// One signal as the sink received it. Equality compares all three fields, so a parameter too many
// or a number that should be absent fails a test.
struct Sent {
    QString name;
    QMap<QString, QString> parameters;
    std::optional<double> number;
    bool operator==(const Sent&) const = default;
};

// Keeps the calls in their order, so a test can check the sequence as well as that nothing
// arrived. A second configure would show as a second entry in `configured`.
class RecordingSink : public orv::UsageSignalSink {
public:
    void configure(const QString& appIdentifier, const QString& ns) override {
        configured << appIdentifier + "|" + ns;
    }
    void send(const QString& name, const QMap<QString, QString>& parameters,
              std::optional<double> number) override {
        sent.push_back({name, parameters, number});
    }
    QStringList configured;
    std::vector<Sent> sent;
};

// Several Analytics objects made in one test share the sink, the defaults and the store, so each
// stands for another launch of the same installation.
class AnalyticsTest : public ::testing::Test {
protected:
    AnalyticsTest() {
        store = std::make_unique<orv::DataStore>(orv::DataStore::Program::application, data.path(), center);
    }

    // The environment gets plain pointers to fixture members, which outlive the objects a test
    // makes. Nothing is sent until the test calls configure.
    std::unique_ptr<Analytics> make(bool underTestHarness = false) {
        Analytics::Environment env;
        env.sink = &sink;
        env.defaults = &defaults;
        env.underTestHarness = underTestHarness;
        return std::make_unique<Analytics>(*store, center, env);
    }
    // Adds a tracked app, with a day of downloads when `withData`.
    void track(const char* id, bool demo, bool withData) {
        orv::TrackedApp app = makeApp(id, account.id);
        if (demo) app.isDemo = true;
        store->addApp(app);
        if (!withData) return;
        orv::AppMetricsFile file;
        file.generatedAt = QDateTime::currentDateTimeUtc();
        file.daily["2025-03-01"] = dayMetrics({{"firstTimeDownloads", 12}});
        writeFile(data.file(QStringLiteral("metrics/%1.json").arg(id)),
                  orv::json::writeDocument(file.toJson()));
        // Comes after the write, so that the store's next read finds the new file instead of
        // metrics it already held.
        store->invalidateMetrics(QString::fromLatin1(id));
    }

    TempDir data;
    TempDir folder;
    qsw::UserDefaults defaults{folder.file("defaults.json")};
    orv::NotificationCenter center;
    std::unique_ptr<orv::DataStore> store;
    orv::Account account = makeAccount("A");
    RecordingSink sink;
};

// The stored count of 2 makes this the third attempt. "onboarding" is true only for signals
// between recordOnboardingStarted and recordOnboardingFinished.
TEST_F(AnalyticsTest, EverySignalSaysWhetherOnboardingRunsAndCountsItsAttempts) {
    defaults.setValue("analyticsOnboardingAttempts", 2);
    auto analytics = make();
    analytics->send(Signal::demoAdded,
                    {{"via", "menu"}, {"onboarding", "true"}});  // before configure: dropped
    EXPECT_TRUE(sink.sent.empty());
    analytics->configure();
    analytics->configure();
    EXPECT_EQ(sink.configured,
              QStringList{QStringLiteral("%1|com.quistralworks").arg(Analytics::appIdentifier)});
    // The caller's "true" is replaced: no onboarding runs at this point, so the signal goes out
    // with "false".
    analytics->send(Signal::demoAdded, {{"via", "menu"}, {"onboarding", "true"}});
    analytics->recordOnboardingStarted();
    analytics->send(Signal::appAdded, {{"count", "1"}, {"via", "newAppPrompt"}});
    analytics->recordOnboardingFinished();
    analytics->send(Signal::demoHidden, {{"via", "menu"}});
    const std::vector<Sent> expected{
        {"Demo.added", {{"via", "menu"}, {"onboarding", "false"}}, {}},
        {"Onboarding.started", {{"attempt", "3"}, {"onboarding", "true"}}, {}},
        {"App.added", {{"count", "1"}, {"via", "newAppPrompt"}, {"onboarding", "true"}}, {}},
        {"Demo.hidden", {{"via", "menu"}, {"onboarding", "false"}}, {}},
    };
    EXPECT_EQ(sink.sent, expected);
    EXPECT_EQ(defaults.number("analyticsOnboardingAttempts"), 3);
}

// The record left in the defaults is sent by the next configure and then removed, so it is
// reported once.
TEST_F(AnalyticsTest, AnOnboardingLeftByQuittingIsReportedAtTheNextLaunch) {
    struct Case {
        const char* name;
        QJsonValue stored;
        std::optional<Sent> sent;
        bool keyRemains;
    };
    // A record without a page is sent as "unknown", and seconds that are not a number are left
    // out. A value that is no object at all is neither sent nor removed.
    const std::vector<Case> cases{
        {"page and seconds", QJsonObject{{"page", "accounts"}, {"seconds", 42.5}},
         Sent{"Onboarding.quit", {{"page", "accounts"}, {"onboarding", "true"}}, 42.5}, false},
        {"no page, seconds not a number", QJsonObject{{"seconds", "x"}},
         Sent{"Onboarding.quit", {{"page", "unknown"}, {"onboarding", "true"}}, {}}, false},
        {"not a record", QJsonValue("accounts"), std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sink.sent.clear();
        defaults.setValue("analyticsOnboardingQuit", c.stored);
        auto analytics = make();
        analytics->configure();
        if (c.sent) {
            ASSERT_EQ(sink.sent.size(), 1u);
            EXPECT_EQ(sink.sent[0], *c.sent);
        } else {
            EXPECT_TRUE(sink.sent.empty());
        }
        EXPECT_EQ(defaults.value("analyticsOnboardingQuit").has_value(), c.keyRemains);
        // The last case leaves its value in place, so it is removed here before the harness part
        // begins.
        defaults.remove("analyticsOnboardingQuit");
    }

    // The harness's runs configure nothing, send nothing and leave the record where it is.
    auto recorded = make();
    recorded->configure();
    // Written by a configured object, so the harness object below finds a record that it could
    // send.
    recorded->recordOnboardingQuit("aiTools", 12);
    auto harness = make(true);
    harness->configure();
    harness->recordOnboardingStarted();
    EXPECT_FALSE(harness->isConfigured());
    EXPECT_TRUE(defaults.value("analyticsOnboardingQuit").has_value());
    EXPECT_FALSE(defaults.value("analyticsFirstDataChecked").has_value());
}

// Data found at the first check belongs to an earlier time and is only marked as logged. A signal
// is due only when data arrives after a check that found none.
TEST_F(AnalyticsTest, FirstDataIsSentOnceAndNotForDataThatWasThereAtTheFirstCheck) {
    store->addAccount(account);
    // Data already there at the very first check: marked, never sent.
    track("111", false, true);
    auto first = make();
    first->configure();
    // The check follows configure through the event loop, so its result can be read only after
    // this.
    drainEvents();
    EXPECT_EQ(defaults.boolean("analyticsFirstDataLogged"), true);
    EXPECT_TRUE(sink.sent.empty());
    first->logFirstDataIfNeeded();
    EXPECT_TRUE(sink.sent.empty());

    // A later arrival, after a check found nothing, is sent once; the demo app's data never counts.
    defaults.remove("analyticsFirstDataLogged");
    store->removeApp("111");
    // The demo app has a day of downloads, so what keeps the signal back is isDemo and not a lack
    // of data.
    track("999", true, true);
    auto later = make();
    later->configure();
    drainEvents();
    EXPECT_TRUE(sink.sent.empty());
    track("222", false, true);
    drainEvents();
    // `first` is still alive and shares the defaults and the sink with `later`, so this also shows
    // that the two together send one signal.
    ASSERT_EQ(sink.sent.size(), 1u);
    EXPECT_EQ(sink.sent[0].name, "Data.firstArrived");
    later->logFirstDataIfNeeded();
    EXPECT_EQ(sink.sent.size(), 1u);
}

// Pins the texts that leave the app. The last two checks cover a column made from a metric key and
// one that is derived.
TEST(AnalyticsSignals, NamesFollowTheirTable) {
    EXPECT_EQ(Analytics::name(Signal::onboardingStarted), "Onboarding.started");
    EXPECT_EQ(Analytics::name(Signal::demoAddedOnboarding), "Demo.added.onboarding");
    EXPECT_EQ(Analytics::name(Signal::dataFirstArrived), "Data.firstArrived");
    EXPECT_EQ(Analytics::name(Signal::releaseNotesShared), "ReleaseNotes.shared");
    EXPECT_EQ(Analytics::columnName(orv::GraphableColumn(orv::MetricKey::pageViews)), "pageViews");
    EXPECT_EQ(
        Analytics::columnName(orv::GraphableColumn::derived(orv::GraphableColumn::Case::payingUsersPerDay)),
        "payingUsersPerDay");
}

}  // namespace
}  // namespace orvtest
