// The demo app's planned insight cards, their texts and bodies, the in-memory insights file, and the
// fixed reports behind the report cards.
#include <gtest/gtest.h>
#include <unicode/gregocal.h>
#include <unicode/simpletz.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QObject>
#include <cmath>
#include <memory>

#include "Services/Insights/DownloadMilestoneDetector.h"
#include "Services/Storage/NotificationCenter.h"
#include "app/Models/Common/UIStateChanges.h"
#include "app/Services/Demo/DemoData.h"
#include "app/Services/Demo/DemoInsights.h"
#include "app/Services/Demo/DemoListing.h"
#include "platform/DayMath.h"
#include "platform/ValueFormatting.h"
#include "support/TestSupport.h"

using orv::DayMath;
using orv::DemoData;
using orv::Insight;
using Kind = orv::Insight::Kind;

namespace {

// Adds to the day number and turns the result back into a day string, so no time zone or clock
// change can disturb it. A negative step goes back: "2026-12-15" shifted by -7 is "2026-12-08".
QString shifted(const QString& day, qint64 by) {
    return DayMath::dayString(DayMath::dayNumber(day) + by);
}

// The ICU calendar adopts the zone, so callers pass a heap object they own and must not delete it
// or hand it to a second calendar. A failed status is recorded as a test failure, but the calendar
// is still returned.
std::unique_ptr<icu::Calendar> calendarIn(icu::TimeZone* zone) {
    UErrorCode status = U_ZERO_ERROR;
    auto calendar = std::make_unique<icu::GregorianCalendar>(zone, status);
    EXPECT_TRUE(U_SUCCESS(status));
    return calendar;
}

// getGMT returns a zone that belongs to ICU. The clone gives the calendar a copy of its own to
// adopt and later delete.
std::unique_ptr<icu::Calendar> utcCalendar() {
    return calendarIn(icu::TimeZone::getGMT()->clone());
}

using orvtest::utc;

// Returns the first match as a pointer into the caller's list, or null when no card has the kind.
// The list has to stay alive and unchanged while the pointer is used, so the tests keep it in a
// named variable.
const Insight* find(const QList<Insight>& list, Kind::Value kind) {
    for (const Insight& insight : list)
        if (insight.kind() == kind) return &insight;
    return nullptr;
}

// A Tuesday, which fixes the expected periods: the last complete week is December 7 to 13, the
// last month November and the last year 2025.
const QString kToday = QStringLiteral("2026-12-15");

// The demo list's length by its rule: an offer and a report card for each of the three cadences
// around one card per plan row.
qsizetype listSize() {
    // Taking the length from plans() lets a new row pass the size checks. The same layout gives
    // the offsets used below: plan row i sits at list[3 + i] and report i at list[3 +
    // plans().size() + i].
    return 3 + DemoData::plans().size() + 3;
}

}  // namespace

TEST(DemoInsightPlan, ListHoldsOffersPlanCardsAndReportsInOrder) {
    const auto calendar = utcCalendar();
    const QList<Insight> list = DemoData::insights(kToday, *calendar);
    // Stops the test on a wrong length, because the checks below index up to the last card.
    ASSERT_EQ(list.size(), listSize());
    const QStringList cadences{"weekly", "monthly", "annual"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(list[i].kind(), Kind::reportOffer);
        EXPECT_EQ(list[i].subject, cadences[i]);
        EXPECT_EQ(list[i].day, kToday);
        // The calendar is in UTC, so the planned 08:00 is also 08:00 UTC and can be compared
        // without an offset.
        EXPECT_EQ(list[i].createdAt, utc(kToday, 8, 0));
    }
    EXPECT_EQ(list[0].title, "Your first weekly report");
    EXPECT_EQ(
        list[2].detail,
        "See how your app performed over the last complete year, with a summary of the trends in your data.");
    const auto& plans = DemoData::plans();
    // Checks the order as well as the content: card i has to come from row i, which later tests
    // rely on when they pair the two by index.
    for (qsizetype i = 0; i < plans.size(); ++i) EXPECT_EQ(list[3 + i].kind(), plans[i].kind) << i;

    struct Report {
        Kind::Value kind;
        const char* title;
        const char* day;
    };
    // Each card is created the day after its period ends. With today at December 15, the week
    // ending on the 13th gives December 14, November gives December 1, and 2025 gives January 1,
    // 2026.
    const Report reports[] = {{Kind::weeklyReport, "Weekly report: Dec 7 \u2013 13, 2026", "2026-12-14"},
                              {Kind::monthlyReport, "Monthly report: November 2026", "2026-12-01"},
                              {Kind::annualReport, "Annual report: 2025", "2026-01-01"}};
    for (int i = 0; i < 3; ++i) {
        const Insight& card = list[3 + DemoData::plans().size() + i];
        EXPECT_EQ(card.kind(), reports[i].kind);
        EXPECT_EQ(card.title, QString::fromUtf8(reports[i].title));
        EXPECT_EQ(card.createdAt, utc(reports[i].day, 7, 10));
        // Opening the card finds its period from its identifier.
        const auto period = orv::ReportPeriod::fromReportInsightID(card.id());
        // Stops here when the identifier cannot be read, since the period is dereferenced next.
        ASSERT_TRUE(period);
        // The period read from the identifier has to match the one worked out from today, so a
        // card cannot open a report for other dates than its title names.
        EXPECT_EQ(*period, orv::ReportPeriod::lastComplete(period->cadence, kToday));
        // The card's day is the last day of the period, while createdAt falls on the day after.
        // For the weekly card these are December 13 and December 14.
        EXPECT_EQ(card.day, period->end);
        EXPECT_FALSE(card.presentation);
    }
}

// Each detector kind has one demo card of its own, with its texts: a new kind without its plan row,
// or a row whose detector-built card comes out empty, fails here.
TEST(DemoInsightPlan, EveryDetectorKindHasOneWordedCard) {
    const auto calendar = utcCalendar();
    const QList<Insight> list = DemoData::insights(kToday, *calendar);
    for (int value = 0; value < Kind::count; ++value) {
        const Kind kind = Kind::Value(value);
        // Kinds without a title of their own are skipped, so they need no plan row.
        if (!kind.title()) continue;
        const std::string name = kind.rawValue().toStdString();
        const auto rows =
            std::count_if(DemoData::plans().begin(), DemoData::plans().end(),
                          [&](const DemoData::PlannedInsight& plan) { return plan.kind == kind; });
        // A second row of the same kind has to be caught by counting, because find returns the
        // first card and would hide it.
        EXPECT_EQ(rows, 1) << name;
        const Insight* card = find(list, kind);
        ASSERT_TRUE(card) << name;
        EXPECT_FALSE(card->title.isEmpty()) << name;
        EXPECT_FALSE(card->detail.isEmpty()) << name;
    }
}

TEST(DemoInsightPlan, CardsAreDatedFromTheirRowsAndTheGeneratedData) {
    const auto calendar = utcCalendar();
    const QList<Insight> list = DemoData::insights(kToday, *calendar);
    const auto& plans = DemoData::plans();
    // Equals kToday minus 365 days, the same distance the milestone test uses for the first
    // weekday.
    const QString launch = "2025-12-15";
    // Cards dated by a record rather than by their row.
    const QMap<Kind::Value, QString> special{
        {Kind::appStoreLaunch, shifted(launch, 1)}, {Kind::firstSale, shifted(launch, 1)},
        {Kind::firstRating, shifted(launch, 3)},    {Kind::downloadsMilestone, QString()},
        {Kind::ratingsMilestone, QString()},        {Kind::ratingsDroppedAfterVersion, QString()},
        {Kind::averageRatingReached, QString()},    {Kind::averageRatingFell, QString()},
        {Kind::lowStarReviewWave, QString()},       {Kind::lowStarReviewsUnanswered, QString()},
        {Kind::proceedsDropped, QString()},         {Kind::proceedsRose, QString()},
        {Kind::conversionRateDropped, QString()},   {Kind::conversionRateRose, QString()},
        {Kind::bestDownloadMonth, QString()},       {Kind::bestRevenueMonth, QString()},
        {Kind::bestDownloadDayInMonths, QString()}, {Kind::bestRevenueDayInMonths, QString()},
        {Kind::firstCountryDownload, QString()}};
    // Rows outside the special table must match their card in day, time, severity and subject. For
    // a special kind with a date, the day must equal that date, for example December 18, 2025 for
    // firstRating. An empty string means the day is not compared, and the three checks at the end
    // of the loop still apply.
    for (qsizetype i = 0; i < plans.size(); ++i) {
        const auto& plan = plans[i];
        const Insight& card = list[3 + i];
        // The row counts backwards from today, so a daysBack of 53 gives October 23, 2026.
        const QString day = shifted(kToday, -plan.daysBack);
        if (!special.contains(plan.kind)) {
            EXPECT_EQ(card.day, day) << i;
            EXPECT_EQ(card.createdAt, utc(day, plan.hour, plan.minute)) << i;
            EXPECT_EQ(card.severity, plan.severity) << i;
            EXPECT_EQ(card.subject, plan.subject) << i;
            // A row may leave its title empty when the text is produced elsewhere. The card still
            // has to end up with a title, which is checked further down.
            if (!plan.title.isEmpty()) {
                EXPECT_EQ(card.title, plan.title) << i;
            }
        } else if (!special[plan.kind].isEmpty()) {
            EXPECT_EQ(card.day, special[plan.kind]) << i;
        }
        EXPECT_FALSE(card.title.isEmpty()) << i;
        EXPECT_FALSE(card.detail.isEmpty()) << i;
        // An unreadable day makes wallClock return the epoch, which is a valid date, so validity
        // alone would not reveal it. Requiring more than zero seconds does.
        EXPECT_TRUE(card.createdAt.isValid() && card.createdAt.toSecsSinceEpoch() > 0) << i;
    }
    // Help cards take their texts from their own table.
    EXPECT_EQ(list[3].title, QString::fromUtf8("Learn how your app\u2019s data is collected and stored"));
    // This index and the one above count from the first plan row, so list[6] is the fourth row.
    // Inserting or moving rows near the top means changing both.
    EXPECT_EQ(list[6].title, "Where is my crash data?");
    // A row with no days back is dated today.
    EXPECT_EQ(find(list, Kind::territoryWentQuiet)->day, kToday);
    // For this kind the reference day lies 22 days before the day passed in: October 23 gives
    // October 1, 2026.
    EXPECT_EQ(DemoData::referenceDay(Kind::ratingVelocityRose, shifted(kToday, -53)), shifted(kToday, -75));
}

// The milestone cards follow the generated data, whose weekday factors move with the calendar.
TEST(DemoInsightPlan, MilestonesFollowTheStartingWeekday) {
    const auto calendar = utcCalendar();
    // Seven days in a row make the data start once on each weekday.
    for (int shift = 0; shift < 7; ++shift) {
        const QString today = shifted(kToday, shift);
        // 365 is 52 weeks and one day, so the data starts on the weekday before today's. For
        // kToday, a Tuesday, that is Monday, or 0, and the value then rises by one with each
        // shift.
        const qint64 firstWeekday = DayMath::daysSinceMonday(DayMath::dayNumber(today) - 365);  // Monday 0
        // Starting on a Monday, Tuesday, Friday or Saturday, the running total reaches the
        // milestone one day sooner than on the other three weekdays.
        const bool early = firstWeekday == 0 || firstWeekday == 1 || firstWeekday == 4 || firstWeekday == 5;
        const QList<Insight> list = DemoData::insights(today, *calendar);
        ASSERT_EQ(list.size(), listSize());
        const Insight* downloads = find(list, Kind::downloadsMilestone);
        ASSERT_TRUE(downloads);
        // The card is created the day after the milestone day. With shift 0 the start is early, so
        // the milestone falls on December 5 and the card on December 6. With shift 2, today is
        // December 17 and the two days are December 8 and 9.
        const QString createdDay = shifted(today, early ? -9 : -8);
        EXPECT_EQ(downloads->createdAt, utc(createdDay, 12, 0)) << today.toStdString();
        EXPECT_EQ(downloads->day, shifted(today, early ? -10 : -9)) << today.toStdString();
        const Insight* ratings = find(list, Kind::ratingsMilestone);
        ASSERT_TRUE(ratings);
        // The ratings milestone stays 66 days back whatever the starting weekday, with the card
        // following a day later, so it needs no early case.
        EXPECT_EQ(ratings->createdAt, utc(shifted(today, -65), 17, 25));
        EXPECT_EQ(ratings->day, shifted(today, -66));
    }
}

// A planned time inside a spring-forward gap moves on as the clocks did; it never falls back to 1970.
TEST(DemoInsightPlan, TimeInsideAClockGapMovesForward) {
    UErrorCode status = U_ZERO_ERROR;
    // Clocks go from 09:00 to 10:00 on December 15, back on March 1.
    auto* zone = new icu::SimpleTimeZone(0, "Test/Gap", UCAL_DECEMBER, 15, 0, 9 * 3600000, UCAL_MARCH, 1, 0,
                                         2 * 3600000, 3600000, status);
    // Has to come before the zone is used, as the calendar takes it over on the next line.
    ASSERT_TRUE(U_SUCCESS(status));
    const auto calendar = calendarIn(zone);
    // No clock in this zone shows 09:14 on that day. Read with the offset from before the change,
    // which is zero, it becomes 09:14 UTC, a moment the zone's clocks show as 10:14.
    const QDateTime inGap = DemoData::wallClock(kToday, 9, 14, *calendar);
    EXPECT_EQ(inGap, utc(kToday, 9, 14));
    // After the change the zone is one hour ahead of UTC, so 11:02 on the wall is 10:02 UTC.
    EXPECT_EQ(DemoData::wallClock(kToday, 11, 2, *calendar), utc(kToday, 10, 2));
    const QList<Insight> list = DemoData::insights(kToday, *calendar);
    // The card dated today has to arrive at the same instant, which shows that building the list
    // handles the gap as the direct call does.
    EXPECT_EQ(find(list, Kind::territoryWentQuiet)->createdAt, inGap);
    // A day that cannot be parsed gives the epoch instead of an invalid date.
    EXPECT_EQ(DemoData::wallClock("not a day", 9, 0, *calendar).toSecsSinceEpoch(), 0);
}

TEST(DemoInsightTexts, GeneratedTextsAndTheTypoFinding) {
    const auto calendar = utcCalendar();
    const QList<Insight> list = DemoData::insights(kToday, *calendar);
    // The percentage follows from the two totals: 5,126 less 3,840 is 1,286, and 1,286 / 3,840 is
    // 33.5%. Changing one of the figures means changing the others.
    EXPECT_EQ(
        find(list, Kind::weeklyDownloadGrowth)->detail,
        "Weekly total downloads grew from 3,840 in the week of Oct 19 to 5,126 in the week of Nov 23, up "
        "33.5% overall. Includes first-time downloads and redownloads.");

    // Builds the data again from the same day and seed to learn which amount the card should
    // quote. The app identifier is new on each run, so the amount must not depend on it.
    const auto generated = DemoData::makeDemoApp(QUuid::createUuid(), kToday, DemoData::seed);
    const double firstSales = generated.daily.begin()->second.sales;
    // Without this check, a card congratulating on $0.00 would pass the comparison below.
    EXPECT_GT(firstSales, 0);
    EXPECT_EQ(find(list, Kind::firstSale)->detail,
              "Levenry recorded $" + orv::formatNumber(firstSales, 2) + " in sales. Congratulations!");

    const Insight* typo = find(list, Kind::descriptionTypos);
    // The conditions run from left to right, so the optional is tested before its size is read,
    // and first() below has an element to return.
    ASSERT_TRUE(typo && typo->listingJudgments && typo->listingJudgments->size() == 1);
    const auto& finding = typo->listingJudgments->first();
    const QString description = orv::DemoListing::englishDescription();
    // The finding carries the whole description, so the two have to stay identical when the
    // listing text is edited.
    EXPECT_EQ(finding.text, description);
    EXPECT_EQ(finding.locale, "en-US");
    ASSERT_TRUE(finding.typos && finding.typos->size() == 1);
    const auto& word = finding.typos->first();
    // The misspelling is part of the demo listing on purpose. Correcting it there would leave this
    // finding without its word.
    EXPECT_EQ(word.word, "recipies");
    EXPECT_EQ(word.fix, "recipes");
    ASSERT_TRUE(word.context);
    // The context has to be an exact excerpt of the description and hold the misspelled word, so
    // the two checks together tie the word to its place in the text.
    EXPECT_TRUE(description.contains(*word.context));
    EXPECT_TRUE(word.context->contains(word.word));
}

TEST(DemoInsightTexts, WaveReviewsHoldFortyThreeWithTheLastNineAroundTheReferenceDay) {
    const QString w = "2026-12-01";
    const auto reviews = DemoData::waveReviews(w);
    ASSERT_EQ(reviews.size(), 43);
    EXPECT_EQ(reviews.first().id, "demo-wave-0");
    EXPECT_EQ(reviews.last().id, "demo-wave-42");
    // Indexes 34 to 42 are the last nine. Their days must lie from December 1 to December 4, and
    // ISO day strings sort like dates, so plain string comparison is enough.
    for (qsizetype i = 34; i < 43; ++i) {
        const QString day = reviews[i].createdDate.toUTC().date().toString(Qt::ISODate);
        EXPECT_TRUE(day >= w && day <= shifted(w, 3)) << i;
        EXPECT_LE(reviews[i].rating, 2);
    }
    // The first review is dated a week before the reference day, at noon UTC on November 24.
    EXPECT_EQ(reviews[0].createdDate, utc(shifted(w, -7), 12, 0));
}

TEST(DemoInsightCharts, EveryBodyPassesThePresentationChecks) {
    const auto calendar = utcCalendar();
    // Runs over all seven starting weekdays, because bodies built from the generated data can
    // change with them.
    for (int shift = 0; shift < 7; ++shift) {
        const QList<Insight> list = DemoData::insights(shifted(kToday, shift), *calendar);
        for (const Insight& card : list) {
            // Some cards have no body, the report cards among them, and there is nothing to check
            // on those.
            if (!card.presentation) continue;
            EXPECT_TRUE(card.presentation->isWellFormed()) << card.rawKind.toStdString();
            // The demo's own charts are small; the detectors' follow the shared model's limits.
            const bool own = DemoData::presentation(card.kind(), "2026-01-01").has_value();
            // A kind counts as the demo's own when DemoData can build its body directly. The date
            // passed for that question is arbitrary, as the result is used just for whether it has
            // a value.
            if (own && card.presentation->chart) {
                const auto n = card.presentation->chart->points.size();
                EXPECT_TRUE(n >= 2 && n <= 6) << card.rawKind.toStdString();
            }
            if (own && card.presentation->recordTrend) {
                EXPECT_EQ(card.presentation->recordTrend->points.size(), 30) << card.rawKind.toStdString();
            }
        }
    }
    const QString r = "2026-11-20";
    // The offset is the number of days from the reference day to the last point of the trend. From
    // November 20, 11 days leads to December 1 and 13 days to December 3.
    const struct {
        Kind::Value kind;
        int lastOffset;
    } trends[] = {
        {Kind::downloadsDropped, 11}, {Kind::searchImpressionsDropped, 13}, {Kind::impressionsDropped, 13}};
    for (const auto& trend : trends) {
        const auto body = DemoData::presentation(trend.kind, r);
        ASSERT_TRUE(body && body->recordTrend);
        EXPECT_EQ(body->recordTrend->points.last().day, shifted(r, trend.lastOffset));
    }
    // A period point of a single day carries one short label.
    const auto refunds = DemoData::presentation(Kind::refundsSpiked, r);
    // The second point covers seven days starting at the reference day, so it is labeled with a
    // range and has no single day set.
    EXPECT_EQ(refunds->chart->points[1].label, "Nov 20\u2013Nov 26");
    EXPECT_FALSE(refunds->chart->points[1].day);
    // When both ends are the same day, the label shrinks to that day instead of repeating it
    // around a dash.
    EXPECT_EQ(orv::InsightPresentation::rangeLabel(r, r), "Nov 20");
}

namespace {

// Gives each test its own state object and a clock it can move. The demo objects are locals of the
// test body, so they are destroyed before the fixture members they refer to.
class DemoInsightsTest : public ::testing::Test {
protected:
    // The clock lambda reads the fixture's now at each call, so assigning to now also moves the
    // time for a demo object that already exists. Two objects made in one test share uiState and
    // the clock, but nothing else from the fixture.
    orv::DemoInsights make() {
        return orv::DemoInsights(
            uiState, [this] { return now; }, [] { return utcCalendar(); });
    }
    orv::UIStateChanges uiState;
    // Ten minutes before midnight UTC, so that a small step of the clock reaches the next day.
    QDateTime now = utc(kToday, 23, 50);
};

}  // namespace

TEST_F(DemoInsightsTest, BuiltOnceAndKeptPastMidnight) {
    auto demo = make();
    const QString app = QString(DemoData::appID);
    const auto first = demo.insights(app);
    // Moves the clock 40 minutes, to 00:30 on December 16. A list built again from the current day
    // would be dated one day later.
    now = utc(shifted(kToday, 1), 0, 30);
    const auto second = demo.insights(app);
    ASSERT_EQ(first.size(), second.size());
    for (qsizetype i = 0; i < first.size(); ++i) EXPECT_EQ(first[i].id(), second[i].id());
    // The list and the sample error cards, one of each kind of error.
    EXPECT_EQ(first.size(), listSize() + orv::DemoInsights::sampleErrorCards(kToday, now).size());

    int errors = 0;
    QStringList signIns;
    for (const Insight& card : first) {
        if (card.isError()) ++errors;
        if (card.kind() == Kind::errorAICredentialsExpired) signIns << card.id();
    }
    // Equals the number of sample error cards, so none of the planned cards may count as an error.
    EXPECT_EQ(errors, 14);
    ASSERT_EQ(signIns.size(), 2);
    // Two cards of one kind on one day still need separate identifiers. Dismissal goes by
    // identifier, so a shared one would remove both at once.
    EXPECT_NE(signIns[0], signIns[1]);

    // Later days first; within a day problems before celebrations.
    for (qsizetype i = 1; i < first.size(); ++i) {
        // The days are ISO strings, so comparing them as text gives date order.
        EXPECT_GE(first[i - 1].day, first[i].day);
        if (first[i - 1].day == first[i].day) {
            // Lower severity values come first within a day, which ties the sort to the numeric
            // order of the enum.
            EXPECT_LE(int(first[i - 1].severity), int(first[i].severity));
        }
    }
}

TEST_F(DemoInsightsTest, DismissalsLastForTheRunOnly) {
    const QString app = QString(DemoData::appID);
    auto demo = make();
    const auto before = demo.insights(app);
    const QString id = before.first().id();
    // An identifier that matches no card is ignored and leaves the list as it was.
    demo.dismiss({"no such card"}, app, now);
    EXPECT_EQ(demo.insights(app).size(), before.size());
    demo.dismiss({id}, app, now);
    const auto after = demo.insights(app);
    EXPECT_EQ(after.size(), before.size() - 1);
    for (const Insight& card : after) EXPECT_NE(card.id(), id);

    // A second object stands for a new launch. It gets the same clock and state object, so the
    // full list shows that the dismissal was held by the first demo object.
    auto relaunched = make();
    EXPECT_EQ(relaunched.insights(app).size(), before.size());
}

TEST_F(DemoInsightsTest, MarkSeenPostsOnlyWhenTheDateMoves) {
    const QString app = QString(DemoData::appID);
    auto demo = make();
    int posts = 0;
    // Sender and receiver live on the test's thread, so the slot runs inside markSeen and the
    // counter can be read straight after the call.
    QObject::connect(&uiState, &orv::UIStateChanges::insightSeenStateDidChange, &uiState,
                     [&](const QString& appID) {
                         ++posts;
                         EXPECT_EQ(appID, app);
                     });
    // Before the first markSeen there is no date, which is different from an old one.
    EXPECT_FALSE(demo.seenThrough(app));
    EXPECT_TRUE(demo.markSeen(app));
    EXPECT_EQ(posts, 1);
    EXPECT_TRUE(demo.seenThrough(app));
    // The clock has not moved since the first call, so the date stays the same: the call returns
    // false and sends no signal.
    EXPECT_FALSE(demo.markSeen(app));
    EXPECT_EQ(posts, 1);
}

TEST(DemoInsightsSamples, FourteenCardsInTableOrder) {
    const QDateTime at = utc(kToday, 9, 0);
    const auto cards = orv::DemoInsights::sampleErrorCards(kToday, at);
    // The checks below use fixed indexes up to 13, so a wrong count has to stop the test.
    ASSERT_EQ(cards.size(), 14);
    EXPECT_EQ(cards[0].rawKind, "errorBackgroundAgentUnavailable");
    EXPECT_EQ(cards[3].subject, "claude");
    EXPECT_EQ(cards[4].subject, "codex");
    EXPECT_EQ(cards[13].title, "Analytics database needs a newer app");
    for (const Insight& card : cards) {
        EXPECT_EQ(card.severity, Insight::Severity::problem);
        EXPECT_EQ(card.day, kToday);
        // The moment passed in is used unchanged for each card, so the samples do not read the
        // clock for it.
        EXPECT_EQ(card.createdAt, at);
        EXPECT_FALSE(card.presentation);
    }
}

namespace {

// The highlights block of a report as JSON.
QJsonObject highlightsOf(const QString& markdown) {
    // The marker includes the line break, so adding its length lands on the first character of the
    // JSON. A report without the block gives an empty object.
    const QString open = QStringLiteral("```orvenna-highlights\n");
    const qsizetype start = markdown.indexOf(open);
    if (start < 0) return {};
    const qsizetype body = start + open.size();
    // Searching from the body skips the opening fence and finds the closing one. JSON that does
    // not parse also comes back as an empty object.
    const qsizetype end = markdown.indexOf(QStringLiteral("\n```"), body);
    return QJsonDocument::fromJson(markdown.mid(body, end - body).toUtf8()).object();
}

// Takes the trend of the first item with the given metric. An unknown metric gives an empty array,
// which then fails the size and total checks of the callers.
QJsonArray trendOf(const QJsonObject& highlights, const QString& metric) {
    for (const auto& item : highlights["items"].toArray())
        if (item.toObject()["metric"].toString() == metric) return item.toObject()["trend"].toArray();
    return {};
}

}  // namespace

TEST(DemoReports, WeeklyReportLabelsAndSpreads) {
    const orv::ReportPeriod week{orv::ReportCadence::weekly, "2026-12-07", "2026-12-13"};
    const QString report = DemoData::weeklyReport(week);
    const QString firstLine = report.section('\n', 0, 0);
    EXPECT_EQ(firstLine,
              QString::fromUtf8("# Levenry: Demo Baking App \u2014 Weekly Report, Dec 7 \u2013 13, 2026"));
    EXPECT_TRUE(
        report.contains(QString::fromUtf8("down 1.4% from Nov 30 \u2013 Dec 6, 2026\u2019s 189,010")));
    // Two calls with the same period must give the same text, so the spread of the values may not
    // change from call to call.
    EXPECT_EQ(report, DemoData::weeklyReport(week));
    // The general entry point has to choose the weekly report from the cadence in the period.
    EXPECT_EQ(report, DemoData::report(week));

    const QJsonObject highlights = highlightsOf(report);
    ASSERT_FALSE(highlights.isEmpty());
    EXPECT_EQ(highlights["trendInterval"].toString(), "daily");
    const QJsonArray downloads = trendOf(highlights, "downloads");
    ASSERT_EQ(downloads.size(), 7);
    double total = 0;
    for (const auto& point : downloads) total += point.toObject()["value"].toDouble();
    // Downloads are whole numbers, which a double adds without error, so the daily values must
    // reach the weekly total exactly.
    EXPECT_EQ(total, 4912);
    // Sales are added in whole cents, each point rounded first, because sums of decimal fractions
    // in a double can drift. The expected 318420 cents are $3,184.20.
    qint64 cents = 0;
    for (const auto& point : trendOf(highlights, "sales"))
        cents += std::llround(point.toObject()["value"].toDouble() * 100);
    EXPECT_EQ(cents, 318420);
    const QJsonArray ratings = trendOf(highlights, "ratings");
    // Ratings, like subscriptions below, are checked by their last point and not by a sum, since
    // the trend holds the level reached on each day.
    EXPECT_EQ(ratings.last().toObject()["value"].toDouble(), 1236);
    const QJsonArray subscriptions = trendOf(highlights, "subscriptions");
    EXPECT_EQ(subscriptions.last().toObject()["value"].toDouble(), 874);
}

TEST(DemoReports, AnnualReportHasWeeklyBucketsAcrossTheYear) {
    const orv::ReportPeriod year{orv::ReportCadence::annual, "2025-01-01", "2025-12-31"};
    const QString report = DemoData::annualReport(year);
    EXPECT_TRUE(
        report.startsWith(QString::fromUtf8("# Levenry: Demo Baking App \u2014 Annual Report, 2025\n")));
    const QJsonObject highlights = highlightsOf(report);
    EXPECT_EQ(highlights["trendInterval"].toString(), "weekly");
    const QJsonArray downloads = trendOf(highlights, "downloads");
    // The year starts and ends on a Wednesday. Weeks run from Monday, so the first begins on
    // December 30, 2024 and the last on December 29, 2025, 52 weeks later, which makes 53 buckets.
    ASSERT_EQ(downloads.size(), 53);
    EXPECT_EQ(downloads.first().toObject()["day"].toString(), "2024-12-30");
    EXPECT_EQ(downloads.first().toObject()["endDay"].toString(), "2025-01-05");
    // The last bucket stops with the year after three days, while the first keeps its full week
    // and reaches back into 2024.
    EXPECT_EQ(downloads.last().toObject()["endDay"].toString(), "2025-12-31");
    double total = 0;
    for (const auto& point : downloads) total += point.toObject()["value"].toDouble();
    EXPECT_EQ(total, 38460);
    // The values have to grow over the year: the last bucket must be more than twice the first,
    // even though it covers three days instead of seven.
    EXPECT_LT(downloads.first().toObject()["value"].toDouble() * 2,
              downloads.last().toObject()["value"].toDouble());

    // A year that is not a number becomes 0 in the heading, and the report is still produced.
    const QString unreadable =
        DemoData::annualReport({orv::ReportCadence::annual, "abcd-01-01", "abcd-12-31"});
    EXPECT_TRUE(
        unreadable.startsWith(QString::fromUtf8("# Levenry: Demo Baking App \u2014 Annual Report, 0\n")));
}

TEST(DemoReports, MonthlyReportNamesTheMonthAndTheOneBefore) {
    const orv::ReportPeriod month{orv::ReportCadence::monthly, "2026-11-01", "2026-11-30"};
    const QString report = DemoData::monthlyReport(month);
    EXPECT_TRUE(report.startsWith(
        QString::fromUtf8("# Levenry: Demo Baking App \u2014 Monthly Report, November 2026\n")));
    // The comparison names the month before the period, so the start date has to be taken back
    // across the month boundary.
    EXPECT_TRUE(report.contains("from 20,210 in October 2026, and sales"));
    // November has 30 days and the trend is daily, so there is one point per day.
    EXPECT_EQ(trendOf(highlightsOf(report), "downloads").size(), 30);
}
