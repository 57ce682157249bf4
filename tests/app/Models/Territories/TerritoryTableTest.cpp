// The Territories tab's table: sorting by header clicks, cell texts and colours, the map's tooltip,
// and the summary, caption and screen description.
#include <gtest/gtest.h>

#include "app/Models/Territories/TerritoryTable.h"

using namespace orv;

namespace {

using Column = TerritoryReport::Column;

// A column left out of a map means "no figure", which the model treats differently from a figure
// of 0.
TerritoryReport::Row row(const char* code, QMap<Column, double> current, QMap<Column, double> previous = {}) {
    return {QString::fromLatin1(code), std::move(current), std::move(previous)};
}

// Builds a report with fixed periods and columns, so that the tests differ only in their rows. The
// period's dates show up again in the expected summary and screen description texts.
TerritoryReport report(QList<TerritoryReport::Row> rows) {
    TerritoryReport r;
    r.period = {"2025-03-03", "2025-04-01"};
    r.previousPeriod = TerritoryReport::Period{"2025-02-01", "2025-03-02"};
    r.rows = std::move(rows);
    r.columns = {Column::conversionRate, Column::firstTimeDownloads, Column::sales};
    // Only the two countable columns get a total; a sum of conversion rates would mean nothing.
    // The contains check matters because totals[c] creates an entry on first use: without it, a
    // column no row has would get a total of 0 instead of none.
    for (const auto& row : r.rows)
        for (Column c : {Column::firstTimeDownloads, Column::sales})
            if (row.current.contains(c)) r.totals[c] += row.current.value(c);
    return r;
}

// Calls data() without a role, which means the display role, so this is the text the table shows.
// The row is a position in the current sort order, not in the order the report was built.
QString cell(const TerritoryTableModel& model, int row, int section) {
    return model.data(model.index(row, section)).toString();
}

// The tone travels through the model as an int. An invalid value would turn into 0 here, and so
// into whichever tone has that number.
TextTone tone(const TerritoryTableModel& model, int row, int section) {
    return TextTone(model.data(model.index(row, section), TerritoryTableModel::ToneRole).toInt());
}

}  // namespace

// The result tells whether the sorted column changed: true for a new column, false when the same
// one only turns round. The direction in the click is passed as true throughout, to show that it
// decides nothing.
TEST(TerritorySort, ANewColumnStartsLargestFirst) {
    TerritorySort sort;
    EXPECT_TRUE(sort.headerClicked(Column::sales, true));
    EXPECT_EQ(sort.column, Column::sales);
    EXPECT_FALSE(sort.ascending) << "whatever the click asked for";
    EXPECT_FALSE(sort.headerClicked(Column::sales, true));
    EXPECT_TRUE(sort.ascending) << "a second click reverses";
    EXPECT_TRUE(sort.headerClicked(Column::impressions, true));
    EXPECT_FALSE(sort.ascending);
}

TEST(TerritoryTableModel, SortsAndWritesCells) {
    TerritoryTableModel model;
    // The rows cover the cases of the change column and the sort: DE grew from 0 to 40, US stayed
    // at 60, and FR and the row without a code have no downloads in either period.
    model.setReport(report({row("DE", {{Column::firstTimeDownloads, 40}, {Column::sales, 1234.5}},
                                {{Column::firstTimeDownloads, 0}}),
                            row("US", {{Column::firstTimeDownloads, 60}, {Column::conversionRate, 0.0325}},
                                {{Column::firstTimeDownloads, 60}}),
                            row("FR", {{Column::sales, 10}}), row("", {{Column::sales, 5}})}),
                    "USD");
    model.setSort(Column::firstTimeDownloads, false);
    // Reads the rows at each call, so the same lambda shows the order after every new sort.
    const auto codes = [&] {
        QStringList out;
        for (const auto& r : model.rows()) out.append(r.code);
        return out;
    };
    // FR and the empty code both lack the figure, so their names decide: France comes before
    // Unknown.
    EXPECT_EQ(codes(), (QStringList{"US", "DE", "FR", ""})) << "rows without a figure last, by name";
    model.setSort(Column::firstTimeDownloads, true);
    EXPECT_EQ(codes(), (QStringList{"DE", "US", "FR", ""})) << "still last when ascending";

    // With the ascending sort just set, DE is row 0 and US row 1. The optionals are dereferenced
    // directly because both codes are in the report.
    const int de = *model.rowOf("DE");
    const int us = *model.rowOf("US");
    EXPECT_EQ(cell(model, de, TerritoryTableModel::territorySection), "🇩🇪 Germany");
    EXPECT_EQ(cell(model, *model.rowOf(""), TerritoryTableModel::territorySection), "Unknown");
    EXPECT_EQ(cell(model, de, TerritoryTableModel::section(Column::sales)), "$1,234.50");
    EXPECT_EQ(cell(model, us, TerritoryTableModel::section(Column::conversionRate)), "3.25%");
    EXPECT_EQ(cell(model, de, TerritoryTableModel::section(Column::conversionRate)), "—");
    // Growth from 0 to 40 has no percentage, so the cell says "new" and still counts as positive.
    EXPECT_EQ(cell(model, de, TerritoryTableModel::changeSection), "▲ new");
    EXPECT_EQ(tone(model, de, TerritoryTableModel::changeSection), TextTone::positive);
    // 60 after 60 is a change of zero, which is written out as a percentage but gets the neutral
    // tone, unlike a missing figure.
    EXPECT_EQ(cell(model, us, TerritoryTableModel::changeSection), "+0%");
    EXPECT_EQ(tone(model, us, TerritoryTableModel::changeSection), TextTone::secondary);
    // The share belongs to the sorted column: US has 60 of a total of 40 + 60 = 100 downloads.
    EXPECT_EQ(cell(model, us, TerritoryTableModel::shareSection), "60.00%");
    model.setSort(Column::conversionRate, false);
    EXPECT_EQ(cell(model, us, TerritoryTableModel::shareSection), "—") << "no share for rates";
    // Hands the model its own report with another currency, so only the currency can account for
    // the new text.
    model.setReport(model.report(), "EUR");
    EXPECT_EQ(cell(model, *model.rowOf("DE"), TerritoryTableModel::section(Column::sales)), "€1,234.50")
        << "a new currency writes the cells anew";

    EXPECT_EQ(model.headerData(TerritoryTableModel::section(Column::pageViews), Qt::Horizontal),
              "Unique page views");
    // Qt's header view asks this role for the order to begin with when a section is first clicked;
    // descending agrees with how TerritorySort starts a new column.
    EXPECT_EQ(model.headerData(TerritoryTableModel::section(Column::sales), Qt::Horizontal,
                               Qt::InitialSortOrderRole),
              int(Qt::DescendingOrder));
    // The share section gives no starting order, so the role returns an invalid variant.
    EXPECT_FALSE(model.headerData(TerritoryTableModel::shareSection, Qt::Horizontal, Qt::InitialSortOrderRole)
                     .isValid());
    EXPECT_EQ(TerritoryTableModel::identifier(TerritoryTableModel::changeSection), "change");
}

TEST(TerritoryTableModel, MapTooltips) {
    TerritoryTableModel model;
    EXPECT_FALSE(model.tooltip("DE")) << "no report, no tooltip";
    // The two rows add up to 1234 + 14000 = 15234 downloads, so DE has 1234 / 15234 = 8.10%, and
    // 1234 after 1100 is a rise of 12%.
    model.setReport(
        report({row("DE", {{Column::firstTimeDownloads, 1234}}, {{Column::firstTimeDownloads, 1100}}),
                row("US", {{Column::firstTimeDownloads, 14000}})}),
        "USD");
    model.setSort(Column::firstTimeDownloads, false);
    EXPECT_EQ(model.tooltip("DE"),
              (TerritoryTooltip{"🇩🇪 Germany",
                                {"First-time downloads: 1,234", "8.10% of the total", "Change: +12%"}}));
    // The name comes from the code alone, so a country absent from the report still gets a
    // tooltip, with a dash for the figure and no share or change line.
    EXPECT_EQ(model.tooltip("JP"), (TerritoryTooltip{"🇯🇵 Japan", {"First-time downloads: —"}}))
        << "a territory without a row";
}

TEST(TerritoriesText, SummaryCaptionAndScreenDescription) {
    TerritoryReport one = report({row("DE", {{Column::firstTimeDownloads, 3}})});
    // The second argument is the year to compare with: a period in 2025 is written without its
    // year for 2025 and with it for 2024, as below.
    EXPECT_EQ(TerritoriesText::summary(one, 2025), "Mar 3 – Apr 1, 1 territory");
    TerritoryReport many = report({});
    // The same code 57 times is enough, since the summary counts rows and not different countries.
    for (int i = 0; i < 57; ++i) many.rows.append(row("US", {}));
    EXPECT_EQ(TerritoriesText::summary(many, 2024), "Mar 3 – Apr 1, 2025, 57 territories");

    EXPECT_EQ(TerritoriesText::caption(Column::firstTimeDownloads, 0),
              "Showing first-time downloads. Click a column header to map a different one.");
    // The number is the count of days without figures by country. Zero leaves the sentence out, 1
    // needs "day" and "has", and 3 needs "days" and "have".
    EXPECT_EQ(
        TerritoriesText::caption(Column::sales, 1),
        "Showing sales. Click a column header to map a different one. 1 day in this range has no sales by "
        "country, so the figures cover the rest.");
    EXPECT_EQ(TerritoriesText::caption(Column::firstTimeDownloads, 3),
              "Showing first-time downloads. Click a column header to map a different one. 3 days in this "
              "range have "
              "no first-time downloads by country, so the figures cover the rest.");

    EXPECT_EQ(TerritoriesText::screenDescription(std::nullopt, TerritoryReport::Range::last30, Column::sales),
              "Territories tab: each country's figures and a world map");
    // The rows are deliberately not in order: the description has to rank them 30, 9, 1, which
    // puts the row without a code first, as Unknown.
    const TerritoryReport three =
        report({row("US", {{Column::firstTimeDownloads, 9}}), row("", {{Column::firstTimeDownloads, 30}}),
                row("XK", {{Column::firstTimeDownloads, 1}})});
    EXPECT_EQ(
        TerritoriesText::screenDescription(three, TerritoryReport::Range::last30, Column::firstTimeDownloads),
        "Territories tab, last 30 days (2025-03-03 to 2025-04-01), map and table sorted by first-time "
        "downloads; top countries: Unknown, United States, Kosovo");
    // A report without rows still names its range and sort column and ends in an empty list,
    // unlike the missing report above, which gives only the general sentence.
    EXPECT_EQ(TerritoriesText::screenDescription(report({}), TerritoryReport::Range::allTime, Column::sales),
              "Territories tab, all time (2025-03-03 to 2025-04-01), map and table sorted by sales; top "
              "countries: ");
}
