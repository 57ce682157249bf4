// The report data blocks inside a report's Markdown: charts and "At a Glance" highlights read back
// (and bad blocks dropped), the highlights block written after the title, the digest text and the
// portable Markdown of a report.
#include <gtest/gtest.h>

#include <cmath>

#include "Model/Reports/ReportChartMarkup.h"
#include "Model/Reports/ReportHighlightsMarkup.h"
#include "platform/JsonCoding.h"

using orv::ReportChart;
using orv::ReportChartMarkup;
using orv::ReportHighlights;
using orv::ReportHighlightsMarkup;
using Metric = ReportHighlights::Metric;

namespace {

// A chart body that reads without error. Other tests make variants by replacing exact pieces of
// this text, so spacing and key spelling matter: if a piece no longer matches, replace() changes
// nothing and a body meant to be bad stays good.
const QString kChart = QStringLiteral(
    R"({"currency":"USD","kind":"bar","metric":"downloads","points":[{"label":"Mon","value":3},{"label":"Tue","value":4.5}],"title":"Downloads","valueKind":"count","version":1})");

// The closing fence has no line end, so callers add the one that separates it from the text after
// it.
QString chartBlock(const QString& body) {
    return QStringLiteral("```orvenna-chart\n") + body + QStringLiteral("\n```");
}

// Sets only these three fields. Tests that need partial, subscriptionCount or a trend set them on
// the returned item.
ReportHighlights::Item item(Metric metric, std::optional<double> value, std::optional<double> prior) {
    ReportHighlights::Item item;
    item.metric = metric;
    item.value = value;
    item.prior = prior;
    return item;
}

// The digest expectations rest on these values: the weekly cadence gives "previous week", USD
// gives "$", and priorLabel appears in brackets in the opening sentence. The version stays at its
// default, which the reader accepts.
ReportHighlights weekly(QList<ReportHighlights::Item> items) {
    ReportHighlights highlights;
    highlights.currency = "USD";
    highlights.priorLabel = "Feb 24 – Mar 2";
    highlights.cadence = orv::ReportCadence::weekly;
    highlights.trendInterval = ReportHighlights::TrendInterval::daily;
    highlights.items = std::move(items);
    return highlights;
}

// Tests compare this text exactly with what markdownBlock() writes, so both must produce the same
// JSON, down to key order and spacing.
QString highlightsBlock(const ReportHighlights& highlights) {
    return QStringLiteral("```orvenna-highlights\n") +
           QString::fromUtf8(orv::json::writeDocument(highlights.toJson(), false)) + QStringLiteral("\n```");
}

}  // namespace

TEST(ReportChartMarkup, ReadsChartsBetweenTrimmedProse) {
    // Without a block the text comes back whole, untrimmed.
    EXPECT_EQ(ReportChartMarkup::blocks("  # Title\n\nProse.\n"),
              (QList<ReportChartMarkup::Block>{{"  # Title\n\nProse.\n", std::nullopt}}));

    // Indented fences and CR LF line ends are blocks too; prose around them is trimmed, empty prose
    // left out.
    const QString text =
        "Intro\n\n" + chartBlock(kChart) + "\n\n  ```orvenna-chart  \r\n" + kChart + "\r\n\t```\r\nOutro\n";
    const auto blocks = ReportChartMarkup::blocks(text);
    // Intro, chart, chart, Outro: the blank line between the two fences does not count as a fifth
    // block.
    ASSERT_EQ(blocks.size(), 4);
    EXPECT_EQ(blocks[0].markdown, "Intro");
    ASSERT_TRUE(blocks[1].chart);
    EXPECT_EQ(blocks[1].chart->kind, ReportChart::Kind::bar);
    EXPECT_EQ(blocks[1].chart->points.size(), 2);
    EXPECT_TRUE(blocks[2].chart);
    EXPECT_EQ(blocks[3].markdown, "Outro");
}

TEST(ReportChartMarkup, DropsBlocksThatDoNotReadOrAreTooLarge) {
    // Everything here is in order except the number of points: 2,001, one past the limit. The
    // labels run from 0 to 2000 without repeats, so nothing else should cause the refusal.
    QString many =
        R"({"currency":"USD","kind":"line","metric":"m","title":"T","valueKind":"rate","version":1,"points":[)";
    for (int i = 0; i < 2001; ++i)
        many += QStringLiteral("%1{\"label\":\"%2\",\"value\":1}").arg(i ? "," : "").arg(i);
    many += "]}";
    // Each body spoils one thing, so a row that suddenly reads points to the one check that was
    // lost. The fourth has no points at all.
    const QStringList bad = {
        QString(kChart).replace(R"("currency":"USD",)", ""),             // a missing key
        QString(kChart).replace(R"("version":1)", R"("version":2)"),     // another version
        QString(kChart).replace(R"("kind":"bar")", R"("kind":"area")"),  // an unknown kind
        R"({"currency":"USD","kind":"bar","metric":"m","points":[],"title":"T","valueKind":"count","version":1})",
        QString(kChart).replace("Downloads", QString(501, 'x')),  // a title past 500 characters
        many,                                                     // more than 2,000 points
        "not json",
    };
    for (const QString& body : bad) {
        const auto blocks = ReportChartMarkup::blocks("Before\n" + chartBlock(body) + "\nAfter");
        // A dropped block still divides the prose: "Before" and "After" stay two blocks and are
        // not joined. The message is cut to 80 characters to keep the 2,001 points out of the test
        // output.
        EXPECT_EQ(blocks,
                  (QList<ReportChartMarkup::Block>{{"Before", std::nullopt}, {"After", std::nullopt}}))
            << body.left(80).toStdString();
    }
}

TEST(ReportHighlightsMarkup, KeepsProseUntrimmedAndDropsBadBlocks) {
    const ReportHighlights good = weekly({item(Metric::downloads, 1234, 1100)});
    // The same metric twice, with different values, is refused as a whole; neither item wins.
    ReportHighlights repeated = weekly({item(Metric::downloads, 1, 1), item(Metric::downloads, 2, 2)});
    // One item for each metric, so none is repeated and the number of items is what is left to
    // refuse.
    ReportHighlights six = weekly({});
    for (Metric metric : Metric::allCases()) six.items.append(item(metric, 1, 1));
    ReportHighlights version2 = good;
    version2.version = 2;

    // Unlike the chart reader, this one keeps every line break outside the fences. The line end
    // after a closing fence goes to the prose that follows, so the second stretch is
    // "\n\nMiddle\n" and even the final "\n" is a block of its own.
    const auto blocks = ReportHighlightsMarkup::blocks("# T\n\n" + highlightsBlock(good) + "\n\nMiddle\n" +
                                                       highlightsBlock(good) + "\n");
    ASSERT_EQ(blocks.size(), 5);
    EXPECT_EQ(blocks[0].markdown, "# T\n\n");
    // The whole value is compared, so this is also a round trip through toJson() and the reader.
    EXPECT_EQ(blocks[1].highlights, good);
    EXPECT_EQ(blocks[2].markdown, "\n\nMiddle\n");
    EXPECT_TRUE(blocks[3].highlights);
    EXPECT_EQ(blocks[4].markdown, "\n");

    for (const ReportHighlights& bad : {weekly({}), repeated, six, version2}) {
        const auto read = ReportHighlightsMarkup::blocks("A\n" + highlightsBlock(bad) + "\nB");
        EXPECT_EQ(read, (QList<ReportHighlightsMarkup::Block>{{"A\n", std::nullopt}, {"\nB", std::nullopt}}));
    }
}

TEST(ReportHighlights, BlockGoesRightAfterTheTitleReplacingEarlierOnes) {
    const ReportHighlights highlights = weekly({item(Metric::downloads, 5, 4)});
    const QString block = highlightsBlock(highlights);
    EXPECT_EQ(highlights.markdownBlock("# Title\nFirst line"), "# Title\n\n" + block + "\n\nFirst line");
    // No level-one line: the block opens the text.
    EXPECT_EQ(highlights.markdownBlock("## Section\nText"), "\n" + block + "\n\n## Section\nText");
    // Earlier blocks go (the lines around them stay); exactly one is written.
    const QString rewritten = highlights.markdownBlock("# T\n\n" + block + "\n\nBody\n  " + block + "\r\n");
    // The input holds the block twice, once under the title and once indented with a CR LF end.
    // Both must go before the new one is written, or repeated calls would pile up blocks.
    EXPECT_EQ(rewritten.count("```orvenna-highlights"), 1);
    EXPECT_TRUE(rewritten.startsWith("# T\n\n" + block));
    // A value that cannot be written leaves no block.
    const ReportHighlights broken = weekly({item(Metric::downloads, std::nan(""), 1)});
    // NaN has no form in JSON. The old block is removed all the same, and the line ends on either
    // side of it, "# T\n" and "\nBody", meet as a blank line.
    EXPECT_EQ(broken.markdownBlock("# T\n" + block + "\nBody"), "# T\n\nBody");
}

TEST(ReportHighlights, ItemLinesOfTheDigest) {
    // 10 against 9 would be a rise of about 11%, but a partial item gets "Incomplete data" instead
    // of a change.
    ReportHighlights::Item partial = item(Metric::downloads, 10, 9);
    partial.partial = true;
    // For subscriptions the value is itself the net change, so -3 is shown as "↓ 3", and the
    // active count is a separate field.
    ReportHighlights::Item subscriptions = item(Metric::subscriptions, -3, std::nullopt);
    subscriptions.subscriptionCount = 230;
    // The change depends on the metric. Downloads use a ratio: 1,234 / 1,100 is 1.1218, so 12.2%.
    // Page CR uses the difference in points: 4.12 - 4.43 is -0.31 pp. With a prior of 0 there is
    // no ratio, so sales are described in words and ratings show the plain difference, 12.
    const struct {
        ReportHighlights::Item item;
        const char* line;
    } cases[] = {
        {item(Metric::downloads, 1234, 1100), "- **Downloads: 1,234** — ↑ 12.2%; previous week 1,100."},
        {item(Metric::pageCR, 0.0412, 0.0443), "- **Page CR: 4.12%** — ↓ 0.31 pp; previous week 4.43%."},
        {partial, "- **Downloads: 10** (partial) — Incomplete data; previous week 9."},
        {item(Metric::sales, 250, 0), "- **Sales: $250.00** — ↑ Sales increased; previous week $0.00."},
        {item(Metric::sales, 0, 0), "- **Sales: $0.00** — No change; previous week $0.00."},
        {item(Metric::ratings, 12, 0), "- **New Ratings: 12** — ↑ 12; previous week 0."},
        {item(Metric::appStoreSessions, std::nullopt, 5),
         "- **App Store Sessions: —** — Comparison unavailable; previous week 5."},
        {subscriptions, "- **Net Subscriptions: ↓ 3** — 230 active subscriptions."},
        {item(Metric::subscriptions, std::nullopt, std::nullopt),
         "- **Net Subscriptions: —** — Active subscription count unavailable."},
    };
    // Heading, blank line, comparison sentence and blank line take indexes 0 to 3, so the only
    // item is at index 4.
    for (const auto& c : cases)
        EXPECT_EQ(weekly({c.item}).digestText().split('\n')[4], QString::fromUtf8(c.line));
}

TEST(ReportHighlights, DigestFrameTrendsAndNotes) {
    ReportHighlights empty = weekly({});
    // Without a cadence the sentence falls back to "previous period". With no items, the blank
    // lines around the item list still remain.
    empty.cadence.reset();
    EXPECT_EQ(empty.digestText(),
              "## At a Glance\n\nCompared with the previous period (Feb 24 – Mar 2).\n\n\n"
              "Page CR: downloads ÷ unique page views. — means unavailable, not zero.");

    ReportHighlights annual = weekly({});
    annual.cadence = orv::ReportCadence::annual;
    annual.trendInterval = ReportHighlights::TrendInterval::weekly;
    ReportHighlights::Item downloads = item(Metric::downloads, 10, 8);
    // A point without a value is written as "—" and not skipped, so the gap stays visible. The
    // whole number 3.0 is written without decimals.
    downloads.trend = QList<ReportHighlights::TrendPoint>{{"2024-01-01", 3.0, "2024-01-07", {}},
                                                          {"2024-01-08", {}, "2024-01-14", {}}};
    ReportHighlights::Item ratings = item(Metric::ratings, 2, 1);
    // This flag changes the trend line: "rating counts" instead of "readings", and each point is
    // named by its end day alone instead of a range. The point's last field, true here, adds
    // "(estimated)".
    ratings.trendIsRatingCount = true;
    ratings.trend = QList<ReportHighlights::TrendPoint>{{"2024-01-01", 1031.5, "2024-01-07", true}};
    annual.items = {downloads, ratings};
    const QStringList lines = annual.digestText().split('\n');
    // Each item takes two lines here, its own and its trend: downloads at 4 and 5, ratings at 6
    // and 7. A blank line at 8 puts the notes at 9.
    EXPECT_EQ(lines[5], "  Weekly readings: 2024-01-01–2024-01-07: 3; 2024-01-08–2024-01-14: —.");
    EXPECT_EQ(lines[7], "  Weekly rating counts: 2024-01-07: 1031.50 (estimated).");
    // The New Ratings sentence comes with the ratings item; the empty digest above goes without
    // it.
    EXPECT_EQ(lines[9],
              "Page CR: downloads ÷ unique page views. New Ratings: change between available readings."
              " — means unavailable, not zero.");
    EXPECT_TRUE(lines[10].startsWith("Dotted rating lines fill gaps"));
}

TEST(ReportHighlightsMarkup, PortableMarkdownSpellsOutBlocks) {
    // 59.5 must be rounded to 60 whole seconds before it is split, giving "1m 0s"; splitting first
    // could give "0m 60s". 4.5 becomes "5s", so halves go up. The "}" in the searched text ties
    // the replacement to the first point.
    const QString chart = QString(kChart)
                              .replace(R"("valueKind":"count")", R"("valueKind":"duration")")
                              .replace(R"("value":3})", R"("value":59.5})");
    // A negative amount has its sign before the currency symbol: "-$3.50", not "$-3.50".
    const QString money = QString(kChart)
                              .replace(R"("valueKind":"count")", R"("valueKind":"money")")
                              .replace(R"("value":3})", R"("value":-3.5})");
    const ReportHighlights highlights = weekly({item(Metric::downloads, 5, 4)});
    const QString portable = ReportHighlightsMarkup::portableMarkdown(
        "# T\n" + highlightsBlock(highlights) + "\nProse\n" + chartBlock(chart) + "\n" + chartBlock(money));
    // Pieces are set apart by a blank line. The title has three line breaks after it because its
    // stretch holds no chart and keeps its own line end; "Prose" stands beside charts, so it is
    // trimmed.
    EXPECT_EQ(portable, "# T\n\n\n" + highlights.digestText() +
                            "\n\nProse\n\n### Downloads\n- Mon: 1m 0s\n- Tue: 5s"
                            "\n\n### Downloads\n- Mon: -$3.50\n- Tue: $4.50");
}
