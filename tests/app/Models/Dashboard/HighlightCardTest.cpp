// Highlight card lists (defaults, ids, edits, palette) and card readings over a day map.
#include <gtest/gtest.h>

#include "Model/Accounts/TrackedApp.h"
#include "app/Models/Dashboard/HighlightCardList.h"
#include "app/Models/Dashboard/HighlightCardReading.h"
#include "platform/DayMath.h"
#include "support/DailyMetricsBuilders.h"

using namespace orv;
using orvtest::dayMetrics;
using Span = HighlightCard::Span;
using Comparison = HighlightCard::Comparison;

namespace {

// The default id is worked out anew on each call, so two cards built without one differ. Tests of
// repeated ids pass the same QUuid to both.
HighlightCard cardFor(const char* column, qint64 colour = 0, QUuid id = QUuid::createUuid()) {
    HighlightCard c;
    c.id = id;
    c.columnID = column;
    c.colorIndex = colour;
    return c;
}

QStringList columnsOf(const QList<HighlightCard>& cards) {
    QStringList out;
    for (const auto& c : cards) out.append(c.columnID);
    return out;
}

// Consecutive days from `first` with `impressions` each (report data), through `count` days.
DailyMetricsByDay days(const QString& first, int count, double impressions = 10) {
    // Keys are dates written year first with leading zeros, so plain string order is date order.
    // The last key is `first` plus count - 1: 90 days from 2025-01-01 end on 2025-03-31, as 31 +
    // 28 + 31 = 90.
    DailyMetricsByDay daily;
    for (int i = 0; i < count; ++i)
        daily[DayMath::dayString(DayMath::dayNumber(first) + i)] = dayMetrics({{"impressions", impressions}});
    return daily;
}

HighlightCard readingCard(Span span, Comparison comparison = Comparison::previousPeriod,
                          const char* column = "impressions") {
    HighlightCard c = cardFor(column);
    c.span = span;
    c.comparison = comparison;
    return c;
}

// compute takes the column next to the card, so the two have to name the same one. This constant
// goes with the default column of readingCard; tests of other columns pass both themselves.
const GraphableColumn impressions = GraphableColumn(MetricKey::impressions);

}  // namespace

TEST(HighlightCardList, DefaultsAndLegacyIDsAreStable) {
    const auto usage = HighlightCardList::defaultCards(TimelineSection::usage);
    EXPECT_EQ(columnsOf(usage), QStringList({"appStoreSessions", "installations", "deletions", "crashRate"}));
    EXPECT_EQ(usage, HighlightCardList::defaultCards(TimelineSection::usage));
    // The ids are fixed literals that follow section and position: usage runs from 200 to 203, and
    // the fourth sales card is 103. Changing the order of the defaults would therefore hand a
    // known id to another column.
    EXPECT_EQ(usage[0].id, QUuid("A7000000-0000-4000-8000-000000000200"));
    EXPECT_EQ(usage[3].id, QUuid("A7000000-0000-4000-8000-000000000203"));
    EXPECT_EQ(HighlightCardList::defaultCards(TimelineSection::sales)[3].id,
              QUuid("A7000000-0000-4000-8000-000000000103"));
    for (const auto& c : usage) {
        EXPECT_EQ(c.span, Span::last30);
        EXPECT_EQ(c.comparison, Comparison::previousPeriod);
        EXPECT_EQ(c.colorIndex, 7);
    }
    // Comparing with a literal shows that the id stays the same from one run to the next, which
    // two equal calls within one run could not show.
    EXPECT_EQ(HighlightCardList::legacyID("revenue"), QUuid("A801769F-9C1F-9489-497B-95051E580606"));
    EXPECT_EQ(HighlightCardList::legacyID("revenue"), HighlightCardList::legacyID("revenue"));
    EXPECT_NE(HighlightCardList::legacyID("pageViews"), HighlightCardList::legacyID("revenue"));
}

TEST(HighlightCardList, WhichCardsASectionShows) {
    using Prefs = QList<HeaderHighlightPreference>;
    TrackedApp app;
    // Only sales has an entry, and it is empty. Usage and appStore have none, so they go on to the
    // header highlights or the defaults.
    app.highlightCards = QMap<QString, QList<HighlightCard>>{{"sales", {}}};
    const Prefs pinned = {{"revenue", 3}, {"noSuchColumn", 1}, {"pageViews", -2}};
    // A stored empty list means the user removed every card, whatever else there is.
    EXPECT_TRUE(HighlightCardList::cards(app, TimelineSection::sales, pinned).isEmpty());
    // No stored list: the header highlights when given (an empty list gives no cards), else defaults.
    EXPECT_TRUE(HighlightCardList::cards(app, TimelineSection::usage, Prefs{}).isEmpty());
    EXPECT_EQ(HighlightCardList::cards(app, TimelineSection::usage, std::nullopt),
              HighlightCardList::defaultCards(TimelineSection::usage));
    // Of the three highlights the unknown column is dropped, which leaves revenue and pageViews in
    // their given order. The converted cards take the legacy id of their column, so converting
    // again gives the same ids.
    const auto converted = HighlightCardList::cards(app, TimelineSection::appStore, pinned);
    ASSERT_EQ(converted.size(), 2);
    EXPECT_EQ(converted[0].id, HighlightCardList::legacyID("revenue"));
    // The span depends on the column: revenue turns into an all-time card, pageViews into one of
    // the last 30 days.
    EXPECT_EQ(converted[0].span, Span::allTime);
    EXPECT_EQ(converted[0].colorIndex, 3);
    EXPECT_EQ(converted[1].columnID, "pageViews");
    EXPECT_EQ(converted[1].span, Span::last30);
    // Conversion keeps the colour number as given, even below zero. Wrapping into the palette
    // happens when the colour is looked up through paletteIndex.
    EXPECT_EQ(converted[1].colorIndex, -2);
    EXPECT_EQ(HighlightCardList::paletteNames()[HighlightCardList::paletteIndex(converted[1].colorIndex)],
              "Cyan");

    // The shown list leaves out what the catalogue lacks and repeated ids; the list an edit starts
    // from keeps the stored list as it is.
    const QUuid twice = QUuid::createUuid();
    const QList<HighlightCard> stored = {cardFor("retiredColumn"), cardFor("crashes", 1, twice),
                                         cardFor("deletions", 2, twice)};
    // The usage entry now decides what that section shows. Of its three cards, retiredColumn is
    // not in the catalogue and deletions repeats the id of crashes, so one card is shown while
    // storedCards still returns all three.
    app.highlightCards->insert("usage", stored);
    EXPECT_EQ(columnsOf(HighlightCardList::cards(app, TimelineSection::usage, std::nullopt)),
              QStringList({"crashes"}));
    EXPECT_EQ(HighlightCardList::storedCards(app, TimelineSection::usage, std::nullopt), stored);
}

TEST(HighlightCardList, PaletteIndexes) {
    // Indexes wrap in both directions over ten colours: -1 is the last place, 9, and 23 is place
    // 3.
    EXPECT_EQ(HighlightCardList::paletteNames()[HighlightCardList::paletteIndex(-1)], "Mint");
    EXPECT_EQ(HighlightCardList::paletteNames()[HighlightCardList::paletteIndex(23)], "Orange");
    EXPECT_EQ(HighlightCardList::paletteNames()[HighlightCardList::paletteIndex(-2)], "Cyan");
    // The smallest qint64 has no positive counterpart, so wrapping must not negate its input
    // first. Its last digit is 8, so the remainder by ten is -8, and adding 10 gives 2.
    EXPECT_EQ(HighlightCardList::paletteIndex(std::numeric_limits<qint64>::min()), 2);
}

TEST(HighlightCardList, SanitizingDropsUnknownColumnsAndRepeatedIDs) {
    const QUuid shared = QUuid::createUuid();
    const QList<HighlightCard> stored = {cardFor("bogus", 0, shared), cardFor("revenue", 1, shared),
                                         cardFor("proceeds", 2, shared), cardFor("pageViews")};
    // The unknown column goes first, and its id does not count as taken: revenue has the same id
    // as bogus and stays. Then proceeds is dropped for repeating the id of revenue.
    EXPECT_EQ(columnsOf(HighlightCardList::sanitized(stored)), QStringList({"revenue", "pageViews"}));
}

TEST(HighlightCardList, EditsOfTheStoredListKeepCardsTheCatalogueLacks) {
    QList<HighlightCard> stored = {cardFor("revenue", 3), cardFor("retiredColumn", 4),
                                   cardFor("proceeds", 9)};
    // The copy keeps the id, and it is by this id that replacing finds the card to swap. The card
    // keeps its place, and retiredColumn stays between its neighbours.
    HighlightCard recoloured = stored[0];
    recoloured.colorIndex = 5;
    const auto edited = HighlightCardList::replacing(recoloured, stored);
    EXPECT_EQ(columnsOf(edited), QStringList({"revenue", "retiredColumn", "proceeds"}));
    EXPECT_EQ(edited[0].colorIndex, 5);

    // A new card takes the colour after that of the last card, wrapped over the palette.
    const auto appended = HighlightCardList::appending("crashes", stored);
    EXPECT_EQ(appended.last().columnID, "crashes");
    EXPECT_EQ(appended.last().colorIndex, 0);  // after 9 comes 0
    EXPECT_EQ(HighlightCardList::appending("crashes", {}).first().colorIndex, 0);
    // Here -3 stands for place 7, so the next colour is 8, already brought into the range 0 to 9.
    EXPECT_EQ(HighlightCardList::appending("crashes", {cardFor("revenue", -3)}).last().colorIndex, 8);
    // A column the catalogue lacks adds nothing, and the list comes back equal to the one passed
    // in.
    EXPECT_EQ(HighlightCardList::appending("unknown", stored), stored);

    // A duplicate keeps column and colour, unlike an appended card, which moves on to the next
    // colour. It needs an id of its own, since edits address cards by id and sanitizing would drop
    // a repeated one.
    const auto duplicated = HighlightCardList::duplicating(stored[2].id, stored);
    ASSERT_EQ(duplicated.size(), 4);
    EXPECT_EQ(duplicated[3].columnID, "proceeds");
    EXPECT_EQ(duplicated[3].colorIndex, 9);
    EXPECT_NE(duplicated[3].id, stored[2].id);
    EXPECT_EQ(HighlightCardList::duplicating(QUuid::createUuid(), stored), stored);

    EXPECT_EQ(columnsOf(HighlightCardList::removing(stored[1].id, stored)),
              QStringList({"revenue", "proceeds"}));
    // Cards named in the order come first, an id that matches no card is ignored, and cards the
    // order leaves out follow as they stood. So an incomplete order loses no card.
    EXPECT_EQ(columnsOf(HighlightCardList::reordered(stored, {stored[2].id, QUuid::createUuid()})),
              QStringList({"proceeds", "revenue", "retiredColumn"}));
}

TEST(HighlightCardReading, RollingSpanAnchoredOnTheNewestValue) {
    // Analytics through Mar 31; the sales report still pending for the last three days.
    DailyMetricsByDay daily = days("2025-01-01", 90);
    // Sales are 2 on the pending days as well, so it is the pending mark alone that keeps these
    // days out of the revenue reading.
    for (auto& [day, metrics] : daily) {
        metrics.sales = 2;
        if (day > "2025-03-28") metrics.pendingReports = QStringList{"App Store Purchases Standard"};
    }
    auto reading =
        HighlightCardReading::compute(readingCard(Span::last7, Comparison::previousPeriod, "revenue"),
                                      GraphableColumn(MetricKey::revenue), daily);
    ASSERT_TRUE(reading);
    // The week ends on the last day whose sales report is in, Mar 28, and holds 7 × 2 = 14. A week
    // ending Mar 31 would also add up to 14, so the dates are what tells the two apart.
    EXPECT_EQ(reading->start, "2025-03-22");
    EXPECT_EQ(reading->end, "2025-03-28");
    EXPECT_EQ(reading->value, 14.0);

    // Impressions do not wait for the sales report, so the same map gives a week ending Mar 31,
    // with 7 × 10 = 70.
    reading = HighlightCardReading::compute(readingCard(Span::last7), impressions, daily);
    ASSERT_TRUE(reading);
    EXPECT_EQ(reading->start, "2025-03-25");
    EXPECT_EQ(reading->end, "2025-03-31");
    EXPECT_EQ(reading->value, 70.0);
    EXPECT_EQ(reading->bars.size(), 7);
    EXPECT_EQ(reading->granularity, GraphGranularity::day);
    ASSERT_TRUE(reading->earlier);
    // The earlier period is the seven days that end the day before the current start. It also
    // holds 70, so the change is 0.0, a value that is present and not an empty one.
    EXPECT_EQ(reading->earlier->start, "2025-03-18");
    EXPECT_EQ(reading->earlier->end, "2025-03-24");
    EXPECT_EQ(reading->earlier->change, 0.0);
}

TEST(HighlightCardReading, LevelColumnsAnchorOnTheirOwnLastReading) {
    // The map runs through Mar 20, but activeSubscriptions is set only through Mar 17. The span
    // has to end on the 17th, or its last three days would count as uncovered.
    DailyMetricsByDay daily = days("2025-03-01", 20);
    for (auto& [day, metrics] : daily)
        if (day <= "2025-03-17") metrics.activeSubscriptions = 40;
    const auto reading =
        HighlightCardReading::compute(readingCard(Span::last7, Comparison::none, "activeSubs"),
                                      GraphableColumn::derived(GraphableColumn::Case::activeSubs), daily);
    ASSERT_TRUE(reading);
    EXPECT_EQ(reading->end, "2025-03-17");
    // A level is read from its latest day and not added up: 40 subscriptions held for seven days
    // are still 40, not 280.
    EXPECT_TRUE(reading->readsLatest);
    EXPECT_EQ(reading->uncoveredDays, 0);
    EXPECT_FALSE(reading->earlier);
}

TEST(HighlightCardReading, CalendarSpansAndTheirEarlierPeriods) {
    // 2024 is a leap year, so 366 + 90 = 456 days reach the end of March 2025.
    const DailyMetricsByDay daily = days("2024-01-01", 456);  // through 2025-03-31
    struct Case {
        Span span;
        Comparison comparison;
        const char* start;
        const char* end;
        const char* earlierStart;
        const char* earlierEnd;
    };
    // Calendar spans compare with calendar periods and not with an equal number of days: the 31
    // days of March go against the 28 of February, and the year so far against the same dates a
    // year before. A rolling span compared with the previous year moves both ends back by one
    // year.
    const Case cases[] = {
        {Span::thisMonth, Comparison::previousPeriod, "2025-03-01", "2025-03-31", "2025-02-01", "2025-02-28"},
        {Span::lastMonth, Comparison::previousPeriod, "2025-02-01", "2025-02-28", "2025-01-01", "2025-01-31"},
        {Span::thisYear, Comparison::previousPeriod, "2025-01-01", "2025-03-31", "2024-01-01", "2024-03-31"},
        {Span::last28, Comparison::previousYear, "2025-03-04", "2025-03-31", "2024-03-04", "2024-03-31"},
    };
    for (const Case& c : cases) {
        const auto reading =
            HighlightCardReading::compute(readingCard(c.span, c.comparison), impressions, daily);
        ASSERT_TRUE(reading);
        EXPECT_EQ(reading->start, c.start);
        EXPECT_EQ(reading->end, c.end);
        ASSERT_TRUE(reading->earlier) << c.start;
        EXPECT_EQ(reading->earlier->start, c.earlierStart);
        EXPECT_EQ(reading->earlier->end, c.earlierEnd);
    }
    // This month read on the 10th compares with the 1st to the 10th of the month before.
    const auto tenth =
        HighlightCardReading::compute(readingCard(Span::thisMonth), impressions, days("2025-01-01", 69));
    // The 69 days are 31 + 28 + 10, which makes Mar 10 the newest day.
    ASSERT_TRUE(tenth && tenth->earlier);
    EXPECT_EQ(tenth->end, "2025-03-10");
    EXPECT_EQ(tenth->earlier->start, "2025-02-01");
    EXPECT_EQ(tenth->earlier->end, "2025-02-10");

    const auto allTime = HighlightCardReading::compute(readingCard(Span::allTime), impressions, daily);
    ASSERT_TRUE(allTime);
    EXPECT_EQ(allTime->start, "2024-01-01");
    // All time starts at the first day of the map, so nothing lies before it to compare with,
    // although the card asks for the previous period.
    EXPECT_FALSE(allTime->earlier);
    EXPECT_EQ(allTime->granularity, GraphGranularity::month);
}

TEST(HighlightCardReading, EarlierPeriodNeedsAsGoodCoverage) {
    // Current 7 days miss 2; the week before misses 3: no earlier period. The other way round: one.
    DailyMetricsByDay daily = days("2025-03-01", 14);
    for (const char* gap : {"2025-03-02", "2025-03-03", "2025-03-04", "2025-03-09", "2025-03-10"})
        daily.erase(gap);
    // These two days are back in the map but without coverage. They count as uncovered just like
    // the erased ones, so Mar 8 to 14 misses 2 days and Mar 1 to 7 misses 3.
    daily["2025-03-09"] = dayMetrics({}, false);
    daily["2025-03-10"] = dayMetrics({}, false);
    auto reading = HighlightCardReading::compute(readingCard(Span::last7), impressions, daily);
    ASSERT_TRUE(reading);
    EXPECT_EQ(reading->uncoveredDays, 2);
    EXPECT_FALSE(reading->earlier);

    DailyMetricsByDay reversed = days("2025-03-01", 14);
    // Now the earlier week misses 2 days, Mar 2 and 3, and the current one 3, Mar 10 to 12, so the
    // comparison stands.
    for (const char* gap : {"2025-03-02", "2025-03-03", "2025-03-10", "2025-03-11", "2025-03-12"})
        reversed[gap] = dayMetrics({}, false);
    reading = HighlightCardReading::compute(readingCard(Span::last7), impressions, reversed);
    ASSERT_TRUE(reading);
    EXPECT_EQ(reading->uncoveredDays, 3);
    EXPECT_TRUE(reading->earlier);
}

TEST(HighlightCardReading, ZeroEarlierValueKeepsThePeriodWithoutAChange) {
    // Mar 1 to 7 hold a real 0 for each day, which is a covered value and not a gap. The earlier
    // period therefore exists with a sum of 0.
    DailyMetricsByDay daily = days("2025-03-01", 7, 0);
    const DailyMetricsByDay later = days("2025-03-08", 7, 5);
    daily.insert(later.begin(), later.end());
    const auto reading = HighlightCardReading::compute(readingCard(Span::last7), impressions, daily);
    ASSERT_TRUE(reading && reading->earlier);
    EXPECT_EQ(reading->earlier->value, 0);
    // This checks that there is no change at all; a change of 0.0 would fail here. Growth from 0
    // to 35 has no ratio.
    EXPECT_FALSE(reading->earlier->change);
}

TEST(HighlightCardReading, PickedRanges) {
    const DailyMetricsByDay daily = days("2025-03-01", 31);
    using Picked = HighlightCardReading::Picked;
    // A picked range takes the place of the card's last7 span and is cut at both ends to the days
    // in the map.
    auto reading = HighlightCardReading::compute(readingCard(Span::last7), impressions, daily,
                                                 Picked{"2025-02-20", "2025-04-10", {}});
    ASSERT_TRUE(reading);
    EXPECT_EQ(reading->start, "2025-03-01");
    EXPECT_EQ(reading->end, "2025-03-31");
    EXPECT_FALSE(reading->earlier);  // it would start before the data

    // The given range to compare with replaces the one before the picked week, which would be Mar
    // 13 to 19.
    reading = HighlightCardReading::compute(
        readingCard(Span::last7), impressions, daily,
        Picked{"2025-03-20", "2025-03-26", Picked::Against{"2025-03-02", "2025-03-08"}});
    ASSERT_TRUE(reading && reading->earlier);
    EXPECT_EQ(reading->earlier->start, "2025-03-02");
    EXPECT_EQ(reading->earlier->change, 0.0);

    // A range wholly outside the data cuts down to nothing, and then there is no reading, as with
    // an empty map.
    EXPECT_FALSE(HighlightCardReading::compute(readingCard(Span::last7), impressions, daily,
                                               Picked{"2025-04-02", "2025-04-05", {}}));
    EXPECT_FALSE(HighlightCardReading::compute(readingCard(Span::last7), impressions, {}));
}

TEST(HighlightCardReading, BarGranularityByLength) {
    const DailyMetricsByDay daily = days("2024-01-01", 500);
    using Picked = HighlightCardReading::Picked;
    const auto forDays = [&](int n) {
        const QString end = DayMath::dayString(DayMath::dayNumber("2024-01-01") + 499);
        // Both ends count, hence the + 1: n = 92 gives exactly 92 days. With n up to 500 the range
        // stays inside the map and is not cut.
        const QString start = DayMath::dayString(DayMath::dayNumber(end) - n + 1);
        return HighlightCardReading::compute(readingCard(Span::last7, Comparison::none), impressions, daily,
                                             Picked{start, end, {}});
    };
    // 92 days is the longest range with a bar for each day. One day more switches to weeks, and
    // 401 days are shown by month.
    EXPECT_EQ(forDays(92)->granularity, GraphGranularity::day);
    EXPECT_EQ(forDays(92)->bars.size(), 92);
    EXPECT_EQ(forDays(93)->granularity, GraphGranularity::week);
    EXPECT_EQ(forDays(401)->granularity, GraphGranularity::month);
}
