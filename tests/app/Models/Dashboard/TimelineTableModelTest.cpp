// The timeline table's item model: newest-first rows, cell texts, period lines and row heights.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSize>

#include "Services/Aggregation/MetricsAggregator.h"
#include "app/Models/Dashboard/TimelineColumnSpec.h"
#include "app/Models/Dashboard/TimelineTableModel.h"
#include "support/DailyMetricsBuilders.h"

using namespace orv;
using orvtest::dayMetrics;

namespace {

AppEvent event(const char* date, const char* label, EventType type) {
    AppEvent e;
    e.date = date;
    e.label = label;
    e.type = type;
    return e;
}

// The row always claims 7 days, whatever daysWithData says, so texts built from either number can
// be told apart. Metrics not set below stay unknown.
PeriodRow weekRow(int daysWithData, bool partial, QList<AppEvent> events = {}) {
    PeriodRow row;
    row.kind = RowKind::week;
    row.label = "Mar 3 – 9, 2025";
    row.start = "2025-03-03";
    row.end = "2025-03-09";
    row.numDays = 7;
    row.daysWithData = daysWithData;
    row.partial = partial;
    row.events = events;
    // Both figures carry fractions so that the tests can see how each column rounds.
    row.metrics.impressions = 1234.5;
    row.metrics.uniqueDevicesPerDay = 42.46;
    return row;
}

// Reads the display text the way a view would. Columns are addressed by id, so the tests don't
// depend on a column's position.
QString text(const TimelineTableModel& model, int tableRow, const char* columnID) {
    return model.data(model.index(tableRow, model.columnOf(columnID))).toString();
}

}  // namespace

TEST(TimelineTableModel, PassesTheItemModelTesterThroughItsChanges) {
    TimelineTableModel model;
    // The tester listens to the model's signals and checks its consistency after changes. In fatal
    // mode a breach ends the process, so the calls below need no expectations of their own. It has
    // to be attached before the first change.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    DailyMetricsByDay daily;
    // The first two days share the week of March 3, the third falls into the week of March 10, so
    // the model gets more than one row.
    for (const char* day : {"2025-03-03", "2025-03-04", "2025-03-12"})
        daily[day] = dayMetrics({{"impressions", 100}, {"uniqueImpressions", 80}});
    model.setRows(MetricsAggregator::weeklyRows(daily, {}, 3, "2025-03-14"));
    // These changes run while rows are present, so the tester sees notifications about existing
    // cells; emptying the model comes last.
    model.setMode(TimelineMode::daily);
    model.setCurrency("EUR");
    model.setShowsEvents(false);
    model.setRows({});
    EXPECT_EQ(model.rowCount(), 0);
    // The 41 catalogue columns plus the date column in front of them. They stay when there are no
    // rows.
    EXPECT_EQ(model.columnCount(), 42);
}

TEST(TimelineTableModel, NewestRowOnTopAndIndexConversion) {
    TimelineTableModel model;
    QList<PeriodRow> rows;
    // Rows are handed over oldest first, and each label is the row's index in that list, which
    // makes the reversal visible.
    for (int i = 0; i < 30; ++i) {
        PeriodRow row = weekRow(7, false);
        row.label = QString::number(i);
        rows.append(row);
    }
    model.setRows(rows);
    // With 30 rows, table row 0 maps to 30 - 1 - 0 = 29. The mapping is its own inverse, and
    // positions outside 0 to 29 give -1 in either direction.
    EXPECT_EQ(model.rowIndex(0), 29);
    EXPECT_EQ(model.rowIndex(29), 0);
    EXPECT_EQ(model.rowIndex(30), -1);
    EXPECT_EQ(model.rowIndex(-1), -1);
    EXPECT_EQ(model.tableRow(29), 0);
    EXPECT_EQ(model.tableRow(30), -1);
    EXPECT_EQ(text(model, 0, "date"), "29");
    // The role gives the index in the list passed to setRows, not the table row, and it works from
    // a column other than the date.
    EXPECT_EQ(model.data(model.index(0, 3), TimelineTableModel::RowIndexRole), 29);
}

TEST(TimelineTableModel, CellTextsAndPlaceholders) {
    TimelineTableModel model;
    // The empty week goes in first and therefore shows up as table row 1, with the full week above
    // it as row 0.
    PeriodRow empty = weekRow(0, false);
    model.setRows({empty, weekRow(7, false)});
    // A week with data: counts whole, devices per day compact; unknown figures read the placeholder.
    EXPECT_EQ(text(model, 0, "impressions"), "1,235");
    // 42.46 keeps one decimal on a week row, where the figure is an average per day; the day row
    // further down shows it whole.
    EXPECT_EQ(text(model, 0, "uniqueDevices"), "42.5");
    EXPECT_EQ(text(model, 0, "activeSubs"), TimelineTableModel::placeholder());
    // The flag is a role of its own, so a reader of the model need not compare texts to recognise
    // a blank cell.
    EXPECT_TRUE(model.data(model.index(0, model.columnOf("activeSubs")), TimelineTableModel::PlaceholderRole)
                    .toBool());
    // A week without data: every headline metric is blank whatever its sums.
    EXPECT_EQ(text(model, 1, "impressions"), TimelineTableModel::placeholder());

    // Day rows: devices whole, ratings velocity from the smoothed week.
    PeriodRow day = weekRow(1, false);
    day.kind = RowKind::day;
    // 12.25 is exact in binary, so the expected "12.3" shows that a half rounds up; rounding to
    // even would give 12.2.
    day.smoothedRatingsPerThousand = 12.25;
    const auto devices = GraphableColumn::derived(GraphableColumn::Case::uniqueDevicesPerDay);
    const auto velocity = GraphableColumn::derived(GraphableColumn::Case::ratingsPerThousand);
    EXPECT_EQ(TimelineTableModel::cellText(devices, day, "USD"), "42");
    EXPECT_EQ(TimelineTableModel::cellText(velocity, day, "USD"), "12.3");
    // cellText reports an unknown figure as no value at all, so a caller can tell it from any real
    // text.
    day.smoothedRatingsPerThousand.reset();
    EXPECT_FALSE(TimelineTableModel::cellText(velocity, day, "USD"));
    PeriodRow zero = weekRow(7, false);
    // Zero is a known figure and must not be blanked like a missing one.
    zero.metrics.uniqueDevicesPerDay = 0;
    EXPECT_EQ(TimelineTableModel::cellText(devices, zero, "USD"), "0");

    // Money in the model's currency; a code without a symbol reads "$".
    PeriodRow sales = weekRow(7, false);
    sales.metrics.revenue = 12.5;
    model.setRows({sales});
    // The currency changes after the rows are set, so the text has to be formed from the current
    // currency and not fixed in setRows.
    model.setCurrency("EUR");
    EXPECT_EQ(text(model, 0, "revenue"), QString::fromUtf8("€12.50"));
    model.setCurrency("");
    EXPECT_EQ(text(model, 0, "revenue"), "$12.50");
}

TEST(TimelineTableModel, PeriodLinesAndRowHeights) {
    TimelineTableModel model;
    const AppEvent launch = event("2025-03-05", "2.0", EventType::version);
    model.setRows({weekRow(7, false), weekRow(3, true, {launch})});
    // Table row 0 is the partial week with one event.
    EXPECT_EQ(model.data(model.index(0, 0), TimelineTableModel::SecondaryTextRole), "partial (3/7d)");
    // A row with a second line is 42 high and its one event line adds 16, giving 58. A full week
    // without events has neither and stays at 27, the height also given for a row that doesn't
    // exist.
    EXPECT_EQ(model.rowHeight(0), 42 + 16);
    EXPECT_EQ(model.rowHeight(1), 27);
    EXPECT_EQ(model.rowHeight(5), 27);
    // The size hint has to agree with rowHeight, 58 here.
    EXPECT_EQ(model.data(model.index(0, 0), Qt::SizeHintRole).toSize().height(), 58);
    model.setShowsEvents(false);
    // Hiding events takes away the 16 for the event line; the "partial" line keeps its place,
    // hence 42. The row itself still holds its event, only eventLines reports none.
    EXPECT_EQ(model.rowHeight(0), 42);
    EXPECT_TRUE(model.eventLines(*model.periodRow(0)).isEmpty());

    // Monthly: the range reaches to an event after the last day of data.
    model.setShowsEvents(true);
    model.setMode(TimelineMode::monthly);
    // Data ends on March 5 but the event is on March 20, so the range runs to the 20th. The "5d"
    // counts the days with data, not the 7 in numDays and not the 20 in the range.
    PeriodRow month = weekRow(5, true, {event("2025-03-20", "Sale", EventType::campaign)});
    month.kind = RowKind::month;
    month.start = "2025-03-01";
    month.end = "2025-03-05";
    EXPECT_EQ(model.secondaryText(month), QString::fromUtf8("Mar 1 – 20, 2025 (partial, 5d)"));

    // By event: always 44 high, the length in days, ongoing for the open period.
    model.setMode(TimelineMode::byEvent);
    // The partial flag reads "ongoing" in this mode, where weeks and months say "partial".
    PeriodRow interval = weekRow(7, true);
    interval.kind = RowKind::event;
    interval.event = event("2025-03-03", "Spring", EventType::blog);
    model.setRows({interval});
    EXPECT_EQ(model.rowHeight(0), 44);
    EXPECT_EQ(model.secondaryText(interval), QString::fromUtf8("Mar 3 – 9, 2025 (7d, ongoing)"));
    EXPECT_EQ(model.data(model.index(0, 0), TimelineTableModel::EventTagRole), "other");
    // The accessible text joins tag, label and second line. The label from weekRow happens to
    // equal the date range, which is why the range is read twice.
    EXPECT_EQ(model.data(model.index(0, 0), Qt::AccessibleTextRole).toString(),
              QString::fromUtf8("other, Mar 3 – 9, 2025, Mar 3 – 9, 2025 (7d, ongoing)"));
    PeriodRow baseline = interval;
    // A period without an event of its own is the baseline.
    baseline.event.reset();
    EXPECT_EQ(TimelineTableModel::eventTagText(baseline), "baseline");
    // Tags have their own spelling and don't follow the enum names: feature becomes
    // "app-store-feature", and a blog event reads "other" above.
    interval.event->type = EventType::priceChange;
    EXPECT_EQ(TimelineTableModel::eventTagText(interval), "price-change");
    interval.event->type = EventType::feature;
    EXPECT_EQ(TimelineTableModel::eventTagText(interval), "app-store-feature");
}

TEST(TimelineTableModel, HeadersAndColumns) {
    TimelineTableModel model;
    // A new model starts in weekly mode, and the first header follows the mode.
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), "Week");
    model.setMode(TimelineMode::byEvent);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), "Period");
    const int velocity = model.columnOf("ratingsPerThousand");
    EXPECT_EQ(model.headerData(velocity, Qt::Horizontal).toString(), "Ratings velocity");
    // The tooltip is the catalogue's headerToolTip, passed on through the model.
    EXPECT_EQ(model.headerData(velocity, Qt::Horizontal, Qt::ToolTipRole).toString(),
              "New ratings per 1,000 first-time downloads");
    EXPECT_EQ(model.columnOf("date"), 0);
    EXPECT_EQ(model.columnOf("nope"), -1);
    // The round trip covers the date column too. Two columns with the same id would fail here,
    // since one id can lead back to just one position.
    for (int c = 0; c < model.columnCount(); ++c) EXPECT_EQ(model.columnOf(model.columnID(c)), c);
}
