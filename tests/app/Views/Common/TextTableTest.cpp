// The small text table: reloads only on new texts, and its selection kept equal with the owner's.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QTest>

#include "app/Views/Common/TextTable.h"

using namespace orv;

namespace {

// The two optionals mean different things: an outer nullopt gives a table without selection, while
// an engaged outer with an empty inner gives a selectable table with no row chosen. Passing
// std::optional<int>() yields the second, std::nullopt the first.
TextTable::Content content(std::optional<std::optional<int>> selection, QColor swatch = Qt::red) {
    TextTable::Content c;
    c.columns = {{"Source", 120, Qt::AlignLeft}, {"Total", 20, Qt::AlignRight}};
    c.rows = {{{"App Store Search", swatch}, {"1,200", {}, true}},
              {{"Web Referrer", {}}, {"300", {}, true, true}}};
    c.selection = selection;
    return c;
}

// visualRect answers in viewport coordinates, so clicks at this point must be sent to
// table.viewport(), not to the table itself.
QPoint rowCenter(TextTable& table, int row) {
    return table.visualRect(table.model()->index(row, 0)).center();
}

}  // namespace

TEST(TextTable, ReloadsOnlyWhenATextChanges) {
    TextTable table;
    table.update(content(std::nullopt));
    EXPECT_EQ(table.reloadCount(), 1);
    table.update(content(std::nullopt, Qt::blue));  // only a swatch changed
    EXPECT_EQ(table.reloadCount(), 1);
    TextTable::Content changed = content(std::nullopt);
    // "300" becomes "301" in the second row, enough to alter the signature and bring the count
    // from 1 to 2.
    changed.rows[1][1].text = "301";
    table.update(changed);
    EXPECT_EQ(table.reloadCount(), 2);
    // Cells are joined by \x01 and rows by \x02, titles first; swatches are left out. The literal
    // is split because a hex escape takes in every hex digit after it: \x02 followed directly by
    // "App" would swallow the A.
    EXPECT_EQ(TextTable::dataSignature(changed), QString("Source\x01Total\x02"
                                                         "App Store Search\x01"
                                                         "1,200\x02"
                                                         "Web Referrer\x01"
                                                         "301"));
    // Columns c0, c1; none narrower than 40 whatever its width.
    EXPECT_EQ(table.model()->headerData(1, Qt::Horizontal, Qt::UserRole + 2), "c1");
    EXPECT_GE(table.horizontalHeader()->sectionSize(1), TextTable::minimumColumnWidth);
    EXPECT_EQ(table.model()->data(table.model()->index(0, 0), Qt::AccessibleTextRole), "App Store Search");
}

TEST(TextTable, SelectionFollowsBothWays) {
    TextTable table;
    std::optional<int> bound;
    int writes = 0;
    QObject::connect(&table, &TextTable::selectedRowChanged, [&](std::optional<int> row) {
        bound = row;
        ++writes;
    });
    // The table needs a size and must be shown so that the click lands on a laid out row.
    table.resize(400, 300);
    table.show();
    table.update(content(std::optional<int>()));
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, rowCenter(table, 1));
    EXPECT_EQ(bound, 1);
    // Handing the clicked row back, as an owner would, must not signal again, or the two would
    // echo each other.
    table.update(content(bound));
    EXPECT_EQ(writes, 1);

    // The owner's value selects its row; one outside the rows clears the selection and stays.
    table.update(content(std::optional<int>(0)));
    EXPECT_EQ(table.selectionModel()->selectedRows().first().row(), 0);
    // With two rows, 3 is out of range; writes staying at 1 shows that the owner is not told to
    // drop its value.
    table.update(content(std::optional<int>(3)));
    EXPECT_TRUE(table.selectionModel()->selectedRows().isEmpty());
    EXPECT_EQ(writes, 1);
}

TEST(TextTable, WithoutASelectionNothingIsSelectedOrWritten) {
    TextTable table;
    int writes = 0;
    QObject::connect(&table, &TextTable::selectedRowChanged, [&](std::optional<int>) { ++writes; });
    table.resize(400, 300);
    table.show();
    table.update(content(std::nullopt));
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, rowCenter(table, 0));
    EXPECT_TRUE(table.selectionModel()->selectedRows().isEmpty());
    EXPECT_EQ(writes, 0);
}
