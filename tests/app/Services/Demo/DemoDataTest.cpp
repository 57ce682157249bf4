// The demo app's generated record and metrics, and installing it into a data folder.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>
#include <QJsonDocument>
#include <ctime>

#include "Catalog/ReportSpec.h"
#include "app/Models/Common/SplitMix64.h"
#include "app/Services/Common/AppIconService.h"
#include "app/Services/Demo/DemoData.h"
#include "platform/DayMath.h"
#include "platform/JsonCoding.h"
#include "support/DataStoreTestSupport.h"

using orv::DayMath;
using orv::DemoData;

namespace {

// Goes through the day number, so month and year ends need no care: "2025-12-15" shifted by 175 is
// "2026-06-08".
QString shiftedDay(const QString& day, qint64 by) {
    return DayMath::dayString(DayMath::dayNumber(day) + by);
}

// The metrics in day order as one compact JSON text, with the keys shifted away.
QByteArray valuesOnly(const orv::DailyMetricsByDay& daily) {
    // Without the dates, two ranges that hold the same numbers on different days give equal bytes.
    // QJsonObject keeps its keys sorted, so equal metrics always serialize alike.
    QByteArray all;
    for (const auto& [day, metrics] : daily)
        all += QJsonDocument(metrics.toJson()).toJson(QJsonDocument::Compact);
    return all;
}

// Position at which a running total of the daily values first reaches `threshold`; -1 when never.
int crossingPosition(const orv::DailyMetricsByDay& daily, double threshold,
                     const std::function<double(const orv::DailyMetrics&)>& value, bool cumulative) {
    double total = 0;
    int pos = 0;
    for (const auto& [day, metrics] : daily) {
        // With `cumulative` false there is no sum: each day's own value is held against the
        // threshold. Daily values 3, 4, 5 with threshold 7 give position 1 when cumulative and -1
        // when not.
        total = cumulative ? total + value(metrics) : value(metrics);
        // Checked before `pos` moves on, so positions count from zero and a first day that already
        // reaches the threshold gives 0.
        if (total >= threshold) return pos;
        ++pos;
    }
    return -1;
}

}  // namespace

TEST(DemoDataGenerator, StreamStartsWithTheKnownUniforms) {
    // Each draw advances the generator's state, so the three numbers must be checked in this
    // order. The tolerance is half a unit of the sixth decimal, the precision they are written
    // with.
    orv::SplitMix64 random(DemoData::seed);
    EXPECT_NEAR(random.nextUniform(), 0.031333, 5e-7);
    EXPECT_NEAR(random.nextUniform(), 0.474501, 5e-7);
    EXPECT_NEAR(random.nextUniform(), 0.458848, 5e-7);
}

TEST(DemoDataGenerator, RecordAndRangeEndYesterday) {
    const QUuid account = QUuid::createUuid();
    const auto generated = DemoData::makeDemoApp(account, "2026-12-15", DemoData::seed);
    // Today itself is left out: the 365 days before 2026-12-15 run from 2025-12-15 to 2026-12-14.
    // The assertion stops the test here because the next lines dereference the ends of the map.
    ASSERT_EQ(generated.daily.size(), 365u);
    EXPECT_EQ(generated.daily.begin()->first, "2025-12-15");
    EXPECT_EQ(generated.daily.rbegin()->first, "2026-12-14");

    const orv::TrackedApp& app = generated.app;
    EXPECT_EQ(app.id, QString(DemoData::appID));
    EXPECT_EQ(app.accountID, account);
    EXPECT_EQ(app.name, "Levenry: Demo Baking App");
    EXPECT_EQ(app.bundleID, "com.quistralworks.Levenry");
    EXPECT_EQ(app.currency, "USD");
    // `isDemo` is optional, so this fails both when it is false and when it was never set.
    EXPECT_EQ(app.isDemo, true);
    // These are optionals, and only their presence is tested: a field set to an empty list or
    // string would fail here too.
    EXPECT_FALSE(app.timelineColumns || app.iconSourceURL || app.dismissedNotices || app.highlightCards ||
                 app.ongoingRequestID || app.reportsRequestedAt || app.backfillRequestedAt);
    // The lines below index into the list, so a wrong size has to end the test.
    ASSERT_EQ(app.events.size(), 16);
    EXPECT_EQ(app.events.first().date, "2025-12-15");
    EXPECT_EQ(app.events.first().label, "1.0 — App Store Launch");
    EXPECT_EQ(app.events.last().date, "2026-11-25");
    EXPECT_EQ(app.events.last().label, "4.2 — Recipe Scaling");
    EXPECT_EQ(app.events[8].type, orv::EventType::priceChange);
    // Position 175 is also where InvariantsHoldOnEveryDay expects the unit price to switch from
    // 3.99 to 4.99; the event and the price must move together.
    EXPECT_EQ(app.events[8].date, shiftedDay("2025-12-15", 175));
    for (const orv::AppEvent& event : app.events) {
        EXPECT_EQ(event.origin, orv::EventOrigin::manual);
        EXPECT_FALSE(event.platform);
    }
}

// The values this build computes, pinned whole: any change to the formulas, their order of operations
// or the random stream shows here. (Another libm may differ in the last bit of pow or sin.)
TEST(DemoDataGenerator, ValuesArePinned) {
    const auto generated = DemoData::makeDemoApp(QUuid(), "2026-12-15", DemoData::seed);
    const orv::DailyMetrics& first = generated.daily.at("2025-12-15");
    EXPECT_EQ(first.pageViews, 406);
    EXPECT_EQ(first.impressions, 6064);
    EXPECT_EQ(first.units, 28);
    // 28 units at 3.99. The last day's 174.65 below is 35 units at the later price of 4.99.
    EXPECT_EQ(first.sales, 111.72);
    EXPECT_EQ(first.proceeds, 80.44);
    EXPECT_EQ(first.totalSessionDuration, 436421);
    const orv::DailyMetrics& last = generated.daily.at("2026-12-14");
    EXPECT_EQ(last.activeSubscriptions, 882);
    EXPECT_EQ(last.sales, 174.65);
    EXPECT_EQ(last.subscriptionRenewals, 24);
    // The first 16 hex digits stand for the whole year of values. Dates are not part of the hashed
    // text, but field names are, so adding or renaming a field in the JSON changes the hash as
    // well as a changed number does.
    EXPECT_EQ(
        QCryptographicHash::hash(valuesOnly(generated.daily), QCryptographicHash::Sha256).toHex().left(16),
        "ae49ec75abb0c94e");
}

TEST(DemoDataGenerator, InvariantsHoldOnEveryDay) {
    const auto generated = DemoData::makeDemoApp(QUuid(), "2026-12-15", DemoData::seed);
    int pos = 0;
    for (const auto& [day, d] : generated.daily) {
        SCOPED_TRACE(day.toStdString());
        EXPECT_LE(*d.crashingDevices, *d.crashes);
        EXPECT_EQ(*d.paidSubscriptions + *d.freeTrials, *d.activeSubscriptions);
        // Rounded to whole users: 28 units give 24.64, so 25 paying users.
        EXPECT_EQ(d.payingUsers, std::round(d.units * 0.88));
        // Compared exactly, not within a tolerance, so the price is multiplied and rounded to
        // cents in this order. Position 174 is the last day at 3.99 and position 175 the first at
        // 4.99.
        EXPECT_EQ(d.sales, std::round((pos < 175 ? 3.99 : 4.99) * d.units * 100) / 100);
        EXPECT_TRUE(d.hasReportData);
        EXPECT_EQ(d.refunds + d.refundedSales + d.preOrderDownloads + d.preOrdersPlaced + d.preOrdersCanceled,
                  0);
        EXPECT_FALSE(d.activeUsers || d.newUsers || d.sessions || d.engagementDuration ||
                     d.installationsExcludingUpdates || d.reportCoverage || d.pendingReports);
        ++pos;
    }
    // The rating count is a running total, not a daily number: it climbs from 40 to 1220 over the
    // range, which is why the 1,000th rating can be looked up as a plain threshold.
    EXPECT_EQ(generated.daily.begin()->second.ratingCount, 40);
    EXPECT_EQ(generated.daily.rbegin()->second.ratingCount, 1220);
}

// The weekday factors move with the calendar: the 100,000th download falls on position 355 or 356
// by the weekday the range starts on, the 1,000th rating (no weekday factor) always on 299.
TEST(DemoDataGenerator, CrossingsFollowTheStartingWeekday) {
    struct Case {
        const char* today;
        const char* startsOn;
        int downloads;
    };
    // Seven consecutive values of today make the range start once on each weekday: 2026-12-15
    // starts it on 2025-12-15, a Monday.
    const Case cases[] = {
        {"2026-12-15", "Monday", 355},   {"2026-12-16", "Tuesday", 355}, {"2026-12-17", "Wednesday", 356},
        {"2026-12-18", "Thursday", 356}, {"2026-12-19", "Friday", 355},  {"2026-12-20", "Saturday", 355},
        {"2026-12-21", "Sunday", 356},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.startsOn);
        const auto daily = DemoData::makeDemoApp(QUuid(), c.today, DemoData::seed).daily;
        // Downloads are counted per day and have to be summed up to find the 100,000th.
        EXPECT_EQ(
            crossingPosition(
                daily, 100000, [](const auto& d) { return d.firstTimeDownloads + d.redownloads; }, true),
            c.downloads);
        // The rating count is already a total; summing it again would reach 1,000 far too early.
        EXPECT_EQ(crossingPosition(
                      daily, 1000, [](const auto& d) { return *d.ratingCount; }, false),
                  299);
    }
}

TEST(DemoDataGenerator, SameSeedSameValuesAndWeekShiftOnlyMovesKeys) {
    const auto a = DemoData::makeDemoApp(QUuid(), "2026-03-04", DemoData::seed);
    EXPECT_EQ(a.daily, DemoData::makeDemoApp(QUuid(), "2026-03-04", DemoData::seed).daily);
    const auto weekLater = DemoData::makeDemoApp(QUuid(), "2026-03-11", DemoData::seed);
    // Seven days later every position falls on the same weekday as before, so the values must
    // match and only the dates differ. The one-day shift below gives every position another
    // weekday, and so other values.
    EXPECT_EQ(weekLater.daily.begin()->first, shiftedDay(a.daily.begin()->first, 7));
    EXPECT_EQ(valuesOnly(weekLater.daily), valuesOnly(a.daily));
    EXPECT_NE(valuesOnly(DemoData::makeDemoApp(QUuid(), "2026-03-05", DemoData::seed).daily),
              valuesOnly(a.daily));
    // Same dates, another seed: the values depend on the random stream as well as on the calendar.
    EXPECT_NE(valuesOnly(DemoData::makeDemoApp(QUuid(), "2026-03-04", 1).daily), valuesOnly(a.daily));
}

// The shapes a viewer should see: weekends sell more, the feature week lifts traffic, the price rise
// lowers purchases.
TEST(DemoDataGenerator, EventsAndWeekendsShapeTheCurves) {
    const auto generated = DemoData::makeDemoApp(QUuid(), "2026-12-15", DemoData::seed);
    std::vector<orv::DailyMetrics> days;
    // The empty braces set all seven sums to zero before the loop adds to them.
    std::array<double, 7> unitsByWeekday{};
    for (const auto& [day, d] : generated.daily) {
        // The map is walked in day order, so the index in `days` is the position in the range that
        // the checks below use.
        days.push_back(d);
        // Index 0 is Monday and 6 is Sunday. The 365 days are 52 weeks and one day, so Monday,
        // which both starts and ends this range, is counted 53 times and the others 52.
        unitsByWeekday[size_t(DayMath::daysSinceMonday(DayMath::dayNumber(day)))] += d.units;
    }
    // Saturday and Friday above every weekday from Monday to Thursday.
    for (size_t weekday : {0, 1, 2, 3}) {
        EXPECT_GT(unitsByWeekday[5], unitsByWeekday[weekday] * 1.2);
        EXPECT_GT(unitsByWeekday[4], unitsByWeekday[weekday] * 1.1);
    }
    // Both ends are included, hence the + 1. The spans used below are whole weeks (126 to 139 is
    // 14 days, 140 to 146 is 7), so the weekday factors weigh equally on both sides of a
    // comparison.
    const auto mean = [&](int from, int to, auto value) {
        double sum = 0;
        for (int pos = from; pos <= to; ++pos) sum += value(days[size_t(pos)]);
        return sum / (to - from + 1);
    };
    const auto views = [](const orv::DailyMetrics& d) { return d.pageViews; };
    // The feature starts at 140 (traffic × 5.5, fading over seven days).
    EXPECT_GT(days[140].pageViews, 3.5 * mean(126, 139, views));
    // A week after the start the lift has faded. Positions 140 and 147 are both Mondays here, as
    // the range starts on one and both are multiples of seven.
    EXPECT_LT(days[147].pageViews, 1.5 * mean(126, 139, views));
    // Downloads per page view drop by 15% during the feature.
    const auto conversion = [](const orv::DailyMetrics& d) {
        return (d.firstTimeDownloads + d.redownloads) / d.pageViews;
    };
    // The expected ratio is about 0.85; the bound of 0.92 leaves room for the random variation
    // from day to day.
    EXPECT_LT(mean(140, 146, conversion), 0.92 * mean(126, 139, conversion));
}

// ---- installation ----

namespace {

// Runs the installation against the fixture's data store with the real icon service and a fixed
// clock. Tests change the store between two calls of `install` and then check what the second one
// restored.
class DemoInstallTest : public orvtest::DataStoreFixture {
protected:
    DemoInstallTest() : icons(app()) {}

    DemoData::InstallIcon iconInstaller() {
        return [this](const QString& asset, const QString& appID) {
            return icons.installIconAsset(asset, appID);
        };
    }
    void install(const QDateTime& now) {
        // The clock returns the same moment however often it is asked, so the stored dates and
        // `generatedAt` can be compared exactly.
        DemoData::installDemoApp(app(), iconInstaller(), [now] { return now; });
    }
    orv::AppMetricsFile storedMetrics() {
        // Decodes the file from the data folder, so the checks see what was written and not what
        // is held in memory.
        return orv::json::decodeDocument<orv::AppMetricsFile>(
            read("metrics/" + QString(DemoData::appID) + ".json"));
    }

    orv::AppIconService icons;
    const QDateTime noon{QDate(2026, 5, 20), QTime(12, 0), Qt::UTC};
};

}  // namespace

TEST_F(DemoInstallTest, FirstInstallAddsAccountAppMetricsAndIcon) {
    install(noon);
    ASSERT_EQ(app().accounts().size(), 1);
    const orv::Account& account = app().accounts().first();
    EXPECT_EQ(account.name, "Levenry Demo");
    EXPECT_EQ(account.issuerId, "DEMO");
    EXPECT_EQ(account.keyId, "DEMO");
    EXPECT_FALSE(account.keyAccess || account.listingKeyId || account.vendorNumber);
    ASSERT_EQ(app().storedApps().size(), 1);
    EXPECT_EQ(app().storedApps().first().accountID, account.id);

    const orv::AppMetricsFile file = storedMetrics();
    EXPECT_EQ(file.daily.size(), 365u);
    EXPECT_EQ(file.daily.rbegin()->first, "2026-05-19");
    EXPECT_EQ(file.generatedAt, noon);
    EXPECT_FALSE(file.dataChangedAt || file.requestID);
    QStringList names;
    for (const orv::ReportSpec& report : orv::ReportSpec::all()) names << report.name;
    // Lists compare in order, so the reports must be stored in the catalog's order.
    EXPECT_EQ(file.status.reportsFound, names);
    EXPECT_TRUE(file.status.reportsMissing.isEmpty() && file.status.instancesPending.isEmpty());
    EXPECT_TRUE(file.status.snapshot.present);
    ASSERT_EQ(file.status.snapshot.reports.size(), size_t(names.size()));
    for (const auto& [name, status] : file.status.snapshot.reports) {
        EXPECT_EQ(status.instancesFound, 1);
        EXPECT_EQ(status.days, 365);
    }
    EXPECT_TRUE(exists("icons/" + QString(DemoData::appID) + ".png"));
    EXPECT_FALSE(icons.icon(DemoData::appID).isNull());
    // The whole list is compared, so an extra, missing or reordered notification fails. The
    // account is announced before the app that refers to it, and the metrics come last.
    EXPECT_EQ(takePosted(), (QStringList{"dataStoreConfigDidSave", "dataStoreAccountsDidChange",
                                         "dataStoreConfigDidSave", "dataStoreAppsDidChange",
                                         "dataStoreMetricsDidChange:" + QString(DemoData::appID)}));
}

TEST_F(DemoInstallTest, ReinstallResetsTheAppAndKeepsOneAccount) {
    install(noon);
    orv::TrackedApp changed = *app().app(DemoData::appID);
    changed.name = "My bakery";
    changed.events.clear();
    changed.timelineColumns = QStringList{"units"};
    // An optional that is set, though its only entry holds no cards. The check after the reinstall
    // therefore proves that the field itself was cleared.
    changed.highlightCards = QMap<QString, QList<orv::HighlightCard>>{{"overview", {}}};
    app().updateApp(changed);

    install(noon.addDays(3));
    ASSERT_EQ(app().accounts().size(), 1);
    ASSERT_EQ(app().storedApps().size(), 1);
    const orv::TrackedApp reinstalled = app().storedApps().first();
    EXPECT_EQ(reinstalled.name, "Levenry: Demo Baking App");
    EXPECT_EQ(reinstalled.events.size(), 16);
    EXPECT_FALSE(reinstalled.timelineColumns || reinstalled.highlightCards);
    // Reinstalled at noon on 2026-05-23, so the range moves along and ends on the 22nd.
    EXPECT_EQ(storedMetrics().daily.rbegin()->first, "2026-05-22");
}

TEST_F(DemoInstallTest, AccountIsNamedBackOrFoundOrMadeAgain) {
    install(noon);
    orv::Account renamed = app().accounts().first();
    renamed.name = "Bakery";
    app().updateAccount(renamed);
    install(noon);
    ASSERT_EQ(app().accounts().size(), 1);
    EXPECT_EQ(app().accounts().first().name, "Levenry Demo");

    // The app's account is gone: another account of the demo's name is taken.
    orv::Account other = orvtest::makeAccount("Levenry Demo");
    app().addAccount(other);
    // The app now refers to an id that no account has. This comes before the removal below, so the
    // removed account is no longer the app's own.
    app().mutableApps().first().accountID = QUuid::createUuid();
    app().saveConfig();
    // `renamed` is an older copy, but its id still names the first account, which bears the demo's
    // name again. Once it is gone, `other` is the only account that can be found by name.
    app().removeAccount(renamed.id);
    install(noon);
    EXPECT_EQ(app().storedApps().first().accountID, other.id);
    ASSERT_EQ(app().accounts().size(), 1);

    // None of that name either: a new demo account.
    app().mutableApps().first().accountID = QUuid::createUuid();
    orv::Account notDemo = app().accounts().first();
    // This is `other` under a new name, so neither the app's account id nor the name leads to an
    // existing account.
    notDemo.name = "Someone else";
    app().updateAccount(notDemo);
    install(noon);
    ASSERT_EQ(app().accounts().size(), 2);
    const orv::Account& made = app().accounts().last();
    EXPECT_EQ(made.name, "Levenry Demo");
    EXPECT_NE(made.id, other.id);
    EXPECT_EQ(app().storedApps().first().accountID, made.id);
}

// "Today" is the UTC day, whatever the local zone says.
TEST_F(DemoInstallTest, TodayIsTheUTCDay) {
    struct Case {
        const char* zone;
        QDateTime now;
        const char* lastDay;
    };
    // Both cases expect the day before 2026-03-01 in UTC. Counting from the local day would end
    // the range on 2026-02-27 in the first case, where it is 16:30 on February 28, and on
    // 2026-03-01 in the second, where it is 13:30 on March 2.
    const Case cases[] = {
        // Local time is still the day before (Los Angeles, UTC-8).
        {"America/Los_Angeles", QDateTime(QDate(2026, 3, 1), QTime(0, 30), Qt::UTC), "2026-02-28"},
        // Local time is already the next day (Kiritimati, UTC+14).
        {"Pacific/Kiritimati", QDateTime(QDate(2026, 3, 1), QTime(23, 30), Qt::UTC), "2026-02-28"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        orvtest::ScopedEnv tz("TZ", QByteArray(c.zone));
        // The C library keeps the zone it last read; without this call a change of TZ might not
        // reach the local time functions.
        tzset();
        install(c.now);
        EXPECT_EQ(storedMetrics().daily.rbegin()->first, c.lastDay);
    }
    // `tz` has gone out of scope by now, so the zone is read once more to keep the last case's
    // zone from reaching later tests.
    tzset();
}

TEST_F(DemoInstallTest, FailuresAreLoggedAndTheRestStillHappens) {
    // A link planted where the metrics file goes: the write is refused, the app and its icon stay.
    orvtest::TempDir outside;
    // The folder has to exist before the link can be made in it, and the link has to be there
    // before the install writes.
    ASSERT_TRUE(QDir().mkpath(path("metrics")));
    ASSERT_TRUE(QFile::link(outside.file("x.json"), path("metrics/" + QString(DemoData::appID) + ".json")));
    install(noon);
    EXPECT_TRUE(log().contains("DemoData: failed to write the demo app's metrics: "));
    EXPECT_TRUE(app().app(DemoData::appID));
    EXPECT_TRUE(exists("icons/" + QString(DemoData::appID) + ".png"));
    // The link's target did not exist beforehand, so its absence shows that nothing was written
    // through the link.
    EXPECT_FALSE(QFile::exists(outside.file("x.json")));

    // The second failure is made by an icon installer that reports false; it must be logged as
    // well.
    DemoData::installDemoApp(
        app(), [](const QString&, const QString&) { return false; }, [this] { return noon; });
    EXPECT_TRUE(log().contains("DemoData: failed to install the bundled Levenry icon"));
}

TEST_F(DemoInstallTest, StartUpNamesTheDemoAppBack) {
    install(noon);
    orv::TrackedApp renamed = *app().app(DemoData::appID);
    renamed.name = "Renamed";
    app().updateApp(renamed);
    DemoData::refreshDemoAppName(app());
    EXPECT_EQ(app().app(DemoData::appID)->name, "Levenry: Demo Baking App");

    // Not marked as the demo: left alone.
    renamed.isDemo.reset();
    app().updateApp(renamed);
    DemoData::refreshDemoAppName(app());
    EXPECT_EQ(app().app(DemoData::appID)->name, "Renamed");
}
