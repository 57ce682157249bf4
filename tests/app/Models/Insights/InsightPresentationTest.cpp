// What the Insights list and its cards show: grid columns and card sizes, empty-state and Clear All
// texts, a card's label, figures, heights and day, the chart's layouts and texts, the confirmation
// texts, and where dismissed cards go.
#include <gtest/gtest.h>

#include <QLocale>

#include "Model/Notices/HelpCard.h"
#include "app/Models/Insights/InsightActionTexts.h"
#include "app/Models/Insights/InsightCardContent.h"
#include "app/Models/Insights/InsightChartFigures.h"
#include "app/Models/Insights/InsightDismissal.h"
#include "app/Models/Insights/InsightsListLayout.h"
#include "support/InsightBuilders.h"

namespace {

using orv::Insight;
using orv::InsightCardMetrics;
using orv::InsightChart;
using orv::InsightChartFigures;
using Content = orv::InsightCardContent;
using Layout = orv::InsightsListLayout;
using Filter = Insight::Filter;
using Category = Insight::Category;

// Noon UTC keeps the creation date at 4 March in most time zones. "Detail" is the text a card
// falls back to when its presentation can't be used, so the tests below compare against it.
Insight card(const char* kind, Insight::Severity severity = Insight::Severity::info) {
    return orvtest::InsightCard(kind)
        .severity(severity)
        .texts("Title", "Detail")
        .created(QDateTime(QDate(2025, 3, 4), QTime(12, 0), Qt::UTC));
}

// Points are labelled P0, P1 and so on from their index, and the caption is fixed. Both turn up
// word for word in the spoken values, so changing either here breaks those expectations.
InsightChart chart(InsightChart::Unit unit, QList<double> values,
                   InsightChart::Style style = InsightChart::Style::comparison) {
    InsightChart c;
    c.style = style;
    c.title = "Chart";
    c.unit = unit;
    c.caption = "Caption.";
    for (qsizetype i = 0; i < values.size(); ++i)
        c.points.append({QStringLiteral("P%1").arg(i), values[i], {}});
    return c;
}

// Swaps the process-wide default locale for the length of a scope. The old one is saved in the
// initialiser, before the body replaces it, and the destructor puts it back so that later tests
// don't inherit the change.
class LocaleScope {
public:
    explicit LocaleScope(const char* name) : m_old(QLocale()) {
        QLocale::setDefault(QLocale(QString::fromLatin1(name)));
    }
    ~LocaleScope() { QLocale::setDefault(m_old); }

private:
    QLocale m_old;
};

}  // namespace

TEST(InsightsListLayout, ColumnsAndCardSizes) {
    // A width of 0, before layout has measured anything, gets the same 300 minimum as a wide
    // window. The step from 245 to 270 falls exactly at 842.
    for (const auto& [width, minimum] :
         {std::pair{0.0, 300.0}, {841.0, 245.0}, {842.0, 270.0}, {1000.0, 300.0}})
        EXPECT_EQ(Layout::minimumColumnWidth(width), minimum) << width;
    // Three columns need two gaps, 32 in total, so 3 × 270 + 32 = 842 fits exactly.
    EXPECT_EQ(Layout::columnCount(842, 270), 3);
    EXPECT_EQ(Layout::columnCount(841, 245), 3);
    // With gaps of 16, two columns would need 2 × 245 + 16 = 506, which is more than 500, so the
    // grid drops to one.
    EXPECT_EQ(Layout::columnCount(500, 245), 1);
    // The gaps come off before the division: 810 / 3 gives 270 per column, equal to the minimum at
    // this width.
    EXPECT_DOUBLE_EQ(Layout::columnWidth(842, 3), (842 - 32) / 3.0);
    // Compact only once measured: narrower than 842, or shorter than 786.
    EXPECT_FALSE(Layout::metrics(false, 500, 0).isCompact);
    // 785 against 786 pins the height limit from both sides while the width stays well clear of
    // its own limit.
    EXPECT_TRUE(Layout::metrics(false, 1200, 785).isCompact);
    EXPECT_FALSE(Layout::metrics(false, 1200, 786).isCompact);
    EXPECT_TRUE(Layout::metrics(false, 841, 786).isCompact);
    EXPECT_FALSE(Layout::metrics(false, 0, 786).isCompact);
    // A true first argument rules compact out even where both measurements are far below their
    // limits.
    EXPECT_FALSE(Layout::metrics(true, 500, 500).isCompact);
}

TEST(InsightsListLayout, EmptyStateAndClearAllTexts) {
    EXPECT_EQ(Layout::emptyTitle(Filter(Filter::Case::all)), "No insights yet");
    EXPECT_EQ(Layout::emptyTitle(Filter(Filter::Case::problems)), "Nothing in Problems");
    // The message uses a singular describing word, "problem" or "error", while the title repeats
    // the pill's own name, "Problems".
    EXPECT_EQ(Layout::emptyMessage(Filter(Filter::Case::problems)),
              "No problem insights right now — try All.");
    EXPECT_EQ(Layout::emptyMessage(Filter(Category(Category::errors))),
              "No error insights right now — try All.");
    EXPECT_EQ(Layout::emptyMessage(Filter(Category(Category::discovery))),
              "No discovery insights right now — try All.");
    EXPECT_EQ(Layout::clearAllTip(Filter(Filter::Case::all)), "Dismiss every insight shown");
    EXPECT_EQ(Layout::clearAllTip(Filter(Category(Category::ratings))), "Dismiss the rating insights shown");
}

TEST(InsightCardContent, LabelsBadgesAndHeights) {
    // A kind the app doesn't know draws no card at all.
    EXPECT_FALSE(Content::drawsCard(card("somethingNew")));
    const Insight error = card("errorAnalyticsRefreshFailed", Insight::Severity::problem);
    EXPECT_EQ(Content::categoryLabel(error), "ERROR");
    EXPECT_EQ(Content::iconSymbolName(error), "exclamationmark.triangle.fill");
    // Severity alone doesn't decide attention: an error card with problem severity is left out,
    // while a dropped-downloads card with the same severity counts and loses that status as an
    // opportunity.
    EXPECT_FALSE(Content::needsAttention(error));
    EXPECT_TRUE(Content::needsAttention(card("downloadsDropped", Insight::Severity::problem)));
    EXPECT_FALSE(Content::needsAttention(card("downloadsDropped", Insight::Severity::opportunity)));
    // The label is optional. A report offer has none, so callers have to test the result before
    // using it.
    EXPECT_FALSE(Content::categoryLabel(card("reportOffer")));
    EXPECT_EQ(Content::iconSymbolName(card("helpCrashData")), "questionmark");
    EXPECT_EQ(Content::iconSymbolName(card("appFeatured")), "trophy");

    Insight charted = card("downloadsDropped");
    charted.presentation =
        orv::InsightPresentation{"Summary.", chart(InsightChart::Unit::count, {5, 3}), {}, {}, {}, {}};
    // The two calls differ in metrics as well as in content: a charted card under compact metrics,
    // then a plain one under regular metrics.
    EXPECT_DOUBLE_EQ(Content::minimumHeight(charted, InsightCardMetrics::compact()), 236.25);
    EXPECT_DOUBLE_EQ(Content::minimumHeight(card("downloadsDropped"), InsightCardMetrics::regular()), 200);
    EXPECT_EQ(Content::bodyText(charted), "Summary.");
    // A presentation that fails its check is treated as absent.
    charted.presentation->chart->points.removeLast();
    // Removing a point leaves the comparison chart with one, which fails the check, so the body
    // moves from the presentation's summary to the card's own detail text.
    EXPECT_EQ(Content::bodyText(charted), "Detail");
    EXPECT_FALSE(Content::usablePresentation(charted));
}

TEST(InsightCardContent, FiguresAndDayLabels) {
    Insight milestone = card("downloadsMilestone");
    milestone.subject = "1000";
    // The subject is text that must parse as a number. "1000" comes back grouped as "1,000" in
    // both the figure and the spoken form.
    EXPECT_EQ(Content::figure(milestone), (Content::Figure{"1,000", "DOWNLOADS", "1,000 downloads"}));
    // Zero and text that isn't a number both give no figure, rather than a card boasting of "0
    // downloads".
    for (const char* subject : {"0", "many"}) {
        milestone.subject = QString::fromLatin1(subject);
        EXPECT_FALSE(Content::figure(milestone));
    }
    Insight country = card("firstCountryDownload");
    country.subject = "DE";
    // The final value, 12, is the country's position, and it becomes the ordinal "12TH" in the
    // caption.
    country.presentation = orv::InsightPresentation{"Summary.", {}, {}, {}, {}, 12};
    // ASSERT rather than EXPECT, because the next line dereferences the optional.
    ASSERT_TRUE(Content::figure(country));
    EXPECT_EQ(Content::figure(country)->caption, "12TH COUNTRY");

    const QTimeZone utc = QTimeZone::utc();
    const QDateTime now(QDate(2025, 6, 1), QTime(9, 0), Qt::UTC);
    // The current time and zone are passed in, so the result doesn't hang on the machine's clock.
    // The year is left out when it matches that of now, and 2024 against 2025 brings it back.
    EXPECT_EQ(Content::dayLabel(QDateTime(QDate(2025, 3, 4), QTime(1, 0), Qt::UTC), now, utc), "Mar 4");
    EXPECT_EQ(Content::dayLabel(QDateTime(QDate(2024, 12, 30), QTime(1, 0), Qt::UTC), now, utc),
              "Dec 30, 2024");
}

TEST(InsightChartFigures, LayoutsAndDomains) {
    const Content::ChartFlags none;
    // The two flag sets differ in a single flag, so a change of layout below can be traced to that
    // flag together with the chart's unit and points.
    Content::ChartFlags page;
    page.comparesPageConversion = true;
    Content::ChartFlags stopped;
    stopped.showsStoppedDownloads = true;
    EXPECT_EQ(InsightChartFigures::layout(chart(InsightChart::Unit::percent, {0.03, 0.04}), page),
              InsightChartFigures::Layout::pageConversion);
    // Three points or another unit: the style decides.
    EXPECT_EQ(InsightChartFigures::layout(chart(InsightChart::Unit::count, {1, 2}), page),
              InsightChartFigures::Layout::readings);
    // Here the flag beats the style: a weekly trend chart still gets the stopped-downloads layout.
    EXPECT_EQ(InsightChartFigures::layout(
                  chart(InsightChart::Unit::count, {14, 0}, InsightChart::Style::weeklyTrend), stopped),
              InsightChartFigures::Layout::stoppedDownloads);
    // Two zero readings would give a range of no width, so the upper end is held at 1e-9.
    EXPECT_EQ(InsightChartFigures::readingsDomain(chart(InsightChart::Unit::count, {0, 0})),
              (std::pair{0.0, 1e-9}));
    // With no points there is nothing to measure, and the range falls back to 0 to 1.
    EXPECT_EQ(InsightChartFigures::weeklyTrendDomain(chart(InsightChart::Unit::count, {})),
              (std::pair{0.0, 1.0}));

    InsightChart rating =
        chart(InsightChart::Unit::stars, {3.9, 4.0, 4.1}, InsightChart::Style::averageRating);
    rating.threshold = 4.0;
    // The range extends 0.05 beyond the points: 3.9 − 0.05 = 3.85 and 4.1 + 0.05 = 4.15. The
    // threshold of 4.0 lies inside and doesn't widen it.
    const auto [lo, hi] = InsightChartFigures::averageRatingDomain(rating);
    EXPECT_NEAR(lo, 3.85, 1e-9);
    EXPECT_NEAR(hi, 4.15, 1e-9);
    EXPECT_EQ(InsightChartFigures::averageRatingRuleLabel(rating), "4.0★");
    rating.threshold.reset();
    // Without a threshold the rule sits at −0.05, far below the plotted ratings.
    EXPECT_NEAR(InsightChartFigures::averageRatingRule(rating), -0.05, 1e-12);
    EXPECT_EQ(InsightChartFigures::averageRatingDays(rating), (std::pair{0.0, 1.0}));

    InsightChart split = chart(InsightChart::Unit::percent, {0.7, 0.85}, InsightChart::Style::saleSplit);
    // The title takes the later point, 0.85, and states it as cents kept per dollar.
    EXPECT_EQ(InsightChartFigures::titleText(split), "You now keep ≈ 85¢ per $1 sold");
    EXPECT_EQ(InsightChartFigures::shareText(0.85), "85%");
    // A share as small as 0.1 gets no text, so this result too must be tested before use.
    EXPECT_FALSE(InsightChartFigures::shareText(0.1));
}

TEST(InsightChartFigures, ChangeLinesHeadlinesAndSpokenValues) {
    // The expected strings use a decimal point, so the default locale is fixed until the test
    // ends.
    const LocaleScope locale("en_US");
    // Changes are differences in percentage points, not ratios: 4.1 − 3.2 = 0.9. In the last row
    // 3.24 − 3.20 = 0.04 rounds to zero at one decimal, which gives "No change" and no symbol.
    const struct {
        double from, to;
        const char* text;
        const char* spoken;
        bool symbol;
    } changes[] = {{0.032, 0.041, "0.9 percentage points", "Up 0.9 percentage points", true},
                   {0.041, 0.032, "0.9 percentage points", "Down 0.9 percentage points", true},
                   {0.0320, 0.0324, "No change", "No change", false}};
    for (const auto& c : changes) {
        const auto change = InsightChartFigures::conversionChange(c.from, c.to);
        EXPECT_EQ(change.text, c.text);
        EXPECT_EQ(change.spokenText, c.spoken);
        EXPECT_EQ(change.symbolName.has_value(), c.symbol);
    }
    // The first point is the expected value and the second the actual one: 100 / 40 = 2.5. Below
    // expectation the wording turns to a percentage, 1 − 30 / 120 = 75%.
    EXPECT_EQ(InsightChartFigures::expectationHeadline(chart(InsightChart::Unit::count, {40, 100})),
              "2.5× expected");
    EXPECT_EQ(InsightChartFigures::expectationHeadline(chart(InsightChart::Unit::count, {120, 30})),
              "75% below expected");
    EXPECT_EQ(InsightChartFigures::expectationHeadline(chart(InsightChart::Unit::count, {50, 50})),
              "1× expected");
    // An expected value of 0.6 gives no headline, although 3 / 0.6 would read as 5×.
    EXPECT_FALSE(InsightChartFigures::expectationHeadline(chart(InsightChart::Unit::count, {0.6, 3})));

    Content::ChartFlags page;
    page.comparesPageConversion = true;
    // The spoken value joins the points, the caption and, for a page comparison, the spoken change
    // line.
    EXPECT_EQ(InsightChartFigures::spokenValue(chart(InsightChart::Unit::percent, {0.032, 0.041}), page),
              "P0: 3.2%; P1: 4.1%. Caption. Up 0.9 percentage points");
    Content::ChartFlags stopped;
    stopped.showsStoppedDownloads = true;
    // Stopped downloads replace the labels P0 and P1 with "Expected" and "Current", and no change
    // line follows.
    EXPECT_EQ(InsightChartFigures::spokenValue(chart(InsightChart::Unit::count, {14, 0}), stopped),
              "Expected: 14; Current: 0. Caption.");
}

TEST(InsightChartFigures, PageConversionRowsNamedByTheirSpans) {
    // The name comes from the number of days in the label, both ends included. Feb 17–Mar 16 is 12
    // + 16 = 28 days in a common year, so 4 weeks; Nov 25–Jan 19 crosses the new year with 6 + 31
    // + 19 = 56, so 8 weeks. A label that isn't a span falls back to 2 weeks for the current row
    // and 4 for the previous one.
    const struct {
        const char* label;
        bool current;
        const char* name;
    } rows[] = {{"Feb 17–Mar 16", false, "Previous 4 weeks"},
                {"Mar 17–Mar 30", true, "Recent 2 weeks"},
                {"Nov 25–Jan 19", false, "Previous 8 weeks"},
                {"Jan 20–Feb 16", true, "Recent 4 weeks"},
                {"Mar 3", true, "Recent 2 weeks"},
                {"whenever", false, "Previous 4 weeks"}};
    for (const auto& row : rows)
        EXPECT_EQ(
            InsightChartFigures::pageConversionRowName({QString::fromUtf8(row.label), 0, {}}, row.current),
            row.name)
            << row.label;
}

TEST(InsightActionTexts, ClearAllAndHiddenKindTexts) {
    // Ten plain cards, one error and one report: the mix brings out both optional sentences of the
    // informative text, one for errors that can return and one for reports that are deleted.
    QList<Insight> twelve;
    for (int i = 0; i < 10; ++i) twelve.append(card("proceedsRose"));
    twelve.append(card("errorSalesReports"));
    twelve.append(card("weeklyReport"));
    EXPECT_EQ(orv::InsightActionTexts::clearAllMessage(12, Filter(Filter::Case::all)),
              "Clear all 12 insights?");
    EXPECT_EQ(
        orv::InsightActionTexts::clearAllInformative(twelve),
        "They’ll be dismissed. A new error can appear if the problem happens again after it clears. Any "
        "reports among them will be deleted.");
    EXPECT_EQ(orv::InsightActionTexts::clearAllMessage(1, Filter(Filter::Case::problems)),
              "Clear this problem insight?");
    // One plain card switches the wording to the singular and, with no error in the list, promises
    // that it won't come back.
    EXPECT_EQ(orv::InsightActionTexts::clearAllInformative({card("downloadsDropped")}),
              "It’ll be dismissed. It won’t come back.");
    // Under a category the category is named as its pill shows it, after the count.
    const struct {
        qsizetype count;
        Filter filter;
        const char* message;
    } messages[] = {
        {1, Filter(Filter::Case::all), "Clear this insight?"},
        {3, Filter(Filter::Case::problems), "Clear the 3 problem insights?"},
        {9, Filter(Category(Category::reports)), "Clear the 9 insights in Reports?"},
        {1, Filter(Category(Category::ratings)), "Clear this insight in Ratings?"},
        {2, Filter(Category(Category::errors)), "Clear the 2 insights in Errors?"},
    };
    for (const auto& row : messages)
        EXPECT_EQ(orv::InsightActionTexts::clearAllMessage(row.count, row.filter), row.message)
            << row.message;
    EXPECT_EQ(orv::InsightActionTexts::hiddenKindInformative("Downloads dropped"),
              "You can turn “Downloads dropped” back on in Settings › Insights.");
    EXPECT_EQ(orv::InsightActionTexts::deleteReportMessage(card("monthlyReport")),
              "Delete this monthly report?");
    Insight offer = card("reportOffer");
    // A cadence the app doesn't offer yields no value instead of a default.
    offer.subject = "fortnightly";
    EXPECT_FALSE(orv::InsightActionTexts::offerCadence(offer));
}

TEST(InsightDismissal, EachCardGoesToItsOwner) {
    // The cards are split three ways, keeping their order in each group. The unknown kind goes to
    // the agent along with the report, so it can still be dismissed.
    const auto plan =
        orv::InsightDismissal::of({card("helpDataTiming"), card("errorSalesReports"), card("weeklyReport"),
                                   card("somethingNew"), card("helpInsightsTiming")});
    // Help cards are handed back as notice kinds, whose names can differ from the card's:
    // helpDataTiming becomes helpDataCollection.
    EXPECT_EQ(plan.helpCards, (QList<orv::Notice::Kind>{orv::Notice::Kind::helpDataCollection,
                                                        orv::Notice::Kind::helpInsightsTiming}));
    ASSERT_EQ(plan.errorCards.size(), 1);
    EXPECT_EQ(plan.agentIDs(), (QStringList{card("weeklyReport").id(), card("somethingNew").id()}));
    EXPECT_EQ(orv::InsightDismissal::failureLogLine(2, "No agent."),
              "InsightsViewController: dismissing 2 insight(s) failed: No agent.");
}
