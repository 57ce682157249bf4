// The demo app's listing, reviews and territory split.
#include <gtest/gtest.h>

#include <QTimeZone>
#include <numeric>

#include "app/Services/Demo/DemoData.h"
#include "app/Services/Demo/DemoListing.h"
#include "app/Services/Demo/DemoReviews.h"
#include "app/Services/Demo/DemoTerritoryBreakdown.h"
#include "support/TestSupport.h"

using orv::DemoData;
using orv::DemoListing;
using orv::DemoReviews;
using orvtest::utc;

// Yesterday's UTC day at 16:47 on the zone's wall clock.
TEST(DemoListing, ReferenceDateIsYesterdayAtTheLocalHour) {
    struct Case {
        const char* today;
        const char* zone;
        QDateTime expected;
    };
    // The UTC offset is taken from the local time: 16:47 less 13 hours is 03:47 in Auckland, and
    // plus 7 hours is 23:47 in Los Angeles. In Apia the missing day is read with the old offset of
    // -10, which gives 02:47 UTC on the 31st, shown there as 16:47 on the 31st.
    const Case cases[] = {
        {"2026-03-10", "UTC", utc(2026, 3, 9, 16, 47)},
        // Far ahead of UTC (+13 in March): the local 16:47 is early morning UTC.
        {"2026-03-10", "Pacific/Auckland", utc(2026, 3, 9, 3, 47)},
        // Behind UTC, on summer time since 8 March (-7).
        {"2026-03-10", "America/Los_Angeles", utc(2026, 3, 9, 23, 47)},
        // 30 December 2011 never happened in Samoa (the clocks jumped from the 29th to the 31st): the
        // wall-clock time moves on with the clocks instead of failing.
        {"2011-12-31", "Pacific/Apia", utc(2011, 12, 31, 2, 47)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        EXPECT_EQ(DemoListing::referenceDate(c.today, QTimeZone(c.zone)), c.expected);
    }
    // A day that does not read: the current time.
    const QDateTime before = QDateTime::currentDateTimeUtc();
    const QDateTime fallback = DemoListing::referenceDate("yesterday", QTimeZone("UTC"));
    // The fallback is bracketed by the times before and after the call, with a second to spare on
    // both sides, so the test does not depend on how long the call takes.
    EXPECT_GE(fallback, before.addSecs(-1));
    EXPECT_LE(fallback, QDateTime::currentDateTimeUtc().addSecs(1));
}

TEST(DemoListing, OnlyTheDemoAppHasOne) {
    // Another app and an empty identifier both give no snapshot, so callers have to test the
    // result before using it.
    EXPECT_FALSE(DemoListing::snapshot("123456789"));
    EXPECT_FALSE(DemoListing::snapshot(""));
    EXPECT_TRUE(DemoListing::snapshot(DemoData::appID));
}

TEST(DemoListing, VersionsAndDatesMoveWithTheDay) {
    const QTimeZone zone("Europe/Berlin");
    const QDateTime now = utc(2026, 6, 10, 9, 0);
    const auto snapshot = *DemoListing::snapshot(DemoData::appID, now, zone);
    // An hour later on the same day the snapshot is equal, because the dates inside depend on the
    // day and not on the moment of the call.
    EXPECT_EQ(snapshot, *DemoListing::snapshot(DemoData::appID, now.addSecs(3600), zone));
    // June 10 in Berlin makes June 9 the reference day. Summer time is two hours ahead of UTC, so
    // 16:47 on the wall is 14:47 UTC.
    const QDateTime reference = utc(2026, 6, 9, 14, 47);
    EXPECT_EQ(snapshot.fetchedAt, reference);
    EXPECT_FALSE(snapshot.versionListFetchedAt || snapshot.pendingAppInfo);

    struct Expected {
        const char* id;
        const char* number;
        const char* platform;
        bool current;
        int daysAgo;
    };
    // Each platform has a current version followed by the one it replaced. The order matters,
    // since the loop below compares by index.
    const Expected versions[] = {
        {"demo-4.2", "4.2", "IOS", true, 22},
        {"demo-4.1", "4.1", "IOS", false, 51},
        {"demo-mac-2.1", "2.1", "MAC_OS", true, 40},
        {"demo-mac-2.0", "2.0", "MAC_OS", false, 120},
        {"demo-tv-1.2", "1.2", "TV_OS", true, 40},
        {"demo-tv-1.1", "1.1", "TV_OS", false, 120},
        {"demo-vision-1.1", "1.1", "VISION_OS", true, 40},
        {"demo-vision-1.0", "1.0", "VISION_OS", false, 120},
    };
    ASSERT_EQ(snapshot.versions.size(), 8);
    for (int i = 0; i < 8; ++i) {
        const orv::ListingVersion& v = snapshot.versions[i];
        SCOPED_TRACE(v.id.toStdString());
        EXPECT_EQ(v.id, versions[i].id);
        EXPECT_EQ(v.versionString, versions[i].number);
        EXPECT_EQ(v.platform, versions[i].platform);
        EXPECT_EQ(v.state, versions[i].current ? "READY_FOR_DISTRIBUTION" : "REPLACED_WITH_NEW_VERSION");
        // Creation dates count back from the reference date and not from now, so version 4.2, 22
        // days back, was created on May 18 at 14:47 UTC.
        EXPECT_EQ(v.createdDate, reference.addDays(-versions[i].daysAgo));
        EXPECT_FALSE(v.downloadable);
        // Texts are looked up by version identifier. The check comes first so that a missing entry
        // is reported as such and not as a wrong date.
        ASSERT_TRUE(snapshot.texts.contains(v.id));
        EXPECT_EQ(snapshot.texts[v.id].fetchedAt, reference);
    }

    // The next day every date moves by a day.
    const auto tomorrow = *DemoListing::snapshot(DemoData::appID, now.addDays(1), zone);
    // Both days are in summer time, so the reference date moves by exactly 24 hours.
    EXPECT_EQ(tomorrow.fetchedAt, reference.addDays(1));
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(*tomorrow.versions[i].createdDate, snapshot.versions[i].createdDate->addDays(1));
}

TEST(DemoListing, TextsCarryWhatTheChecksLookFor) {
    const auto snapshot = *DemoListing::snapshot(DemoData::appID, utc(2026, 6, 10, 9, 0), QTimeZone("UTC"));
    QStringList locales;
    for (const auto& l : snapshot.appInfo) locales << l.locale;
    // The order is part of the check, because the lines below address the locales by position.
    EXPECT_EQ(locales, (QStringList{"en-US", "fr-FR", "de-DE", "es-MX", "en-GB", "it"}));
    EXPECT_EQ(snapshot.appInfo[0].name, "Levenry: Demo Baking App");
    // The Spanish entry has no subtitle at all, which is different from an empty one.
    EXPECT_FALSE(snapshot.appInfo[3].subtitle);
    // The Italian entry repeats the British name and the American subtitle, so it stands for a
    // locale that was added without being translated.
    EXPECT_EQ(snapshot.appInfo[5].name, snapshot.appInfo[4].name);
    EXPECT_EQ(snapshot.appInfo[5].subtitle, snapshot.appInfo[0].subtitle);

    const auto current = snapshot.texts["demo-4.2"].localizations;
    ASSERT_EQ(current.size(), 4);
    const QString description = *current[0].description;
    // Exactly one misspelling has to stay in the text, because the typo insight card reports this
    // word as its single finding.
    EXPECT_EQ(description.count("recipies"), 1);
    // The length may vary by 150 characters, so small edits to the text pass while a shortened
    // description fails.
    EXPECT_NEAR(description.size(), 2400, 150);
    EXPECT_TRUE(description.contains("Levenry"));
    EXPECT_EQ(current[0].whatsNew->split('\n').size(), 9);
    for (const QString& line : current[0].whatsNew->split('\n')) EXPECT_TRUE(line.startsWith("• "));
    EXPECT_EQ(current[2].keywords, "backen, brot, teig, mehl, app");
    // The two fields are joined with "or", so this fails as soon as either of them has a value.
    EXPECT_FALSE(current[2].promotionalText || current[2].whatsNew);
    EXPECT_FALSE(current[3].keywords || current[3].promotionalText || current[3].whatsNew);
    // Names and subtitles belong to the app info entries above and must not appear in the texts of
    // a version.
    for (const auto& l : current) EXPECT_FALSE(l.name || l.subtitle);

    const auto previous = snapshot.texts["demo-4.1"].localizations;
    ASSERT_EQ(previous.size(), 1);
    // Both versions share one description, so comparing them shows a change in the release notes
    // but none here.
    EXPECT_EQ(previous[0].description, description);
    const QString notes = *previous[0].whatsNew;
    EXPECT_NEAR(notes.size(), 2600, 150);
    for (const char* heading : {"New in 4.0.1:", "New in 4.0:", "New Features", "UI Changes",
                                "Workflow Improvements", "Smaller Improvements", "Bugs fixed"})
        EXPECT_TRUE(notes.contains(heading)) << heading;
    EXPECT_EQ(snapshot.texts["demo-mac-2.1"].localizations[0].whatsNew,
              "Saved recipes are easier to find and timers stay in sync.");
    EXPECT_EQ(snapshot.texts["demo-vision-1.0"].localizations[0].whatsNew,
              "Browse bread recipes and save your favorite bakes.");
}

TEST(DemoReviews, SamplesDatedBackFromNow) {
    EXPECT_FALSE(DemoReviews::snapshot("42", QDateTime::currentDateTimeUtc()));
    const QDateTime now = utc(2026, 6, 10, 9, 0);
    const auto snapshot = *DemoReviews::snapshot(DemoData::appID, now, now, QTimeZone("UTC"));
    EXPECT_EQ(snapshot.appID, QString(DemoData::appID));
    // The fetch time follows the same rule as the listing, yesterday at 16:47, while the review
    // dates below count from the moment passed in.
    EXPECT_EQ(snapshot.fetchedAt, utc(2026, 6, 9, 16, 47));
    EXPECT_TRUE(snapshot.unplacedReviewIDs.empty());
    EXPECT_FALSE(snapshot.fullReadAt);

    const QList<orv::CustomerReview>& reviews = snapshot.reviews;
    ASSERT_EQ(reviews.size(), 22);
    EXPECT_EQ(reviews.first().id, "demo-review-0");
    // The list is sorted by date and not by number, so review 4 stands between 0 and 1.
    EXPECT_EQ(reviews[1].id, "demo-review-4");
    EXPECT_EQ(reviews[2].id, "demo-review-1");
    EXPECT_EQ(reviews.last().id, "demo-review-21");
    // Strictly newer, so two reviews with the same time would fail and the order stays
    // unambiguous.
    for (int i = 1; i < reviews.size(); ++i) EXPECT_GT(reviews[i - 1].createdDate, reviews[i].createdDate);

    const orv::CustomerReview& timers = reviews[3];
    ASSERT_EQ(timers.id, "demo-review-2");
    // Two days plus twice 2917 seconds, which is 1 hour, 37 minutes and 14 seconds, gives June 8
    // at 07:22:46 UTC.
    EXPECT_EQ(timers.createdDate, now.addSecs(-2 * 86400 - 2 * 2917));
    EXPECT_EQ(timers.rating, 2);
    EXPECT_EQ(timers.territory, "CAN");
    // Names a version of the demo listing, so renaming that version's identifier would break the
    // link.
    EXPECT_EQ(timers.versionID, "demo-4.2");
    EXPECT_EQ(timers.platform, "IOS");
    ASSERT_TRUE(timers.response);
    EXPECT_EQ(timers.response->id, "demo-response-2");
    // The answer is dated 36 hours after its review, which is June 9 at 19:22:46 UTC.
    EXPECT_EQ(timers.response->lastModifiedDate, timers.createdDate.addSecs(36 * 3600));
    EXPECT_EQ(timers.response->state, "PUBLISHED");
    // 34560 seconds are 9.6 hours, so the newest review is from June 9 at 23:24 UTC.
    EXPECT_EQ(reviews[0].createdDate, now.addSecs(-34560));
    int answered = 0;
    for (const auto& r : reviews) answered += r.response ? 1 : 0;
    EXPECT_EQ(answered, 5);
}

TEST(DemoTerritories, StableFractionAndWeights) {
    // A pinned result shows a change in the calculation that the range and repeat checks below
    // would let through.
    EXPECT_DOUBLE_EQ(orv::stableFraction(""), 0.6037);
    const double a = orv::stableFraction("USunits");
    EXPECT_GE(a, 0);
    EXPECT_LT(a, 1);
    EXPECT_EQ(a, orv::stableFraction("USunits"));
    EXPECT_NE(a, orv::stableFraction("GBunits"));
    const auto& weights = orv::demoTerritoryWeights();
    ASSERT_EQ(weights.size(), 44);
    // The weights add up to 97.8 and not to 100, so a weight cannot be read directly as a share of
    // the total. The tolerance absorbs the rounding of 44 additions.
    EXPECT_NEAR(std::accumulate(weights.begin(), weights.end(), 0.0,
                                [](double s, const auto& w) { return s + w.second; }),
                97.8, 1e-9);
}

TEST(DemoTerritories, SplitsAddUpExactly) {
    struct Case {
        const char* name;
        double total;
        bool money;
        size_t territories;  // 0: not checked beyond the sum
    };
    // The small totals test the edges: one download cannot be divided, and zero or less leaves
    // nothing to hand out. The larger ones, 987654 downloads and $1,234.57, have to reach all 44
    // territories.
    const Case cases[] = {
        {"one download goes to one territory", 1, false, 1},
        {"nothing gives an empty split", 0, false, 0},
        {"a negative total gives an empty split", -5, false, 0},
        {"a typical day", 1873, false, 0},
        {"a large day", 987654, false, 44},
        {"ten dollars to the cent", 10, true, 0},
        {"proceeds with cents", 1234.57, true, 44},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto split =
            orv::demoTerritorySplit(c.total, c.money ? "sales" : "units", "2026-05-01", c.money);
        double sum = 0;
        for (const auto& [code, value] : split) {
            // A territory that gets nothing is left out of the split instead of being listed with
            // zero.
            EXPECT_GT(value, 0);
            if (!c.money) {
                EXPECT_EQ(value, std::floor(value));
            }
            sum += value;
        }
        // Whole downloads add up exactly in a double. Money is compared in rounded cents, so $10
        // has to come back as 1000 cents, whatever tiny error the sum carries.
        if (c.total <= 0)
            EXPECT_TRUE(split.empty());
        else if (c.money)
            EXPECT_EQ(std::llround(sum * 100), std::llround(c.total * 100));
        else
            EXPECT_EQ(sum, c.total);
        if (c.territories) {
            EXPECT_EQ(split.size(), c.territories);
        }
    }
    // Stable for the same inputs; another day or other columns split the same total differently.
    const auto split = orv::demoTerritorySplit(5000, "units", "2026-05-01", false);
    EXPECT_EQ(split, orv::demoTerritorySplit(5000, "units", "2026-05-01", false));
    EXPECT_NE(split, orv::demoTerritorySplit(5000, "units", "2026-05-02", false));
    EXPECT_NE(split, orv::demoTerritorySplit(5000, "pageViews", "2026-05-01", false));
    // The variation by day and column must not go so far that the smaller market overtakes the
    // larger one here.
    EXPECT_GT(split.at("US"), split.at("GB"));
}

TEST(DemoTerritories, BreakdownCoversTheRangeOfDaysWithData) {
    orv::DailyMetricsByDay daily;
    // Sales are tied to the first-time downloads at 0.99 each, so the expected amounts can be
    // worked out by hand.
    const auto day = [](double units, double redownloads, bool hasData) {
        orv::DailyMetrics d;
        d.firstTimeDownloads = units;
        d.redownloads = redownloads;
        d.sales = units * 0.99;
        d.hasReportData = hasData;
        return d;
    };
    // The first and last days lie just outside the range asked for and show that both ends are
    // respected. May 3 has numbers but no report data, and May 2 has report data but no downloads.
    daily["2026-04-30"] = day(10, 1, true);
    daily["2026-05-01"] = day(100, 7, true);
    daily["2026-05-02"] = day(0, 0, true);
    daily["2026-05-03"] = day(50, 5, false);
    daily["2026-05-04"] = day(3, 0, true);
    daily["2026-05-05"] = day(9, 9, true);

    const auto downloads =
        orv::demoTerritoryBreakdown({"firstTimeDownloads", "redownloads"}, "2026-05-01", "2026-05-04", daily);
    // May 3 is inside the range and has no data, yet it is not listed as uncovered. It is simply
    // missing from the values.
    EXPECT_TRUE(downloads.uncoveredDays.isEmpty());
    QStringList days;
    for (const auto& [d, split] : downloads.values) days << d;
    EXPECT_EQ(days, (QStringList{"2026-05-01", "2026-05-02", "2026-05-04"}));
    // A day with data and no downloads keeps its entry with an empty split, so it can be told
    // apart from a day without data.
    EXPECT_TRUE(downloads.values.at("2026-05-02").empty());
    // Both columns are added before the split, 100 + 7 = 107, and their names joined with a plus
    // sign form the key. Splitting them one by one would give other shares.
    EXPECT_EQ(downloads.values.at("2026-05-01"),
              orv::demoTerritorySplit(107, "firstTimeDownloads+redownloads", "2026-05-01", false));

    // A range may start and end on the same day. Sales are split as money: 100 downloads at 0.99
    // make $99.
    const auto sales = orv::demoTerritoryBreakdown({"sales"}, "2026-05-01", "2026-05-01", daily);
    EXPECT_EQ(sales.values.at("2026-05-01"), orv::demoTerritorySplit(99, "sales", "2026-05-01", true));
}
