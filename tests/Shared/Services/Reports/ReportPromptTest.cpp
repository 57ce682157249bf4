// The report prompt's fixed lines with and without tools, its period labels, and the reading of the
// AI's answer into the card summary and the report body.
#include <gtest/gtest.h>

#include "Services/Reports/ReportPrompt.h"

namespace orv {
namespace {

// The adjacent literals join into one line with no line feed in it; the line feed count below
// relies on that.
const QString kToolsLine = QString::fromUtf8(
    "You have read-only tools over the same data (the orvenna MCP server). Use them only to drill into "
    "something "
    "the digest raises — a territory, a source, a day, an event — never to re-derive the digest's own "
    "figures. "
    "Keep tool use brief.");

TEST(ReportPrompt, LinesWithAndWithoutTools) {
    // The week crosses New Year, so its label has to show both years wherever the prompt repeats
    // it.
    const ReportPeriod week{ReportCadence::weekly, "2025-12-29", "2026-01-04"};
    const QString with = ReportPrompt::prompt("Acme Notes", week, "DIGEST", true);
    const QString without = ReportPrompt::prompt("Acme Notes", week, "DIGEST", false);
    EXPECT_TRUE(with.contains("the report if web access fails.\n" + kToolsLine +
                              "\n\nDATA\n\nDIGEST\n\nOUTPUT FORMAT"));
    // Cutting out the tools line with the line feed before it must give the other prompt exactly.
    // Any further text that depends on the flag would break this comparison.
    QString removed = with;
    removed.remove("\n" + kToolsLine);
    EXPECT_EQ(removed, without);
    EXPECT_EQ(without.count('\n') + 1, with.count('\n'));

    EXPECT_TRUE(with.startsWith("You are writing an App Store analytics report for an app's developer."));
    EXPECT_TRUE(with.contains("no hype.\n"));
    EXPECT_TRUE(
        with.contains("in plain words instead.\n\nORVENNA ANALYTICS CORE\n\n- App Store Connect Analytics"));
    EXPECT_TRUE(
        with.contains("\n\n\nTHIS REPORT\n"));  // the knowledge ends with two line feeds, then the empty line
    EXPECT_TRUE(with.contains(QString::fromUtf8(
        "\nThis is the weekly report for the app “Acme Notes”, covering Dec 29, 2025 – Jan 4, 2026.\n\n")));
    // The AI is told to begin the report with a level-1 heading, and parseAnswer splits its answer
    // at such a heading. A change to the heading level has to be made on both sides.
    EXPECT_TRUE(with.contains(QString::fromUtf8(
        "starting with a level-1 heading: “# Acme Notes — Weekly Report, Dec 29, 2025 – Jan 4, 2026”.\n")));
    EXPECT_TRUE(
        with.contains(QString::fromUtf8("in this order: “Summary”, “Downloads & Visibility”, “Usage & "
                                        "Engagement”, “Sales, Subscriptions & Refunds”, “Ratings”, “Where "
                                        "Downloads Came From”, “Watch Items”. Omit a section")));
    // The example is a fenced block with the tag orvenna-chart around one line of JSON, each line
    // feed included.
    EXPECT_TRUE(
        with.contains("like this:\n```orvenna-chart\n{\"type\":\"line\",\"metric\":\"totalDownloads\","
                      "\"title\":\"Downloads through the week\"}\n```\nFor a composition chart add"));
    // endsWith fixes the names, their order and the fact that nothing follows them, so a metric
    // added to the allowed list must be added here too.
    EXPECT_TRUE(
        with.endsWith("Allowed metrics: impressions, uniqueImpressions, pageViews, totalDownloads, "
                      "firstTimeDownloads, redownloads, preOrders, units, sales, proceeds, refunds, "
                      "refundedSales, installations, deletions, crashes, appStoreSessions, crashRate, "
                      "crashingDevicesPerDay, uniqueDevicesPerDay, appStoreTimePerSessionSeconds, "
                      "appStoreSessionsPerActiveDevice, newUserOptInRate, activeSubscriptions, "
                      "paidSubscriptions, freeTrials, ratingCount, newRatings, ratingsPerThousand, "
                      "tapThroughRate, pageConversionRate, conversionRate, payingUsersPerDay, "
                      "salesPerDownload, salesPerDay. If a useful chart cannot be made from those choices, "
                      "omit it rather than inventing data."));

    EXPECT_TRUE(ReportPrompt::prompt("A", {ReportCadence::monthly, "2026-03-01", "2026-03-31"}, "", false)
                    .contains("monthly report for the app “A”, covering March 2026."));
    // With an empty digest the two line feeds before it and the two after it meet, which makes
    // four.
    EXPECT_TRUE(ReportPrompt::prompt("A", {ReportCadence::annual, "2025-01-01", "2025-12-31"}, "", false)
                    .contains("\nDATA\n\n\n\nOUTPUT FORMAT"));
}

TEST(ReportPrompt, AnswerParsing) {
    struct Case {
        const char* answer;
        std::optional<ReportPrompt::Answer> expected;
    };
    // The summary is the paragraph directly above the first level-1 heading, so the chatty opening
    // line is dropped. Bold marks and outer quotes are stripped, a spaced em dash becomes "; " and
    // an unspaced one ";". The body keeps its inner line endings but loses its indent and trailing
    // blank lines. There is no answer when the text above the title is absent, is a heading or is
    // empty once stripped, or when no level-1 heading exists.
    const Case cases[] = {
        {"# Title\nbody", std::nullopt},
        {"\n\n# Title\nbody", std::nullopt},
        {"Sure, here it is.\n\n**Downloads rose 12% — a record week**\n\n  # Title\r\nText\n\nAfter.\n\n",
         ReportPrompt::Answer{"Downloads rose 12%; a record week", "# Title\r\nText\n\nAfter."}},
        {"“Steady—quiet.”\n# T", ReportPrompt::Answer{"Steady;quiet.", "# T"}},
        {"**\"\"**\n# T", std::nullopt},
        {"## Heading\n# T", std::nullopt},
        {"Summary\n## Only level two", std::nullopt},
        {"Summary\n#NoBlank\n# Real\nx", std::nullopt},  // the line above the title starts with "#"
    };
    for (const Case& c : cases) {
        const auto parsed = ReportPrompt::parseAnswer(QString::fromUtf8(c.answer));
        // Both sides are optional, so one comparison covers rejected answers as well as the two
        // fields of accepted ones.
        EXPECT_EQ(parsed, c.expected) << c.answer;
    }
}

}  // namespace
}  // namespace orv
