// What a highlight card shows, and the grid of the card strip.
#include <gtest/gtest.h>

#include "app/Models/Dashboard/HighlightCardPresentation.h"
#include "app/Models/Dashboard/HighlightStripLayout.h"

using namespace orv;

namespace orv {
// GoogleTest finds this overload through the namespace of its argument, so it has to be in orv.
// With it a failed comparison of labels prints readable text in place of raw bytes.
inline void PrintTo(const SparklineLabel& label, std::ostream* os) {
    *os << label.value.toStdString() << " / " << label.date.toStdString();
}
}  // namespace orv

namespace {

HighlightCard card(const char* column) {
    HighlightCard c;
    c.columnID = QString::fromLatin1(column);
    return c;
}

// The earlier period is set in every reading built here, with a value of 80, even when there is no
// change. The value is not the sum of the bars, so the amount shown must come from the value.
HighlightCardReading reading(std::optional<double> value, std::optional<double> change = std::nullopt) {
    HighlightCardReading r;
    r.start = "2025-03-01";
    r.end = "2025-03-07";
    r.value = value;
    r.earlier = HighlightCardReading::Earlier{"2025-02-22", "2025-02-28", 80, change};
    r.bars = {{"2025-03-01", "2025-03-01", 5.0},
              {"2025-03-02", "2025-03-02", std::nullopt},
              {"2025-03-03", "2025-03-09", 12.0}};
    return r;
}

// The result is dereferenced unchecked, so this helper is for columns the catalogue knows. For
// others make returns nothing.
HighlightCardPresentation make(const char* column, const std::optional<HighlightCardReading>& r,
                               bool picked = false) {
    return *HighlightCardPresentation::make(card(column), r, "USD", picked);
}

}  // namespace

TEST(HighlightCardPresentation, WithoutAReadingShowsTheSpanAndADash) {
    HighlightCard c = card("impressions");
    // The name of the span stands in for the dates while there is no reading to take them from.
    c.span = HighlightCard::Span::thisMonth;
    const auto p = *HighlightCardPresentation::make(c, std::nullopt, "USD", true);
    EXPECT_EQ(p.title, "Impressions");
    EXPECT_EQ(p.dateLine, "This Month");
    EXPECT_EQ(p.amount, "—");
    EXPECT_FALSE(p.change);
    EXPECT_FALSE(p.picked) << "nothing is read, so nothing is picked";
    EXPECT_FALSE(HighlightCardPresentation::make(card("noSuchColumn"), std::nullopt, "USD", false));
}

TEST(HighlightCardPresentation, DateLineAmountAndBars) {
    HighlightCardReading r = reading(1234);
    // The number of missing days is appended to the date line, with the singular for exactly one.
    r.uncoveredDays = 3;
    auto p = make("firstTimeDownloads", r, true);
    EXPECT_EQ(p.dateLine, "Mar 1 – 7, 2025 (3 days missing)");
    EXPECT_EQ(p.amount, "1,234");
    EXPECT_TRUE(p.picked);
    // A bar without a value stays empty and does not become 0. Its label still has its place, with
    // a dash, so that bars and labels match by index.
    EXPECT_EQ(p.bars, (QList<std::optional<double>>{5.0, std::nullopt, 12.0}));
    EXPECT_EQ(p.barLabels,
              (QList<SparklineLabel>{{"5", "Mar 1, 2025"}, {"—", "Mar 2, 2025"}, {"12", "Mar 3 – 9, 2025"}}));
    EXPECT_EQ(p.accessibleName(), "First-time downloads, 1,234");
    r.uncoveredDays = 1;
    EXPECT_EQ(make("firstTimeDownloads", r).dateLine, "Mar 1 – 7, 2025 (1 day missing)");
    // A latest-value reading names just its last day, Mar 7, since the earlier days do not enter
    // the amount.
    r.readsLatest = true;
    r.uncoveredDays = 0;
    EXPECT_EQ(make("activeSubs", r).dateLine, "Mar 7, 2025");
    EXPECT_EQ(make("appStoreTimePerSession", reading(-5)).amount, "—") << "a negative duration";
}

TEST(HighlightCardPresentation, ChangeTextsAndTheirColours) {
    struct Case {
        const char* column;
        double change;
        const char* text;
        // Empty when the change counts as neither good nor bad, as with one that rounds to zero.
        std::optional<bool> good;
    };
    // Percentages have one decimal, and a zero decimal is left out: 0.12345 gives 12.3%, 0.05
    // gives 5%. 0.0004 is 0.04%, which rounds to 0, so it gets neither arrow nor verdict. The same
    // fall of 20% is good for crashes and bad for impressions.
    const QList<Case> cases = {
        {"impressions", 0.12345, "▲ 12.3%", true},
        {"impressions", -0.05, "▼ 5%", false},
        {"impressions", 0.0004, "0%", std::nullopt},
        {"crashes", -0.2, "▼ 20%", true},
        {"impressions", -0.2, "▼ 20%", false},
        {"deletions", 0.3, "▲ 30%", false},
        // A rise of refunds is bad news, like crashes.
        {"refunds", 0.5, "▲ 50%", false},
        {"refundedSales", -0.5, "▼ 50%", true},
    };
    for (const Case& c : cases) {
        const auto p = make(c.column, reading(100, c.change));
        EXPECT_EQ(p.change, QString::fromUtf8(c.text)) << c.column << " " << c.change;
        EXPECT_EQ(p.changeIsGood, c.good) << c.column << " " << c.change;
    }
    const auto zero = make("impressions", reading(100, std::nullopt));
    EXPECT_FALSE(zero.change) << "an earlier value of 0 has no change";
    // The tool tip still names the earlier period and its value when no percentage can be given.
    EXPECT_EQ(zero.changeToolTip, "Compared with Feb 22 – 28, 2025: 80");
}

TEST(HighlightStripLayout, ColumnsAndHeights) {
    EXPECT_EQ(HighlightStripLayout::columns(540, 3), 2);
    // Cards in a row are 14 apart: (540 - 14) / 2 = 263.
    EXPECT_EQ(HighlightStripLayout::cardWidth(540, 3), 263);
    // Each row is 196 high with 14 between rows, so two rows take 196 + 14 + 196 = 406, and the
    // second starts at 210.
    EXPECT_EQ(HighlightStripLayout::height(540, 3), 406);
    EXPECT_EQ(HighlightStripLayout::cardRect(540, 3, 2), QRectF(0, 210, 540, 196))
        << "a lone last card spans the row";
    EXPECT_EQ(HighlightStripLayout::columns(250, 3), 1);
    // Three rows and two gaps: 3 × 196 + 2 × 14 = 616.
    EXPECT_EQ(HighlightStripLayout::height(250, 3), 616);
    EXPECT_EQ(HighlightStripLayout::columns(2000, 3), 3) << "never more columns than cards";
    // No cards means no rows; counting one gap fewer than rows would otherwise give -14.
    EXPECT_EQ(HighlightStripLayout::height(540, 0), 0);
    // Four cards where three fit a row: two rows of two, not three and a lone one.
    EXPECT_EQ(HighlightStripLayout::columns(1000, 4), 2);
    // Two columns in 1000 are (1000 - 14) / 2 = 493 wide, so the second starts at 493 + 14 = 507.
    EXPECT_EQ(HighlightStripLayout::cardRect(1000, 4, 3), QRectF(507, 210, 493, 196));
    // Five: three and two, the two sharing their row.
    EXPECT_EQ(HighlightStripLayout::columns(1000, 5), 3);
    EXPECT_EQ(HighlightStripLayout::cardRect(1000, 5, 4), QRectF(507, 210, 493, 196));
    EXPECT_EQ(HighlightStripLayout::height(0, 3), 0);
}
