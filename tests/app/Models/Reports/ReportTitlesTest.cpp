// The words around a report: its window title, subtitle and save name for each cadence.
#include <gtest/gtest.h>

#include "app/Models/Reports/ReportTitles.h"
#include "support/InsightBuilders.h"

namespace {

// Builds a report insight from its kind and its day, the last day of the period covered.
orv::Insight report(const char* kind, const char* day) {
    return orvtest::InsightCard(kind, day);
}

TEST(ReportTitlesTest, TitleSubtitleAndSaveName) {
    struct Case {
        const char* kind;
        const char* day;
        const char* app;
        const char* title;
        const char* subtitle;
        const char* documentName;
    };
    // The period is worked out backwards from its last day: a week ending 2024-03-10 starts six
    // days earlier, on Mar 4. Monthly and annual titles need just the month or year. The save name
    // keeps the full date, and the slash in "Sun/Moon" becomes a hyphen there, while the window
    // title keeps it, because a slash would split a file name into folders.
    const std::vector<Case> cases = {
        {"weeklyReport", "2024-03-10", "Tally", "Tally — Weekly Report — Mar 4 – 10, 2024",
         "Weekly Report, Mar 4 – 10, 2024", "Tally Weekly Report 2024-03-10"},
        {"monthlyReport", "2024-02-29", "Tally", "Tally — Monthly Report — February 2024",
         "Monthly Report, February 2024", "Tally Monthly Report 2024-02-29"},
        {"annualReport", "2023-12-31", "Sun/Moon", "Sun/Moon — Annual Report — 2023", "Annual Report, 2023",
         "Sun-Moon Annual Report 2023-12-31"},
    };
    for (const Case& c : cases) {
        const orv::ReportTitles titles =
            orv::ReportTitles::of(report(c.kind, c.day), QString::fromUtf8(c.app));
        // The expected texts hold long dashes, so they are decoded as UTF-8 explicitly.
        EXPECT_EQ(titles.windowTitle, QString::fromUtf8(c.title)) << c.kind;
        EXPECT_EQ(titles.subtitle, QString::fromUtf8(c.subtitle)) << c.kind;
        EXPECT_EQ(titles.documentName, QString::fromUtf8(c.documentName)) << c.kind;
    }
    EXPECT_EQ(orv::ReportTitles::cadenceParameter(report("monthlyReport", "2024-02-29")),
              QStringLiteral("monthly"));
    // An insight that is not a periodic report has no cadence and is given as "unknown" instead of
    // an empty text.
    EXPECT_EQ(orv::ReportTitles::cadenceParameter(report("firstSale", "2024-02-29")),
              QStringLiteral("unknown"));
}

}  // namespace
