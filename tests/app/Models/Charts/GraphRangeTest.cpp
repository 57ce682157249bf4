// Chart buckets, offered granularities, range presets and the range menu.
#include <gtest/gtest.h>

#include "app/Models/Charts/GraphGranularity.h"
#include "app/Models/Charts/GraphRangePreset.h"
#include "platform/JsonCoding.h"

using namespace orv;
using Kind = GraphRangePreset::Kind;

namespace {

// Flattens the optional span into one string, so a table row can expect either two dates or the
// word "none" for a preset that has no range.
QString range(const GraphRangePreset& preset, const char* earliest, const char* latest) {
    const auto r = preset.dateRange(earliest, latest);
    return r ? r->start + " " + r->end : QStringLiteral("none");
}

// Writes each bucket as "start..end label". The axis flag swaps the full label for the axis one,
// which can hold a line break, so expected axis texts contain "\n".
QStringList texts(const QList<GraphGranularity::Bucket>& buckets, bool axis = false) {
    QStringList out;
    for (const auto& b : buckets) out.append(b.start + ".." + b.end + " " + (axis ? b.axisLabel : b.label));
    return out;
}

}  // namespace

TEST(GraphGranularity, RawValuesAndJSON) {
    // The JSON form is the bare raw number, so renumbering the enum would change the meaning of
    // values already written out.
    EXPECT_EQ(GraphGranularity(GraphGranularity::day).toJsonValue(), QJsonValue(3));
    EXPECT_EQ(GraphGranularity::fromRawValue(0), GraphGranularity::week);
    // A raw number outside the enum gives an empty optional here, while the JSON reader below
    // throws for the same kind of input.
    EXPECT_FALSE(GraphGranularity::fromRawValue(4));
    EXPECT_FALSE(GraphGranularity::fromRawValue(-1));
    EXPECT_EQ(GraphGranularity::fromJsonValue(QJsonValue(2), "g"), GraphGranularity::year);
    EXPECT_THROW(GraphGranularity::fromJsonValue(QJsonValue(7), "g"), json::DecodingError);
    // A fraction is refused and not cut down to 1.
    EXPECT_THROW(GraphGranularity::fromJsonValue(QJsonValue(1.5), "g"), json::DecodingError);
    EXPECT_THROW(GraphGranularity::fromJsonValue(QJsonValue("day"), "g"), json::DecodingError);
}

TEST(GraphGranularity, Buckets) {
    // Both ends of a range are inclusive, so equal dates still make one bucket.
    EXPECT_EQ(texts(GraphGranularity(GraphGranularity::day).buckets("2025-03-05", "2025-03-05")),
              QStringList({"2025-03-05..2025-03-05 Mar 5"}));
    // A start later than the end yields an empty list and no error.
    EXPECT_TRUE(GraphGranularity(GraphGranularity::week).buckets("2025-03-06", "2025-03-05").isEmpty());
    // Wednesday to the next Tuesday: two weeks cut to the range.
    EXPECT_EQ(texts(GraphGranularity(GraphGranularity::week).buckets("2025-03-05", "2025-03-11")),
              QStringList({"2025-03-05..2025-03-09 Mar 5", "2025-03-10..2025-03-11 Mar 10"}));
    // The buckets are cut to the range but the label still names the whole month: the first one
    // covers only December 15 to 31 and reads "December 2024".
    EXPECT_EQ(texts(GraphGranularity(GraphGranularity::month).buckets("2024-12-15", "2025-01-10")),
              QStringList({"2024-12-15..2024-12-31 December 2024", "2025-01-01..2025-01-10 January 2025"}));
    EXPECT_EQ(texts(GraphGranularity(GraphGranularity::month).buckets("2024-12-15", "2025-01-10"), true),
              QStringList({"2024-12-15..2024-12-31 Dec\n2024", "2025-01-01..2025-01-10 Jan\n2025"}));
    // These day labels cross a year boundary and carry the year on a second line, which the plain
    // day label "Mar 5" above does not.
    EXPECT_EQ(texts(GraphGranularity(GraphGranularity::day).buckets("2024-12-31", "2025-01-01"), true),
              QStringList({"2024-12-31..2024-12-31 Dec 31\n2024", "2025-01-01..2025-01-01 Jan 1\n2025"}));
    // Only the outer buckets are cut. 2024 lies wholly inside the range and keeps all its days,
    // from January 1 to December 31.
    EXPECT_EQ(texts(GraphGranularity(GraphGranularity::year).buckets("2023-06-01", "2025-02-01")),
              QStringList({"2023-06-01..2023-12-31 2023", "2024-01-01..2024-12-31 2024",
                           "2025-01-01..2025-02-01 2025"}));
    // Far-off ends make no endless list.
    EXPECT_TRUE(GraphGranularity(GraphGranularity::day).buckets("0001-01-01", "9999-12-31").isEmpty());
}

TEST(GraphGranularity, Choices) {
    using G = GraphGranularity;
    using L = QList<GraphGranularity>;
    // The first argument sets which sizes are offered. Week is there at 6 but not at 0, month is
    // there at 92, and year is there at 365.
    EXPECT_EQ(G::choices(0, std::nullopt), L({G::day}));
    EXPECT_EQ(G::choices(6, std::nullopt), L({G::day, G::week}));
    EXPECT_EQ(G::choices(92, std::nullopt), L({G::day, G::week, G::month}));
    // One step past 92 takes day out of the list, so these two lines pin the exact limit.
    EXPECT_EQ(G::choices(93, std::nullopt), L({G::week, G::month}));
    // The second argument keeps a size on offer that the limit would drop. 200 is past the day
    // limit, yet day stays because it is passed in, and the list keeps its usual order.
    EXPECT_EQ(G::choices(200, G::day), L({G::day, G::week, G::month}));
    EXPECT_EQ(G::choices(365, std::nullopt), L({G::week, G::month, G::year}));
}

TEST(GraphRangePreset, DateRanges) {
    // One row is a preset, the first and last day of the data, and the text that range() should
    // return for them.
    struct Case {
        GraphRangePreset preset;
        const char* earliest;
        const char* latest;
        const char* expected;
    };
    // Ranges count both ends, so seven days up to March 10 start on March 4. Two years back from
    // February 29, 2024 is the end of February 2022, and the span starts a day later, on March 1.
    // Weeks run Monday to Sunday, and the week holding the last day is not used even when that day
    // is its Sunday: March 9 gives February 24 to March 2. A start before the data moves up to the
    // first day.
    const Case cases[] = {
        {Kind::last7Days, "2025-01-01", "2025-03-10", "2025-03-04 2025-03-10"},
        {Kind::last7Days, "2025-03-08", "2025-03-10", "2025-03-08 2025-03-10"},
        {GraphRangePreset::lastYears(2), "2000-01-01", "2024-02-29", "2022-03-01 2024-02-29"},
        {Kind::lastWeek, "2025-01-01", "2025-03-10", "2025-03-03 2025-03-09"},
        {Kind::lastWeek, "2025-01-01", "2025-03-09", "2025-02-24 2025-03-02"},
        {Kind::lastMonth, "2025-01-01", "2025-03-01", "2025-02-01 2025-02-28"},
        {Kind::lastMonth, "2024-01-01", "2024-03-15", "2024-02-01 2024-02-29"},
        {Kind::previousYear, "2020-01-01", "2025-06-30", "2024-01-01 2024-12-31"},
        {Kind::previousYear, "2024-05-01", "2025-06-30", "2024-05-01 2024-12-31"},
        {Kind::yearToDate, "2020-01-01", "2025-06-30", "2025-01-01 2025-06-30"},
        {Kind::lifetime, "2023-02-03", "2025-06-30", "2023-02-03 2025-06-30"},
        // The whole span before the data: no range at all.
        {Kind::lastMonth, "2025-03-05", "2025-03-10", "none"},
    };
    // The preset's title goes into the failure message, since the rows share one assertion.
    for (const auto& c : cases)
        EXPECT_EQ(range(c.preset, c.earliest, c.latest), c.expected) << c.preset.title().toStdString();
}

TEST(GraphRangePreset, TitlesAndEquality) {
    EXPECT_EQ(GraphRangePreset::lastYears(1).title(), "Last 1 Years");
    // The shown title differs from the enum name: lastWeek reads "Previous Week".
    EXPECT_EQ(GraphRangePreset(Kind::lastWeek).title(), "Previous Week");
    EXPECT_EQ(GraphRangePreset(Kind::yearToDate).title(), "Year to Date");
    EXPECT_EQ(GraphRangePreset::lastYears(2), GraphRangePreset::lastYears(2));
    // The number of years is part of a preset's identity, so presets with different counts must
    // not compare equal.
    EXPECT_NE(GraphRangePreset::lastYears(2), GraphRangePreset::lastYears(3));
    // Unequal values may share a hash in general. This pair must differ, which shows that the year
    // count goes into the hash.
    EXPECT_NE(qHash(GraphRangePreset::lastYears(2)), qHash(GraphRangePreset::lastYears(3)));
}

TEST(GraphRangeChoice, Options) {
    using P = GraphRangePreset;
    using L = QList<GraphRangePreset>;
    // Even a single day of data offers the seven-day preset, though its range is cut to that one
    // day. Lifetime closes the list.
    EXPECT_EQ(GraphRangeChoice::options("2025-03-10", "2025-03-10"),
              L({P(Kind::last7Days), P(Kind::lifetime)}));
    // The data covers two years and about four months, so two full years fit and three do not.
    const L long_ = GraphRangeChoice::options("2023-03-01", "2025-06-30");
    EXPECT_TRUE(long_.contains(P::lastYears(2)));
    EXPECT_FALSE(long_.contains(P::lastYears(3)));
    EXPECT_TRUE(long_.contains(P(Kind::previousYear)));
    EXPECT_TRUE(long_.contains(P(Kind::yearToDate)));
    // The order is part of the check: rolling spans from short to long, then calendar spans, then
    // lifetime. One year appears as last365Days and not as lastYears(1).
    EXPECT_EQ(long_, L({P(Kind::last7Days), P(Kind::last30Days), P(Kind::last90Days), P(Kind::last365Days),
                        P::lastYears(2), P(Kind::lastWeek), P(Kind::lastMonth), P(Kind::previousYear),
                        P(Kind::yearToDate), P(Kind::lifetime)}));
    // Twenty days within one year: no month, no calendar year presets.
    EXPECT_EQ(GraphRangeChoice::options("2025-03-01", "2025-03-21"),
              L({P(Kind::last7Days), P(Kind::last30Days), P(Kind::lastWeek), P(Kind::lifetime)}));
}

TEST(EvenlySpacedIndices, Cases) {
    using L = QList<qsizetype>;
    // The first and last index are both kept and the rest are rounded: a step of 3 / 2 = 1.5 gives
    // 0, 1.5 and 3, and 1.5 rounds up to 2.
    EXPECT_EQ(evenlySpacedIndices(4, 3), L({0, 2, 3}));
    EXPECT_EQ(evenlySpacedIndices(10, 4), L({0, 3, 6, 9}));
    // Asking for more indices than there are items gives each index once, with no repeats.
    EXPECT_EQ(evenlySpacedIndices(3, 5), L({0, 1, 2}));
    // A single pick has no second end to space towards, so it is the first index.
    EXPECT_EQ(evenlySpacedIndices(5, 1), L({0}));
    EXPECT_TRUE(evenlySpacedIndices(0, 3).isEmpty());
    EXPECT_TRUE(evenlySpacedIndices(3, 0).isEmpty());
}
