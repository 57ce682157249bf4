/*
 * Feeds short texts to the table parser and checks the cells, the header map and the lookups that
 * come out, then the reading of cells as numbers. Rows keep the length they came with, and a
 * lookup goes from a column name through the header map to a cell index, so an unknown name and a
 * row that is too short both end as nullopt. Number lookups take the same path and add a fallback
 * from one column to the next.
 */
#include <gtest/gtest.h>

#include "Services/Formats/TSVTable.h"

namespace {

using orv::TSVTable;

TEST(TSVTable, SplitsHeadersAndRowsAsTheyCome) {
    const TSVTable table(
        QStringLiteral("\r\nDate\tApp Name\tTerritory\tCounts\r\n"
                       "2025-03-01\tOrchard\tUS\t12\r\n"
                       "\r\n"
                       "2025-03-02\t\tDE\n"               // empty cell, missing last column, LF ending
                       "2025-03-03\tOrchard\tFR\t4\tx\r"  // extra column, CR ending
                       "\t\t\t"));                        // a line of empty cells is still a row
    // The blank line at the start is skipped, so the first line that is not empty supplies the
    // headers.
    EXPECT_EQ(table.headers, QStringList({"Date", "App Name", "Territory", "Counts"}));
    EXPECT_EQ(table.columnIndex.value("Counts"), 3);
    ASSERT_EQ(table.rows.size(), 4);
    EXPECT_EQ(table.rows[0], QStringList({"2025-03-01", "Orchard", "US", "12"}));
    EXPECT_EQ(table.rows[1], QStringList({"2025-03-02", "", "DE"}));
    EXPECT_EQ(table.rows[2], QStringList({"2025-03-03", "Orchard", "FR", "4", "x"}));
    // Three tabs separate four cells, so this line is not empty even though each of its cells is.
    EXPECT_EQ(table.rows[3], QStringList({"", "", "", ""}));

    EXPECT_EQ(table.row(0)["Counts"], QString("12"));
    EXPECT_EQ(table.row(0)["Date"], QString("2025-03-01"));
    EXPECT_EQ(table.row(1)["App Name"], QString(""));    // empty, not absent
    EXPECT_EQ(table.row(1)["Counts"], std::nullopt);     // past the end of a short row
    EXPECT_EQ(table.row(0)["counts"], std::nullopt);     // names match exactly
    EXPECT_EQ(table.row(0)["Downloads"], std::nullopt);  // not a header
    EXPECT_EQ(table.row(2)["Counts"], QString("4"));
}

TEST(TSVTable, AHeaderNamedTwiceMapsToItsLastColumn) {
    const TSVTable table(QStringLiteral("Name\tValue\tName\na\t1\tb\n"));
    // Name stands at index 0 and again at index 2. The later entry wins in the map, so the first
    // of the two columns can be reached by position only.
    EXPECT_EQ(table.columnIndex.value("Name"), 2);
    EXPECT_EQ(table.row(0)["Name"], QString("b"));
}

TEST(TSVTable, TextWithoutLinesGivesAnEmptyTable) {
    for (const QString& text : {QString(), QString("\n\r\n\r")}) {
        const TSVTable table(text);
        EXPECT_TRUE(table.headers.isEmpty());
        EXPECT_TRUE(table.columnIndex.isEmpty());
        EXPECT_TRUE(table.rows.isEmpty());
    }
    const TSVTable onlyHeaders(QStringLiteral("Date\tCounts\n"));
    EXPECT_EQ(onlyHeaders.headers.size(), 2);
    EXPECT_TRUE(onlyHeaders.rows.isEmpty());
}

TEST(TSVTable, RowBuiltFromCellsAndAHeaderMap) {
    // Later points to index 5 in a row of two cells, which must give nullopt and not a read past
    // the end.
    const TSVTable::Row row({"US", "3"}, {{"Territory", 0}, {"Counts", 1}, {"Later", 5}});
    EXPECT_EQ(row["Territory"], QString("US"));
    EXPECT_EQ(row["Later"], std::nullopt);
    EXPECT_EQ(TSVTable::Row()["Territory"], std::nullopt);
}

}  // namespace

namespace {

TEST(TSVTable, SplitsAtUnicodeLineEndsAndKeepsBlankLines) {
    // U+2028, U+0085 and U+2029 end a line just as CR and LF do. The LF right after U+2028 leaves
    // an empty line, which is skipped.
    const TSVTable table(QString::fromUtf8("\n\na\tb\u2028\n1\t2\t\u0085 \t\u20293\r\n"));
    EXPECT_EQ(table.headers, QStringList({"a", "b"}));
    ASSERT_EQ(table.rows.size(), 3);
    EXPECT_EQ(table.rows[0], QStringList({"1", "2", ""}));
    EXPECT_EQ(table.rows[1], QStringList({" ", ""}));  // blanks are no empty line
    EXPECT_EQ(table.rows[2], QStringList({"3"}));
    EXPECT_EQ(table.row(0)["b"], QString("2"));
}

TEST(TSVTableNumber, ReadsCellsAsCLocaleDecimalsWithoutThousandsCommas) {
    struct Case {
        const char* cell;
        std::optional<double> expected;
    };
    const Case cases[] = {
        {"1,234.5", 1234.5},   {"1,200", 1200},
        {"-0.99", -0.99},      {"+5", 5},
        {"1e3", 1000},         {".5", 0.5},
        {",", std::nullopt},   {"", std::nullopt},
        {" 5", std::nullopt},  {"5 ", std::nullopt},
        {"5x", std::nullopt},  {"nan", std::nullopt},
        {"inf", std::nullopt}, {"1e999", std::nullopt},
        {"٥", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cell);
        // Commas do not count, so "1,200" reads as 1200 while "," has no digit left to read. 1e999
        // is too large for a double and gives nullopt, not infinity.
        EXPECT_EQ(orv::TSVTableRow::parseNumber(QString::fromUtf8(c.cell)), c.expected);
    }
}

TEST(TSVTableNumber, TakesTheFirstColumnThatHoldsANumber) {
    const TSVTable table(QStringLiteral("Customer Price\tUnits\tNote\n\t3\tx\n 2\t4\n0.99\t1,200\n"));
    const QStringList names{"Customer Price", "Units"};
    EXPECT_EQ(table.row(0).number(names), 3);  // empty price
    EXPECT_EQ(table.row(1).number(names), 4);  // price with a leading space
    EXPECT_EQ(table.row(2).number(names), 0.99);
    EXPECT_EQ(table.row(2).number({"Units"}), 1200);
    // Without a number in the named columns the result is 0, so a caller cannot tell this from a
    // cell that holds 0.
    EXPECT_EQ(table.row(0).number({"Note", "Missing"}), 0);
    EXPECT_EQ(table.row(1).number({"Note"}), 0);  // short row
}

}  // namespace
