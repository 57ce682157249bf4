/*
 * Exercises the values behind an insight's presentation: charts, quiet periods, 30-day record
 * trends and the presentation that holds them. Small builders produce a valid sample, and the
 * tests bend one property at a time and compare isWellFormed() with the expected answer. Further
 * tests pin the texts shown to the user, namely formatted numbers, captions, durations and day
 * ranges. The last test takes a full presentation through JSON and back, then checks which error
 * and which path a bad document reports.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>

#include "Model/Insights/InsightPresentation.h"
#include "platform/DayMath.h"
#include "support/RecordTestSupport.h"

using namespace orv;
using namespace orvtest;

namespace {

using Style = InsightChart::Style;
using Unit = InsightChart::Unit;
using Source = InsightRecordTrend::TrafficSource;

constexpr double kInf = std::numeric_limits<double>::infinity();

// Goes through the day number, so month ends need no care here: "2024-03-28" plus 7 gives
// "2024-04-04" in the same zero-padded form.
QString plusDays(const QString& day, qint64 n) {
    return DayMath::dayString(DayMath::dayNumber(day) + n);
}

// `count` points a week apart from 2024-03-04, values 1, 2, 3...
QList<InsightChart::Point> weekly(int count) {
    QList<InsightChart::Point> points;
    // Labels differ from point to point because a repeated label makes a chart malformed. For i =
    // 2 the point is "w2", value 3, day 2024-03-18.
    for (int i = 0; i < count; ++i)
        points.append({QStringLiteral("w%1").arg(i), double(i + 1), plusDays("2024-03-04", 7 * i)});
    return points;
}

// Title is fixed and the string before the threshold is left empty. The accepted cases below
// therefore also show that this empty string is allowed, while an empty title is not.
InsightChart chart(Style style, Unit unit, QList<InsightChart::Point> points,
                   std::optional<double> threshold = {}) {
    return InsightChart{style, "Downloads", unit, std::move(points), "", threshold};
}

// Points without a day. Comparison and sale-split charts accept them, whereas a weekly trend needs
// a day on each point.
QList<InsightChart::Point> pair(double a = 10, double b = 20) {
    return {{"Before", a, {}}, {"After", b, {}}};
}

// 30 consecutive days from 2024-03-01 holding `values` (missing entries unreported).
InsightRecordTrend trend(const QList<std::optional<double>>& values, double previousBest,
                         std::optional<Source> source = {}, std::optional<bool> browse = {}) {
    InsightRecordTrend t;
    // The result has 30 dated points whatever the length of `values`; entries past the end become
    // nullopt and entries beyond 30 are ignored. An empty list gives 30 days, 2024-03-01 to
    // 2024-03-30, with nothing reported.
    for (int i = 0; i < 30; ++i)
        t.points.append({plusDays("2024-03-01", i), i < values.size() ? values[i] : std::nullopt});
    t.previousBest = previousBest;
    t.trafficSource = source;
    t.browseImpressions = browse;
    return t;
}

// A count below 30 leaves the tail of the trend unreported: filled(10, 28) has values at indices 0
// to 27, and trend() then fills 28 and 29 with nullopt.
QList<std::optional<double>> filled(double value, qsizetype count = 30) {
    return QList<std::optional<double>>(count, value);
}

// Each row is meant to differ from an accepted chart in one respect, so a failing row points at
// the rule that changed. Keep that property when adding rows.
TEST(InsightChart, WellFormedness) {
    auto ratings = [](QList<double> values, QList<QString> days, std::optional<double> threshold) {
        QList<InsightChart::Point> points;
        // The loop follows `values`, so `days` may be longer, as when fiveDays serves two or three
        // ratings, but must not be shorter or days[i] reads past the end.
        for (qsizetype i = 0; i < values.size(); ++i) points.append({QString::number(i), values[i], days[i]});
        return chart(Style::averageRating, Unit::stars, points, threshold);
    };
    // Gaps of 1, 3, 4 and 23 days: rating averages need rising days but not an even spacing,
    // unlike the weekly trend.
    const QList<QString> fiveDays = {"2024-03-01", "2024-03-02", "2024-03-05", "2024-03-09", "2024-04-01"};
    // Takes the points by value and returns the changed copy, so rows do not affect each other.
    // Passing {} as the day removes it.
    auto withDay = [](QList<InsightChart::Point> points, qsizetype i, std::optional<QString> day) {
        points[i].day = day;
        return points;
    };
    // Sets label and value together. The rows using it pass the valid value 3, which leaves the
    // label as the sole reason for rejection.
    auto renamed = [](QList<InsightChart::Point> points, qsizetype i, QString label, double value) {
        points[i].label = label;
        points[i].value = value;
        return points;
    };
    struct Case {
        const char* name;
        InsightChart chart;
        bool wellFormed;
    };
    // The first rows probe both ends of the point count: a weekly trend takes 2 to 32 points,
    // while other styles fix their own number, such as 2 for a comparison. Ratings and their
    // threshold must lie within 1 to 5, ends included, and sale-split shares may not exceed 1. NaN
    // needs its own row because a test like `value < 0` is false for it; negative zero passes
    // because it compares equal to zero.
    const Case cases[] = {
        {"1 point", chart(Style::weeklyTrend, Unit::count, weekly(1)), false},
        {"2 points", chart(Style::weeklyTrend, Unit::count, weekly(2)), true},
        {"32 points", chart(Style::weeklyTrend, Unit::count, weekly(32)), true},
        {"33 points", chart(Style::weeklyTrend, Unit::count, weekly(33)), false},
        {"comparison of 2", chart(Style::comparison, Unit::count, pair()), true},
        {"comparison of 3", chart(Style::comparison, Unit::count, weekly(3)), false},
        {"bars of 3", chart(Style::bars, Unit::count, weekly(3)), false},
        {"ratingWeeks of 3", chart(Style::ratingWeeks, Unit::count, weekly(3)), true},
        {"ratingWeeks of 2", chart(Style::ratingWeeks, Unit::count, weekly(2)), false},
        {"threeWeeks of 4", chart(Style::threeWeeks, Unit::count, weekly(4)), false},
        {"weeklyTrend of 5", chart(Style::weeklyTrend, Unit::count, weekly(5)), true},
        {"weekly point without day", chart(Style::weeklyTrend, Unit::count, withDay(weekly(3), 1, {})),
         false},
        {"weekly days 6 apart", chart(Style::weeklyTrend, Unit::count, withDay(weekly(2), 1, "2024-03-10")),
         false},
        {"weekly day not canonical",
         chart(Style::weeklyTrend, Unit::count, withDay(weekly(2), 0, "2024-2-26")), false},
        {"average without threshold", ratings({1, 2, 3, 4, 5}, fiveDays, {}), false},
        {"average threshold 0.5", ratings({1, 2, 3, 4, 5}, fiveDays, 0.5), false},
        {"average value 5.5", ratings({1, 2, 5.5}, fiveDays, 4), false},
        {"average threshold 5, values 1 to 5", ratings({1, 2, 3, 4, 5}, fiveDays, 5), true},
        {"average on equal days", ratings({4, 4.5}, {"2024-03-01", "2024-03-01"}, 4), false},
        {"average with unit decimal",
         chart(Style::averageRating, Unit::decimal, ratings({4, 4.5}, fiveDays, 4).points, 4), false},
        {"sale split 0.6 / 0.4", chart(Style::saleSplit, Unit::percent, pair(0.6, 0.4)), true},
        {"sale split in count", chart(Style::saleSplit, Unit::count, pair(0.6, 0.4)), false},
        {"sale split 1.2", chart(Style::saleSplit, Unit::percent, pair(1.2, 0.4)), false},
        {"same label twice", chart(Style::comparison, Unit::count, renamed(pair(), 1, "Before", 3)), false},
        {"empty label", chart(Style::comparison, Unit::count, renamed(pair(), 1, "", 3)), false},
        {"negative value", chart(Style::comparison, Unit::count, pair(-1, 3)), false},
        {"infinite value", chart(Style::comparison, Unit::count, pair(kInf, 3)), false},
        {"NaN value", chart(Style::comparison, Unit::count, pair(std::nan(""), 3)), false},
        {"negative zero", chart(Style::comparison, Unit::count, pair(-0.0, 3)), true},
        {"empty title", InsightChart{Style::comparison, "", Unit::count, pair(), "", {}}, false},
    };
    // EXPECT rather than ASSERT, so one wrong row does not hide the rest; the name identifies it
    // in the output.
    for (const Case& c : cases) EXPECT_EQ(c.chart.isWellFormed(), c.wellFormed) << c.name;
}

// Formatting is driven by the unit alone here: the style and points stay the same in all rows and
// the value is passed to format() separately.
TEST(InsightChart, ValueTexts) {
    struct Case {
        Unit unit;
        double value;
        const char* text;
    };
    // Counts round halves away from zero, so 2.5 gives 3 and -2.5 gives -3, and -0.4 becomes "0"
    // without a minus sign. Thousands are grouped for counts and money but not for decimals.
    // Seconds are shown in minutes, 90 / 60 = 1.5, and money puts the sign before the dollar. In
    // the last rows 135 s is 2.25 min, an exact tie, which goes to the even digit and gives 2.2.
    const Case cases[] = {
        {Unit::count, 1234.6, "1,235"},
        {Unit::count, 2.5, "3"},
        {Unit::count, -2.5, "-3"},
        {Unit::count, -0.4, "0"},
        {Unit::decimal, 4.26, "4.3"},
        {Unit::decimal, 12345.0, "12345.0"},
        {Unit::percent, 0.1234, "12.3%"},
        {Unit::seconds, 90, "1.5 min"},
        {Unit::money, 1234.5, "$1,234.50"},
        {Unit::money, -3, "-$3.00"},
        {Unit::money, 0, "$0.00"},
        {Unit::stars, 4, "4.0"},
        // The printf forms round as the C library does: an exact binary half goes to the even digit.
        {Unit::decimal, 2.25, "2.2"},
        {Unit::stars, 4.25, "4.2"},
        {Unit::seconds, 135, "2.2 min"},
        {Unit::percent, 0.0125, "1.2%"},
    };
    // The process's numeric locale must not matter (a missing locale leaves "C" in place).
    const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    // German uses a decimal comma, so a formatter that depended on LC_NUMERIC would print "4,3"
    // instead of "4.3" in the second pass.
    for (const char* locale : {"C", "de_DE.UTF-8"}) {
        std::setlocale(LC_NUMERIC, locale);
        for (const Case& c : cases)
            EXPECT_EQ(chart(Style::comparison, c.unit, pair()).format(c.value), QString::fromUtf8(c.text))
                << InsightChart::rawValue(c.unit).toStdString() << " " << c.value << " in " << locale;
    }
    // The locale belongs to the whole process, so it must be put back before other tests run. A
    // failed EXPECT does not leave the function, so this line is reached after a mismatch too.
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(InsightQuietPeriod, WellFormednessAndDuration) {
    // Both ends count, so equal start and end days make a span of 1. With 1 reported day the span
    // is fully covered, hence "consecutive"; the text has no singular form.
    const InsightQuietPeriod oneDay{"2024-03-01", "2024-03-01", 1, 12};
    EXPECT_TRUE(oneDay.isWellFormed());
    EXPECT_EQ(oneDay.durationText(), "for 1 consecutive days");

    // March 1 to 10 spans 10 days. Reporting 7 of them gives the "reported days" wording,
    // reporting all 10 gives "consecutive days".
    const InsightQuietPeriod tenDays{"2024-03-01", "2024-03-10", 7, 12};
    EXPECT_TRUE(tenDays.isWellFormed());
    EXPECT_EQ(tenDays.durationText(), "for 7 reported days");
    EXPECT_EQ((InsightQuietPeriod{"2024-03-01", "2024-03-10", 10, 12}.durationText()),
              "for 10 consecutive days");

    const InsightQuietPeriod broken[] = {
        {"2024-03-01", "2024-03-01", 2, 12},    // more reported days than the span
        {"2024-03-05", "2024-03-01", 1, 12},    // ends before it starts
        {"2024-03-01", "2024-03-10", 0, 12},    // nothing reported
        {"2024-03-01", "2024-03-10", 3, 0},     // no usual level
        {"2024-03-01", "2024-03-10", 3, kInf},  // no finite usual level
        {"2024-3-01", "2024-03-10", 3, 12},     // not canonical
        {"2024-02-30", "2024-03-10", 3, 12},    // not a calendar day
    };
    for (const auto& period : broken) EXPECT_FALSE(period.isWellFormed()) << period.start.toStdString();
}

// The highlighted point is chosen by one of three rules, depending on the traffic source and the
// browse flag. Well-formedness then tests that chosen point, so a change to the choice also
// changes which trends are accepted.
TEST(InsightRecordTrend, HighlightAndWellFormedness) {
    // Without source: the last point, which must beat the previous best.
    auto rising = filled(10);
    // Index 29 is the last of the 30 days. Its 25 beats a previous best of 20 but not one of 25:
    // equalling the best is not a record.
    rising[29] = 25;
    EXPECT_EQ(trend(rising, 20).highlightedIndex(), 29);
    EXPECT_TRUE(trend(rising, 20).isWellFormed());
    EXPECT_FALSE(trend(rising, 25).isWellFormed());
    // The other days hold 30, above the best of 20, so the missing last value alone causes the
    // refusal. Without a source there is no falling back to an earlier day.
    auto lastMissing = filled(30);
    lastMissing[29] = std::nullopt;
    EXPECT_FALSE(trend(lastMissing, 20).isWellFormed());

    // Latest reading: the last point with a value, which must be at least 0.
    auto zeroLast = filled(10, 28);
    // Index 27 is the last day with a value, as 28 and 29 are unreported. Its 0 is accepted
    // although the previous best is 20, since a latest reading need not be a record.
    zeroLast[27] = 0;
    const auto downloads = trend(zeroLast, 20, Source::downloads);
    EXPECT_EQ(downloads.highlightedIndex(), 27);
    EXPECT_TRUE(downloads.isWellFormed());
    // With no value at all the index falls back to 0, which does not mean that point 0 has a
    // value. Callers must look at isWellFormed() as well.
    EXPECT_EQ(trend({}, 20, Source::search).highlightedIndex(), 0);
    EXPECT_FALSE(trend({}, 20, Source::search).isWellFormed());

    // Records: the largest value, the earliest of equals, strictly above the previous best.
    auto peaks = filled(10);
    // Two equal peaks of 40, at 5 and 12, to show that the earlier one wins.
    peaks[5] = 40;
    peaks[12] = 40;
    EXPECT_EQ(trend(peaks, 30, Source::browse).highlightedIndex(), 5);
    // The browse flag without a source selects the same rule as Source::browse.
    EXPECT_EQ(trend(peaks, 30, {}, true).highlightedIndex(), 5);
    EXPECT_TRUE(trend(peaks, 30, Source::webReferrer).isWellFormed());
    EXPECT_FALSE(trend(peaks, 40, Source::browse).isWellFormed());

    // The run of days itself.
    auto shortTrend = trend(rising, 20);
    shortTrend.points.removeLast();
    EXPECT_FALSE(shortTrend.isWellFormed());
    auto gap = trend(rising, 20);
    // Moves index 10 from 2024-03-11 to 2024-03-12, the day index 11 already holds. The count
    // stays at 30, so it is the day-by-day sequence that fails.
    gap.points[10].day = plusDays(gap.points[10].day, 1);
    EXPECT_FALSE(gap.isWellFormed());
    auto infinite = trend(rising, 20);
    // Index 3 is not the highlighted point, so this shows that the other values are checked for
    // being finite too.
    infinite.points[3].value = kInf;
    EXPECT_FALSE(infinite.isWellFormed());
    EXPECT_FALSE(trend(rising, std::nan("")).isWellFormed());
}

TEST(InsightRecordTrend, CaptionsAndValueTexts) {
    struct Case {
        std::optional<Source> source;
        std::optional<bool> browse;
        std::optional<bool> proceeds;
        const char* caption;
    };
    // Proceeds take precedence when there is no source, even with the browse flag set, and for
    // Source::browse. They do not replace the app-referrer caption.
    const Case cases[] = {
        {{}, {}, {}, "Daily downloads"},
        {{}, true, {}, "Daily browse impressions"},
        {{}, true, true, "Daily proceeds"},
        {Source::browse, {}, {}, "Daily browse impressions"},
        {Source::browse, {}, true, "Daily proceeds"},
        {Source::webReferrer, {}, {}, "Daily web-referrer impressions"},
        {Source::appReferrer, {}, true, "Daily app-referrer impressions"},
        {Source::search, {}, {}, "Daily search impressions"},
        {Source::all, {}, {}, "Daily unique impressions"},
        {Source::downloads, {}, {}, "Daily downloads"},
        {Source::firstTimeDownloads, {}, {}, "Daily first-time downloads"},
    };
    for (const Case& c : cases) {
        // These trends hold no values; the caption depends on the source and flags and not on the
        // points.
        auto t = trend({}, 0, c.source, c.browse);
        t.proceeds = c.proceeds;
        EXPECT_EQ(t.caption(), QString::fromUtf8(c.caption)) << c.caption;
    }
    // The proceeds flag switches the value text from a count to money. A missing value stays
    // missing instead of turning into "0".
    auto money = trend({}, 0);
    money.proceeds = true;
    EXPECT_EQ(money.format(-3), "-$3.00");
    EXPECT_EQ(trend({}, 0).format(1234.6), "1,235");
    EXPECT_EQ(trend({}, 0).format(std::nullopt), std::nullopt);
}

TEST(InsightPresentation, WellFormedness) {
    // The five empty members are chart, quiet period, record trend, arrival downloads and country
    // number. A summary by itself is enough.
    const InsightPresentation plain{"Best day in months", {}, {}, {}, {}, {}};
    EXPECT_TRUE(plain.isWellFormed());

    // Applies the change to a fresh copy of `plain`, so each expectation starts from the same
    // valid value and their order does not matter.
    auto with = [&](auto change) {
        InsightPresentation p = plain;
        change(p);
        return p.isWellFormed();
    };
    // Whitespace alone counts as an empty summary.
    EXPECT_FALSE(with([](auto& p) { p.summary = " \n\t "; }));
    EXPECT_TRUE(with([](auto& p) { p.chart = chart(Style::comparison, Unit::count, pair()); }));
    EXPECT_FALSE(with([](auto& p) { p.chart = chart(Style::comparison, Unit::count, weekly(3)); }));
    // Chart and quiet period are each valid here, with 2 of 2 days reported; it is having both at
    // once that is refused.
    EXPECT_FALSE(with([](auto& p) {
        p.chart = chart(Style::comparison, Unit::count, pair());
        p.quietPeriod = InsightQuietPeriod{"2024-03-01", "2024-03-02", 2, 5};
    }));
    // A malformed part makes the whole presentation malformed. The next line does the same with a
    // trend that has no values.
    EXPECT_FALSE(with([](auto& p) { p.quietPeriod = InsightQuietPeriod{"2024-03-02", "2024-03-01", 1, 5}; }));
    EXPECT_FALSE(with([](auto& p) { p.recordTrend = trend({}, 0); }));
    // Present numbers must be finite and above zero; having none is expressed by leaving the
    // member empty, not by 0.
    EXPECT_FALSE(with([](auto& p) { p.arrivalDownloads = 0; }));
    EXPECT_FALSE(with([](auto& p) { p.arrivalDownloads = kInf; }));
    EXPECT_TRUE(with([](auto& p) { p.arrivalDownloads = 3; }));
    EXPECT_FALSE(with([](auto& p) { p.countryNumber = 0; }));
    EXPECT_TRUE(with([](auto& p) { p.countryNumber = 12; }));
}

TEST(InsightPresentation, RangeLabel) {
    // Equal ends collapse to a single day, and the year is left out of the text.
    EXPECT_EQ(InsightPresentation::rangeLabel("2025-03-03", "2025-03-03"), "Mar 3");
    EXPECT_EQ(InsightPresentation::rangeLabel("2025-03-03", "2025-03-09"),
              QString::fromUtf8("Mar 3\u2013Mar 9"));
    // Text that is no day must still give a non-null string; what it says is left open.
    EXPECT_FALSE(InsightPresentation::rangeLabel("someday", "").isNull());
}

TEST(InsightPresentation, JsonForm) {
    // Fills all six members, so the round trip below covers each of them.
    InsightPresentation full{"Summary",
                             chart(Style::averageRating, Unit::stars, {{"a", 4, "2024-03-01"}}, 4.5),
                             InsightQuietPeriod{"2024-03-01", "2024-03-04", 3, 2.5},
                             trend(filled(5, 3), 4, Source::all),
                             1200,
                             7};
    // An explicit false has to survive encoding and stay distinct from browseImpressions, which is
    // left unset and must be absent from the object.
    full.recordTrend->proceeds = false;
    const QJsonObject object = full.toJson();
    EXPECT_EQ(object.value("chart").toObject().value("style"), QJsonValue("averageRating"));
    EXPECT_EQ(object.value("recordTrend").toObject().value("trafficSource"), QJsonValue("all"));
    EXPECT_FALSE(object.value("recordTrend").toObject().contains("browseImpressions"));
    // filled(5, 3) reports indices 0 to 2, so point 10 has no value and its key is omitted instead
    // of written as null.
    EXPECT_FALSE(
        object.value("recordTrend").toObject().value("points").toArray().at(10).toObject().contains("value"));
    EXPECT_EQ(roundTrip(full), full);

    // Each row gives a name, the document, the expected outcome and, for errors, the path to the
    // offending key, including array indices. A null optional reads like a missing one and unknown
    // keys are ignored. An unknown enum text is dataCorrupted, while a number given as a string is
    // typeMismatch.
    expectDecoding<InsightPresentation>({
        {"summary only, nulls and unknown keys", R"({"summary":"s","chart":null,"countryNumber":null,"x":1})",
         decodes},
        {"no summary", R"({"chart":null})", keyNotFound, "summary"},
        {"unknown style",
         R"({"summary":"s","chart":{"style":"pie","title":"t","unit":"count","points":[],"caption":""}})",
         dataCorrupted, "chart.style"},
        {"unknown unit",
         R"({"summary":"s","chart":{"style":"bars","title":"t","unit":"yen","points":[],"caption":""}})",
         dataCorrupted, "chart.unit"},
        {"point without value",
         R"({"summary":"s","chart":{"style":"bars","title":"t","unit":"count","points":[{"label":"a"}],"caption":""}})",
         keyNotFound, "chart.points[0].value"},
        {"unknown source",
         R"({"summary":"s","recordTrend":{"points":[],"previousBest":1,"trafficSource":"tv"}})",
         dataCorrupted, "recordTrend.trafficSource"},
        {"days as text",
         R"({"summary":"s","quietPeriod":{"start":"a","end":"b","reportedDays":"3","usualPerDay":1}})",
         typeMismatch, "quietPeriod.reportedDays"},
    });

    // JSON has no NaN: the encoder refuses it instead of writing null.
    InsightPresentation nan = full;
    // Changes a copy of the sample that was encoded successfully above, so the NaN is the sole
    // cause of the exception.
    nan.arrivalDownloads = std::nan("");
    EXPECT_THROW(nan.toJson(), json::EncodingError);
}

}  // namespace
