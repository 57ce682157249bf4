/*
 * Checks how report periods are computed from a day, read back from insight identifiers and
 * titled, and how territory codes become names and flags. Periods are compared whole, by cadence,
 * start and end, through the small period helper. The expected days are written out as text, so
 * the tests do not repeat the date arithmetic they check.
 */
#include <gtest/gtest.h>

#include "Catalog/BreakdownDimension.h"
#include "Catalog/ReportPeriod.h"
#include "Catalog/Territories.h"
#include "platform/JsonCoding.h"

using namespace orv;

namespace {

ReportPeriod period(ReportCadence cadence, const char* start, const char* end) {
    return {cadence, QString::fromLatin1(start), QString::fromLatin1(end)};
}

TEST(ReportPeriod, LastCompletePeriodEndsBeforeTheCurrentOne) {
    struct Case {
        ReportCadence cadence;
        const char* asOf;
        const char* start;
        const char* end;
    };
    // A period counts as complete only once its last day is over. Weeks run Monday to Sunday, so
    // 2024-01-03 falls in the week begun on January 1 and the answer lies wholly in 2023.
    const Case cases[] = {
        {ReportCadence::weekly, "2024-03-10", "2024-02-26", "2024-03-03"},  // a Sunday: still the week before
        {ReportCadence::weekly, "2024-03-11", "2024-03-04", "2024-03-10"},  // a Monday
        {ReportCadence::weekly, "2024-01-03", "2023-12-25", "2023-12-31"},
        {ReportCadence::monthly, "2024-03-01", "2024-02-01", "2024-02-29"},
        {ReportCadence::monthly, "2024-01-15", "2023-12-01", "2023-12-31"},
        {ReportCadence::annual, "2024-06-30", "2023-01-01", "2023-12-31"},
        {ReportCadence::annual, "2024-01-01", "2023-01-01", "2023-12-31"},
        {ReportCadence::annual, "", "-001-01-01",
         "-001-12-31"},  // no readable year: year 0, so the year before is -1
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReportPeriod::lastComplete(c.cadence, QString::fromLatin1(c.asOf)),
                  period(c.cadence, c.start, c.end))
            << c.cadence.rawValue().toStdString() << " " << c.asOf;
}

TEST(ReportPeriod, PeriodEndingBeforeADay) {
    // The end is the day before the given one and the start is the first of the end's month: March
    // 15 gives March 1 to 14.
    EXPECT_EQ(ReportPeriod::endingBefore(ReportCadence::monthly, QStringLiteral("2024-03-15")),
              period(ReportCadence::monthly, "2024-03-01", "2024-03-14"));
    // On the first of a month the day before lies in the previous month, so the whole of February
    // comes back, leap day included.
    EXPECT_EQ(ReportPeriod::endingBefore(ReportCadence::monthly, QStringLiteral("2024-03-01")),
              period(ReportCadence::monthly, "2024-02-01", "2024-02-29"));
    // Here a week is the seven days up to the end, not Monday to Sunday: March 8, 2024 is a
    // Friday.
    EXPECT_EQ(ReportPeriod::endingBefore(ReportCadence::weekly, QStringLiteral("2024-03-15")),
              period(ReportCadence::weekly, "2024-03-08", "2024-03-14"));
    // The annual form steps back to the full calendar year instead of giving the part of 2024
    // already passed.
    EXPECT_EQ(ReportPeriod::endingBefore(ReportCadence::annual, QStringLiteral("2024-03-15")),
              period(ReportCadence::annual, "2023-01-01", "2023-12-31"));
}

TEST(ReportPeriod, ReadBackFromReportInsightIdentifiers) {
    // The identifier holds only the end day; the start is worked out from the cadence, here six
    // days earlier.
    EXPECT_EQ(ReportPeriod::fromReportInsightID(QStringLiteral("weeklyReport||2024-03-10")),
              period(ReportCadence::weekly, "2024-03-04", "2024-03-10"));
    EXPECT_EQ(ReportPeriod::fromReportInsightID(QStringLiteral("monthlyReport||2024-02-29")),
              period(ReportCadence::monthly, "2024-02-01", "2024-02-29"));
    EXPECT_EQ(ReportPeriod::fromReportInsightID(QStringLiteral("annualReport||2023-12-31")),
              period(ReportCadence::annual, "2023-01-01", "2023-12-31"));
    // Refused in turn: a filled middle part, an extra part, a kind that is no report, wrong case,
    // a single separator and an empty text.
    for (const char* id :
         {"weeklyReport|x|2024-03-10", "weeklyReport||2024-03-10|x", "helpDataTiming||2024-03-10",
          "WeeklyReport||2024-03-10", "weeklyReport|2024-03-10", ""})
        EXPECT_FALSE(ReportPeriod::fromReportInsightID(QString::fromLatin1(id))) << id;

    // The identifier an insight is given reads back as the period it announces.
    const ReportPeriod week = ReportPeriod::lastComplete(ReportCadence::weekly, QStringLiteral("2024-03-13"));
    EXPECT_EQ(ReportPeriod::fromReportInsightID(QStringLiteral("weeklyReport||") + week.end), week);
}

TEST(ReportPeriod, Titles) {
    // The weekly title writes the end year and names a shared month once, the same form spanLabel
    // gives.
    EXPECT_EQ(period(ReportCadence::weekly, "2024-03-04", "2024-03-10").title(),
              QStringLiteral("Weekly report: Mar 4 \u2013 10, 2024"));
    EXPECT_EQ(period(ReportCadence::weekly, "2023-12-25", "2023-12-31").title(),
              QStringLiteral("Weekly report: Dec 25 \u2013 31, 2023"));
    EXPECT_EQ(period(ReportCadence::monthly, "2024-03-01", "2024-03-31").title(),
              QStringLiteral("Monthly report: March 2024"));
    EXPECT_EQ(period(ReportCadence::annual, "2023-01-01", "2023-12-31").title(),
              QStringLiteral("Annual report: 2023"));
    // "soon" is no day, so its year reads as 0, as with dayComponents; the title is still written.
    EXPECT_EQ(period(ReportCadence::annual, "soon", "").title(), QStringLiteral("Annual report: 0"));
}

TEST(ReportPeriod, CadenceTextForm) {
    QStringList names;
    for (ReportCadence c : ReportCadence::allCases()) names << c.rawValue();
    // Pins both the spelling and the order of the cadences.
    EXPECT_EQ(names, QStringList({"weekly", "monthly", "annual"}));
    EXPECT_EQ(json::Coder<ReportCadence>::decode(QJsonValue(QStringLiteral("annual")), QString()),
              ReportCadence(ReportCadence::annual));
    EXPECT_THROW(json::Coder<ReportCadence>::decode(QJsonValue(QStringLiteral("daily")), QString()),
                 json::DecodingError);
}

TEST(Territories, NamesTakeAnArticleWhereEnglishNeedsOne) {
    const std::pair<const char*, const char*> cases[] = {
        {"US", "the United States"},
        {"GB", "the United Kingdom"},
        {"NL", "the Netherlands"},
        {"AE", "the United Arab Emirates"},
        {"PH", "the Philippines"},
        {"DE", "Germany"},
        {"de", "Germany"},
        {"FR", "France"},
        {"", "Unknown"},
        {"XX", "XX"},  // unknown codes stay as they are
    };
    // Lower-case "de" finds the same name as "DE", and an empty code reads "Unknown".
    for (const auto& [code, expected] : cases)
        EXPECT_EQ(territoryNameWithArticle(QString::fromLatin1(code)), QString::fromUtf8(expected)) << code;
}

TEST(Territories, DisplayValuesOfCategories) {
    const BreakdownDimension territory = BreakdownDimension::territory;
    EXPECT_EQ(territory.displayValue(QStringLiteral("US")), QStringLiteral("United States"));
    // "Q1" and "en_US" are not territory codes, so they come back unchanged.
    EXPECT_EQ(territory.displayValue(QStringLiteral("Q1")), QStringLiteral("Q1"));
    EXPECT_EQ(territory.displayValue(QStringLiteral("en_US")), QStringLiteral("en_US"));
    // Only the territory dimension translates codes; the same text under device stays as it is.
    EXPECT_EQ(BreakdownDimension(BreakdownDimension::device).displayValue(QStringLiteral("US")),
              QStringLiteral("US"));
    // An empty category reads "Unknown" in the territory dimension and in the others tried here.
    for (BreakdownDimension d :
         {BreakdownDimension::source, BreakdownDimension::territory, BreakdownDimension::appVersion})
        EXPECT_EQ(d.displayValue(QString()), QStringLiteral("Unknown"));
}

TEST(Territories, FlagsForKnownTwoLetterCodes) {
    // A flag is two regional indicator symbols, one per letter, counted from U+1F1E6 for A: U is
    // 20 further on, U+1F1FA, and S is 18 further on, U+1F1F8.
    const QString us = QString::fromUcs4(U"\U0001F1FA\U0001F1F8");
    EXPECT_EQ(territoryFlag(QStringLiteral("us")), us);
    EXPECT_EQ(territoryFlag(QStringLiteral("US")), us);
    EXPECT_EQ(territoryFlag(QStringLiteral("de")), territoryFlag(QStringLiteral("DE")));
    EXPECT_EQ(territoryFlag(QStringLiteral("DE")), QString::fromUcs4(U"\U0001F1E9\U0001F1EA"));
    // "XX" has the right shape but is no known territory, so two letters alone are not enough; the
    // others fail on length or on a digit.
    for (const char* code : {"DEU", "D1", "XX", "", "D", "1A"})
        EXPECT_FALSE(territoryFlag(QString::fromLatin1(code))) << code;
}

}  // namespace
