// The timeline table on the offscreen platform: clicks, sweeps and keys reported as row indexes,
// header buttons and their accessibility, column widths and menus, tints and dividers.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include "Services/Aggregation/MetricsAggregator.h"
#include "app/Models/Common/UIState.h"
#include "app/Models/Dashboard/TimelineColumnSpec.h"
#include "app/Models/Dashboard/TimelineTableModel.h"
#include "app/ViewControllers/Dashboard/TimelineTableController.h"
#include "app/Views/Common/TimelineHeaderView.h"
#include "app/Views/Dashboard/TimelineCellDelegate.h"
#include "app/Views/Dashboard/TimelineTableView.h"
#include "support/TestSupport.h"
#include "utils/UserDefaults.h"

using namespace orv;

namespace {

// Label and start are the same string, and the row claims 7 days whatever its kind or dates, so
// the day and month rows below carry 7 as well. The 100 impressions are what the text tests later
// read back as "100".
PeriodRow row(const QString& start, const QString& end, RowKind kind = RowKind::week) {
    PeriodRow r;
    r.kind = kind;
    r.label = start;
    r.start = start;
    r.end = end;
    r.numDays = 7;
    r.daysWithData = 7;
    r.metrics.impressions = 100;
    return r;
}

// Rows run from oldest to newest, the order the controller takes them in. Index 0 starts on
// 2024-01-01, a Monday, and index 7 on 2024-02-19, the day the event test relies on.
QList<PeriodRow> weeks(int count) {
    QList<PeriodRow> rows;
    for (int i = 0; i < count; ++i) {
        // Counting in day numbers takes month ends and leap days out of the sum: i = 29 is 203
        // days after the first Monday, which gives 2024-07-22, and the row then ends six days
        // later.
        const qint64 monday = DayMath::dayNumber("2024-01-01") + 7 * i;
        rows.append(row(DayMath::dayString(monday), DayMath::dayString(monday + 6)));
    }
    return rows;
}

struct Report {
    QStringList calls;
};

// Each signal of the controller is written as one line of text into a single list. A test can thus
// check the order across different signals, and a missing or extra report makes the comparison
// fail.
class TimelineTableTest : public ::testing::Test {
protected:
    // The rows, columns and window are set up before the signals are connected, so whatever the
    // set-up itself reports never gets into the list that the tests compare.
    TimelineTableTest() {
        controller.setRows(weeks(30));
        controller.setVisibleColumns({"impressions", "pageViews", "crashes"});
        table()->resize(900, 500);
        table()->show();
        // An EXPECT, because the fatal ASSERT macros contain a return statement that a constructor
        // cannot hold.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(table()));
        using C = TimelineTableController;
        // Three placeholders are filled in order, and a modifier that was not held leaves nothing
        // behind: index 27 with Shift becomes "toggle 27 shift", index 29 alone becomes "toggle
        // 29".
        QObject::connect(&controller, &C::rowToggled, &controller,
                         [this](int index, bool shift, bool command) {
                             calls << QStringLiteral("toggle %1%2%3")
                                          .arg(index)
                                          .arg(shift ? " shift" : "")
                                          .arg(command ? " command" : "");
                         });
        QObject::connect(&controller, &C::blankClicked, &controller, [this] { calls << "blank"; });
        QObject::connect(&controller, &C::rowsDragged, &controller,
                         [this](int a, int b) { calls << QStringLiteral("drag %1 %2").arg(a).arg(b); });
        QObject::connect(&controller, &C::columnsChanged, &controller,
                         [this](const QStringList& ids) { calls << "columns " + ids.join(','); });
        QObject::connect(&controller, &C::graphRequested, &controller,
                         [this](const GraphableColumn& c) { calls << "graph " + c.description(); });
        QObject::connect(&controller, &C::pinHighlightRequested, &controller,
                         [this](const QString& id) { calls << "pin " + id; });
        QObject::connect(&controller, &C::createEventRequested, &controller,
                         [this](const QString& day) { calls << "event " + day; });
    }

    TimelineTableView* table() { return controller.tableView(); }
    TimelineHeaderView* header() { return controller.headerView(); }
    // Takes a table row, counted from the top, not a row index. The point is in viewport
    // coordinates, halfway down the row and 60 pixels in, which is inside the period column.
    QPoint rowPoint(int tableRow) {
        return QPoint(60, table()->rowViewportPosition(tableRow) + table()->rowHeight(tableRow) / 2);
    }
    // Hands over the reports so far and leaves an empty list, so every check sees just what
    // happened since the one before.
    QStringList take() { return std::exchange(calls, {}); }
    // No column stands for a menu opened away from any column. The fixture owns each menu until
    // the test ends; when the vector grows it moves the owning pointers and not the menus, so
    // pointers returned earlier stay valid.
    QMenu* headerMenu(std::optional<int> column) {
        return menus.emplace_back(controller.buildHeaderMenu(column)).get();
    }
    QMenu* bodyMenu(int tableRow) { return menus.emplace_back(controller.buildBodyMenu(tableRow)).get(); }
    // Flattens a menu into comparable text: a separator becomes "-", a disabled entry gets "
    // (off)" and a checked one " ✓". A checked Crashes entry therefore reads "Crashes ✓" here.
    static QStringList titles(QMenu* menu) {
        QStringList out;
        for (QAction* a : menu->actions())
            out << (a->isSeparator()
                        ? QStringLiteral("-")
                        : a->text() + (a->isEnabled() ? "" : " (off)") + (a->isChecked() ? " ✓" : ""));
        return out;
    }
    // Matches the bare text without the marks that titles() adds, and gives the first match or
    // null. Most callers use the result at once, so the text they pass has to be in the menu.
    static QAction* action(QMenu* menu, const QString& text) {
        for (QAction* a : menu->actions())
            if (a->text() == text) return a;
        return nullptr;
    }

    // The order of these members matters: the defaults file lies in the folder and the controller
    // is built on the defaults. They are destroyed in reverse, so the menus go first, then the
    // controller, and the folder last.
    orvtest::TempDir dir;
    qsw::UserDefaults defaults{dir.file("app.defaults.json")};
    TimelineTableController controller{defaults};
    QStringList calls;
    std::vector<std::unique_ptr<QMenu>> menus;
};

}  // namespace

// The table shows the newest row on top while indexes count from the oldest, so with 30 rows a
// table row r is index 29 - r: rows 0, 2 and 29 report 29, 27 and 0. The Control modifier is what
// the controller reports as command.
TEST_F(TimelineTableTest, ClicksReportRowIndexesNewestOnTop) {
    QTest::mouseClick(table()->viewport(), Qt::LeftButton, {}, rowPoint(0));
    QTest::mouseClick(table()->viewport(), Qt::LeftButton, Qt::ShiftModifier, rowPoint(2));
    QTest::mouseClick(table()->viewport(), Qt::LeftButton, Qt::ControlModifier, rowPoint(29));
    EXPECT_EQ(take(), QStringList({"toggle 29", "toggle 27 shift", "toggle 0 command"}));
    EXPECT_TRUE(table()->hasFocus());

    // Below the last row: a blank click; on the header: nothing.
    controller.setRows(weeks(3));
    // Three rows end far above the bottom edge, so a point five pixels over that edge is on no
    // row. The header is clicked before the list is read, so the single "blank" also shows that
    // the header added nothing.
    QTest::mouseClick(table()->viewport(), Qt::LeftButton, {}, QPoint(60, table()->viewport()->height() - 5));
    QTest::mouseClick(header()->viewport(), Qt::LeftButton, {}, QPoint(60, 10));
    EXPECT_EQ(take(), QStringList({"blank"}));
}

// Table row 3 is index 26, and each move onto another row reports the starting index first and the
// row under the pointer second. The release adds no "toggle", although a press and release on one
// row would be a click.
TEST_F(TimelineTableTest, SweepsReportTheirEndsAndTheClosingClickNothing) {
    QWidget* vp = table()->viewport();
    QTest::mousePress(vp, Qt::LeftButton, {}, rowPoint(3));
    for (int r : {4, 5, 6}) QTest::mouseMove(vp, rowPoint(r));
    QTest::mouseRelease(vp, Qt::LeftButton, {}, rowPoint(6));
    EXPECT_EQ(take(), QStringList({"drag 26 25", "drag 26 24", "drag 26 23"}));

    // Away and back: the starting row is reported as both ends.
    QTest::mousePress(vp, Qt::LeftButton, {}, rowPoint(3));
    QTest::mouseMove(vp, rowPoint(4));
    // The return to the starting row must be reported too: a listener that heard only "26 25"
    // would go on showing two rows for a sweep that has shrunk to one.
    QTest::mouseMove(vp, rowPoint(3));
    QTest::mouseRelease(vp, Qt::LeftButton, {}, rowPoint(3));
    EXPECT_EQ(take(), QStringList({"drag 26 25", "drag 26 26"}));

    // A shift or command press never sweeps.
    QTest::mousePress(vp, Qt::LeftButton, Qt::ShiftModifier, rowPoint(3));
    QTest::mouseMove(vp, rowPoint(5));
    QTest::mouseRelease(vp, Qt::LeftButton, Qt::ShiftModifier, rowPoint(5));
    // Just the absence of a sweep is checked. What the press with Shift reports instead is left
    // open, so the list is joined and searched and not compared whole.
    EXPECT_FALSE(take().join(' ').contains("drag"));
}

TEST_F(TimelineTableTest, ArrowKeysReportOnlyRealMoves) {
    QTest::mouseClick(table()->viewport(), Qt::LeftButton, {}, rowPoint(28));
    // Drops the report of the click, which was there only to make table row 28 the current one.
    take();
    // From table row 28 (index 1) Down reaches row 29, index 0. The second Down cannot move and
    // must stay silent, and Shift with Up goes back to index 1 with the modifier reported.
    QTest::keyClick(table(), Qt::Key_Down);
    QTest::keyClick(table(), Qt::Key_Down);  // already the bottom row
    QTest::keyClick(table(), Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(take(), QStringList({"toggle 0", "toggle 1 shift"}));
}

TEST_F(TimelineTableTest, TintsAndDividers) {
    // Spans are given in row indexes with both ends included, while tint() takes table rows, hence
    // the 29 - index below. Index 22 lies in the first span alone, 27 in the second alone and 25
    // in both, where the first span's colour wins. Table row 0 is index 29, outside both, and has
    // no tint.
    controller.setSelectionSpans(std::pair{20, 25}, std::pair{25, 28});
    const QColor a = *table()->tint(29 - 22);
    const QColor both = *table()->tint(29 - 25);
    const QColor b = *table()->tint(29 - 27);
    EXPECT_EQ(both, a);
    EXPECT_NE(a, b);
    EXPECT_FALSE(table()->tint(0));

    // In monthly mode the divider marks a change of year. Table row 1 is December 2024 with
    // January 2025 above it and gets one; row 2 is November, in the same year as the row above it,
    // and gets none.
    controller.setMode(TimelineMode::monthly);
    controller.setRows({row("2024-11-01", "2024-11-30", RowKind::month),
                        row("2024-12-01", "2024-12-31", RowKind::month),
                        row("2025-01-01", "2025-01-31", RowKind::month)});
    EXPECT_FALSE(table()->drawsDivider(0));  // the newest row
    EXPECT_TRUE(table()->drawsDivider(1));   // December under January
    EXPECT_FALSE(table()->drawsDivider(2));
    // In daily mode the divider marks a change of month: January 31 lies under February 1, while
    // January 30 lies under a day of its own month.
    controller.setMode(TimelineMode::daily);
    controller.setRows({row("2025-01-30", "2025-01-30", RowKind::day),
                        row("2025-01-31", "2025-01-31", RowKind::day),
                        row("2025-02-01", "2025-02-01", RowKind::day)});
    EXPECT_TRUE(table()->drawsDivider(1));
    EXPECT_FALSE(table()->drawsDivider(2));
    // The rows stay the daily ones and only the mode changes, so this shows that the divider is
    // decided from the mode at the time of asking.
    controller.setMode(TimelineMode::weekly);
    EXPECT_FALSE(table()->drawsDivider(1));
}

TEST_F(TimelineTableTest, ReloadKeepsSelectedRowsThatStillExistAndRowRects) {
    // Select adds to what is selected instead of replacing it, and Rows extends it over all
    // columns. The latter is needed because selectedRows() lists just those rows whose every
    // column is selected.
    table()->selectionModel()->select(controller.model()->index(25, 0),
                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
    table()->selectionModel()->select(controller.model()->index(2, 0),
                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Ten rows leave no table row 25. Rows 2 and 8 are then selected in the new list, so the
    // reload that follows has two rows to carry over.
    controller.setRows(weeks(10));
    table()->selectionModel()->select(controller.model()->index(2, 0),
                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
    table()->selectionModel()->select(controller.model()->index(8, 0),
                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
    controller.reloadKeepingSelection();
    QList<int> selected;
    for (const QModelIndex& i : table()->selectionModel()->selectedRows()) selected.append(i.row());
    // selectedRows() promises no order, so the rows are sorted before they are compared.
    std::sort(selected.begin(), selected.end());
    EXPECT_EQ(selected, QList<int>({2, 8}));

    controller.setRows(weeks(60));
    // rectOfRow() takes a row index: 59 is the newest of 60 and sits at the top. There is no
    // rectangle for a row scrolled out of view, nor for 60, one past the last index.
    EXPECT_TRUE(controller.rectOfRow(59, table()));
    EXPECT_FALSE(controller.rectOfRow(0, table()));  // the oldest row is far below the view
    EXPECT_FALSE(controller.rectOfRow(60, table()));
}

TEST_F(TimelineTableTest, HeaderButtonsHitTheirColumnsAndNeverStartADrag) {
    // This is the logical column, which stays the same when the user drags sections about; places
    // on the screen are asked for separately.
    const int impressions = controller.model()->columnOf("impressions");
    const auto rects = header()->buttonRects(impressions);
    ASSERT_TRUE(rects.info && rects.graph);
    // QRect::right() is the last pixel inside the rectangle, so + 1 gives the first one past the
    // info button and + 2 is the gap between the two buttons.
    EXPECT_EQ(rects.graph->left(), rects.info->right() + 1 + 2);
    EXPECT_FALSE(header()->buttonRects(0).info || header()->buttonRects(0).graph);
    EXPECT_FALSE(header()->buttonRects(controller.model()->columnOf("revenue")).info);  // hidden

    QTest::mouseClick(header()->viewport(), Qt::LeftButton, {}, rects.graph->center());
    // The list holds the graph request and nothing else. A "columns" line beside it would mean
    // that the press on the button had also begun to move the column.
    EXPECT_EQ(take(), QStringList({"graph metric(impressions)"}));
    QTest::mouseClick(header()->viewport(), Qt::LeftButton, {}, rects.info->center());
    EXPECT_EQ(controller.infoColumnID(), "impressions");
    // This lookup takes a screen position, while the button rectangles are in the header
    // viewport's coordinates, hence the mapping.
    EXPECT_EQ(header()->infoButtonColumnID(header()->viewport()->mapToGlobal(rects.info->center())),
              "impressions");

    // A second press closes the help text; another column's button moves it.
    QTest::mouseClick(header()->viewport(), Qt::LeftButton, {}, rects.info->center());
    EXPECT_FALSE(controller.infoColumnID());
    // Opened again for impressions first, so the press on the other column's button meets an open
    // help text and has to move it.
    QTest::mouseClick(header()->viewport(), Qt::LeftButton, {}, rects.info->center());
    const auto crashes = header()->buttonRects(controller.model()->columnOf("crashes"));
    QTest::mouseClick(header()->viewport(), Qt::LeftButton, {}, crashes.info->center());
    EXPECT_EQ(controller.infoColumnID(), "crashes");

    // A column made narrow keeps its title and buttons: it is never narrower than they need.
    header()->resizeSection(impressions, 20);
    // The height is 0 because only the left edge and the width are used from this rectangle.
    const QRect section(header()->sectionViewportPosition(impressions), 0, header()->sectionSize(impressions),
                        0);
    EXPECT_EQ(header()->sectionSize(impressions), header()->sectionWidthNeeded(impressions));
    const auto narrow = header()->buttonRects(impressions);
    EXPECT_GE(narrow.info->left(), section.left());
    EXPECT_LE(narrow.graph->right() + 1, section.left() + section.width() - 2);
    // The title must end before the strip kept free for the buttons at the right edge of the
    // section, even at the smallest width. The + 1 allows the end to fall on the strip's first
    // pixel.
    EXPECT_LE(header()->titleEndX(impressions, QRect(section.left(), 0, section.width(), header()->height())),
              section.left() + section.width() - TimelineHeaderView::reservedButtonSpace + 1);
}

TEST_F(TimelineTableTest, HeaderAccessibilityListsAboutThenGraphAndKeepsItsElements) {
    // The interface belongs to Qt's accessibility cache, so the test does not delete it.
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(header());
    ASSERT_TRUE(iface);
    QStringList names;
    QList<QAccessibleInterface*> buttons;
    // The children are of more than one kind, so the buttons are picked out by role. The expected
    // names give the order: column by column, About before Graph.
    for (int i = 0; i < iface->childCount(); ++i) {
        QAccessibleInterface* child = iface->child(i);
        if (child->role() != QAccessible::Button) continue;
        names << child->text(QAccessible::Name);
        buttons << child;
    }
    EXPECT_EQ(names, QStringList({"About Impressions", "Graph Impressions", "About Unique page views",
                                  "Graph Unique page views", "About Crashes", "Graph Crashes"}));
    // A second walk has to return the very same objects. Assistive tools hold on to an element
    // between calls, and new objects on each call would make theirs stale.
    for (int i = 0; i < iface->childCount(); ++i) {
        if (iface->child(i)->role() == QAccessible::Button) {
            EXPECT_TRUE(buttons.contains(iface->child(i)));
        }
    }
    // The six buttons come last among the children, from childCount - 6 to childCount - 1, so the
    // second of them is at childCount - 5.
    EXPECT_EQ(iface->indexOfChild(buttons[1]), iface->childCount() - 5);
    // The last button is Graph for crashes. Pressing it through accessibility must send the same
    // request as a mouse click on it.
    buttons[5]->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(take(), QStringList({"graph crashes"}));
}

TEST_F(TimelineTableTest, WidthsAreClampedSavedOnceAfterABurstAndReset) {
    // Crashes is a visible column and appStoreSessions a hidden one; the test follows both,
    // because widths are stored for hidden columns too.
    const int crashes = controller.model()->columnOf("crashes");
    const int sessions = controller.model()->columnOf("appStoreSessions");
    table()->resize(400, 500);  // narrower than the columns: the last one is not stretched
    controller.setSection(TimelineSection::usage);
    // Its stored default, or what its title and buttons need when that is more.
    const int crashesDefault = std::max(82, header()->sectionWidthNeeded(crashes));
    EXPECT_EQ(header()->sectionSize(0), 230);
    EXPECT_EQ(header()->sectionSize(crashes), crashesDefault);
    // Three resizes in a row without waiting in between, as a drag of the section edge would give.
    // Right after them the save is still pending and nothing is stored yet.
    for (int w : {100, 120, 140}) header()->resizeSection(crashes, w);
    EXPECT_TRUE(controller.hasPendingWidthSave());
    EXPECT_TRUE(UIState::timelineColumnWidths(TimelineSection::usage, defaults).empty());
    ASSERT_TRUE(orvtest::waitUntil(
        [&] { return !UIState::timelineColumnWidths(TimelineSection::usage, defaults).empty(); }));
    const UIState::Widths stored = UIState::timelineColumnWidths(TimelineSection::usage, defaults);
    // The last width of the burst wins; 100 and 120 are not kept.
    EXPECT_EQ(stored.at("crashes"), 140);
    EXPECT_EQ(stored.at("date"), 230);
    EXPECT_EQ(stored.at("appStoreSessions"), 96);  // hidden in this table, stored all the same
    // One entry for the period column, stored as "date", and one for every column the section can
    // have, visible or not.
    EXPECT_EQ(stored.size(), 1 + TimelineColumnSpec::columns(TimelineSection::usage, true, true).size());
    EXPECT_FALSE(controller.hasPendingWidthSave());

    // Switching sections saves at once and applies the other section's widths.
    header()->resizeSection(crashes, 150);
    // The new width of 150 is checked without any waiting. If the switch left the pending save to
    // run later, the width could be filed under the section that is then current.
    controller.setSection(TimelineSection::appStore);
    EXPECT_FALSE(controller.hasPendingWidthSave());
    EXPECT_EQ(UIState::timelineColumnWidths(TimelineSection::usage, defaults).at("crashes"), 150);
    controller.setSection(TimelineSection::usage);
    EXPECT_EQ(header()->sectionSize(crashes), 150);
    // QHeaderView gives 0 for a hidden section. Applying the stored width of 96 must therefore not
    // bring the column into view.
    EXPECT_EQ(header()->sectionSize(sessions), 0);  // still hidden

    // The reset is offered while stored widths exist. It goes back to the defaults and removes the
    // stored entry instead of storing the defaults, so the menu built afterwards has the action
    // disabled.
    QMenu* menu = headerMenu(std::nullopt);
    ASSERT_TRUE(action(menu, "Reset Column Widths")->isEnabled());
    action(menu, "Reset Column Widths")->trigger();
    EXPECT_EQ(header()->sectionSize(crashes), crashesDefault);
    EXPECT_EQ(header()->sectionSize(0), 230);
    EXPECT_TRUE(UIState::timelineColumnWidths(TimelineSection::usage, defaults).empty());
    EXPECT_FALSE(action(headerMenu(std::nullopt), "Reset Column Widths")->isEnabled());
}

// Every column fits its header and its figures; the last one fills the room the others leave, and that
// extra width is never saved.
TEST_F(TimelineTableTest, ColumnsFitTheirContentAndTheLastFillsTheTable) {
    controller.setSection(TimelineSection::usage);
    QList<PeriodRow> rows = weeks(30);
    // A figure of twelve digits is wider than the column's title, so the width has to come from
    // the cells and not from the header alone.
    rows[4].metrics.impressions = 123456789012;
    controller.setRows(rows);
    // Lets the layout work waiting in the event loop run before any width is measured.
    QApplication::processEvents();
    const int period = 0;
    const int impressions = controller.model()->columnOf("impressions");
    const int crashes = controller.model()->columnOf("crashes");
    for (const int logical : {period, impressions, crashes})
        EXPECT_GE(header()->sectionSize(logical), header()->sectionWidthNeeded(logical)) << logical;
    EXPECT_GT(header()->sectionSize(impressions), 100) << "the long figure has its room";
    EXPECT_EQ(header()->length(), table()->viewport()->width()) << "no room left, no scroll bar";
    EXPECT_FALSE(table()->horizontalScrollBar()->isVisible());

    // Another column's resize is saved with the last column's own width, not the stretched one.
    const int stretched = header()->sectionSize(crashes);
    // The ten pixels come out of the last column, so the total stays that of the viewport. The
    // saved width for crashes is below even the reduced one, because the filling part is left out.
    header()->resizeSection(impressions, header()->sectionSize(impressions) + 10);
    ASSERT_TRUE(orvtest::waitUntil(
        [&] { return !UIState::timelineColumnWidths(TimelineSection::usage, defaults).empty(); }));
    EXPECT_EQ(header()->sectionSize(crashes), stretched - 10) << "it gives up what the other took";
    EXPECT_LT(UIState::timelineColumnWidths(TimelineSection::usage, defaults).at("crashes"), stretched - 10);

    // A wider table widens the last column; a narrower one takes it back to its own width.
    table()->resize(1300, 500);
    QApplication::processEvents();
    EXPECT_EQ(header()->length(), table()->viewport()->width());
    // At 300 pixels the columns' own widths no longer fit. The header becomes longer than the
    // viewport and the last column stands at exactly its saved width, with nothing added.
    table()->resize(300, 500);
    QApplication::processEvents();
    EXPECT_GT(header()->length(), table()->viewport()->width());
    EXPECT_EQ(header()->sectionSize(crashes),
              int(UIState::timelineColumnWidths(TimelineSection::usage, defaults).at("crashes")));
}

TEST_F(TimelineTableTest, HeaderMenuShowsHidesAndGraphs) {
    // The menu offers the usage section's columns while impressions, from elsewhere, is still
    // among the visible ones. It is not in the menu, yet it must survive every change made through
    // it.
    controller.setAvailableColumns(TimelineColumnSpec::columns(TimelineSection::usage, false));
    // The callback answers for crashes alone, so its menu has "Add as Card" disabled while the
    // impressions menu further down has it enabled.
    controller.isHighlightPinned = [](const QString& id) { return id == "crashes"; };
    QMenu* menu = headerMenu(controller.model()->columnOf("crashes"));
    const QStringList items = titles(menu);
    EXPECT_EQ(items.first(), "Show Columns (off)");
    EXPECT_TRUE(items.contains("Crashes ✓"));
    EXPECT_TRUE(items.contains("Deletions"));
    EXPECT_FALSE(items.contains("Impressions ✓"));  // offered by another section
    EXPECT_EQ(items.mid(items.size() - 3),
              QStringList({"-", QString::fromUtf8("Graph “Crashes” (all data)"), "Add as Card (off)"}));
    // A newly shown column goes to the end of the visible ones.
    action(menu, "Deletions")->trigger();
    EXPECT_EQ(take(), QStringList({"columns impressions,pageViews,crashes,deletions"}));
    // The same menu is used again after a change. Deletions, added a moment ago, is kept, so the
    // action works on the columns as they are now and not as they were when the menu was built.
    action(menu, "Crashes")->trigger();
    EXPECT_EQ(take(), QStringList({"columns impressions,pageViews,deletions"}));
    // Crashes has just been hidden, but the action still graphs the column the menu was opened
    // for.
    action(menu, QString::fromUtf8("Graph “Crashes” (all data)"))->trigger();
    EXPECT_EQ(take(), QStringList({"graph crashes"}));

    // With rows selected the graph entry changes its wording from all data to the selection.
    controller.setSelectionSpans(std::pair{3, 3}, std::pair{5, 5});
    QMenu* selected = headerMenu(controller.model()->columnOf("impressions"));
    EXPECT_TRUE(action(selected, QString::fromUtf8("Graph “Impressions” over selection")));
    action(selected, "Add as Card")->trigger();
    EXPECT_EQ(take(), QStringList({"pin impressions"}));
    // The period column offers no graph.
    EXPECT_FALSE(titles(headerMenu(0)).join('|').contains("Graph"));

    // Hiding every column leaves the period column; showing one appends it.
    controller.setVisibleColumns({"crashes"});
    // Hiding the only visible column reports an empty list, which leaves nothing after the prefix.
    // The controller has applied it by then, so the next menu shows the column again.
    action(headerMenu(std::nullopt), "Crashes")->trigger();
    EXPECT_EQ(take(), QStringList({"columns "}));
    action(headerMenu(std::nullopt), "Crashes")->trigger();
    EXPECT_EQ(take(), QStringList({"columns crashes"}));
}

TEST_F(TimelineTableTest, BodyMenuOffersEventsByDayAndGraphs) {
    // Weekly rows stand for no single day, so there is no event entry: the menu is a disabled
    // caption followed by one graph entry for each visible column.
    EXPECT_EQ(titles(bodyMenu(0)),
              QStringList({"Graph All Data (off)", "Impressions", "Unique page views", "Crashes"}));
    controller.setMode(TimelineMode::daily);
    controller.setRows(
        {row("2025-03-04", "2025-03-04", RowKind::day), row("2025-03-05", "2025-03-05", RowKind::day)});
    // One span is enough to change the caption to the selection; the second stays unset.
    controller.setSelectionSpans(std::pair{0, 1}, std::nullopt);
    QMenu* menu = bodyMenu(0);
    EXPECT_EQ(titles(menu).mid(0, 3),
              QStringList({"Create a new event for this day", "-", "Graph Over Selection (off)"}));
    // Table row 0 is the newest of the two days, index 1, so the event is asked for on 2025-03-05
    // and not on the first day of the list.
    action(menu, "Create a new event for this day")->trigger();
    EXPECT_EQ(take(), QStringList({"event 2025-03-05"}));
    EXPECT_FALSE(titles(bodyMenu(5)).contains("Create a new event for this day"));  // no row there
}

TEST_F(TimelineTableTest, DraggedColumnsReportTheirNewOrderAndThePeriodColumnStaysFirst) {
    const int pageViews = controller.model()->columnOf("pageViews");
    // moveSection() counts places on the screen, so the logical column is translated first. Place
    // 1 is the first one after the period column.
    header()->moveSection(header()->visualIndex(pageViews), 1);
    EXPECT_EQ(take(), QStringList({"columns pageViews,impressions,crashes"}));
    // The move is undone and nothing is reported: listeners hear only orders that really changed.
    header()->moveSection(0, 2);
    EXPECT_EQ(header()->visualIndex(0), 0);
    EXPECT_TRUE(take().isEmpty());
}

TEST_F(TimelineTableTest, ThePeriodColumnFollowsItsRowsModeAndEvents) {
    // Each change of what the column shows is measured again: longer labels, by-event tags, event
    // lines; a change of the figures' currency leaves the period column's measure alone.
    const auto periodFloor = [&] { return header()->sectionMinimum(0); };
    const int before = periodFloor();
    QList<PeriodRow> rows = weeks(30);
    // One long label among 30 is enough, since the column has to fit its widest row.
    rows[7].label = QStringLiteral("A much longer period label than any week has");
    controller.setRows(rows);
    const int longer = periodFloor();
    EXPECT_GT(longer, before);
    EXPECT_GE(longer, TimelineCellDelegate::contentWidth(*controller.model(), 0));
    // The currency changes the figures in other columns, and the period column shows none of them.
    controller.setCurrency(QStringLiteral("EUR"));
    EXPECT_EQ(periodFloor(), longer);

    AppEvent event;
    event.date = QStringLiteral("2024-02-19");
    event.label = QStringLiteral("An event whose label is longer still than the long label, by far");
    // The event hangs on the row that starts on its date: 2024-01-01 plus 7 weeks is 2024-02-19.
    // Its label is the longest text so far, so with events shown it alone decides the width.
    rows[7].events = {event};
    controller.setShowsEvents(true);
    controller.setRows(rows);
    EXPECT_GT(periodFloor(), longer);
    EXPECT_EQ(periodFloor(), TimelineCellDelegate::contentWidth(*controller.model(), 0));

    // The rows still hold the event, but its line is no longer shown, so the width falls back to
    // that of the long label. With the plain weeks it then returns to where it began: the measure
    // shrinks as well as grows.
    controller.setShowsEvents(false);
    EXPECT_EQ(periodFloor(), longer);
    controller.setRows(weeks(30));
    EXPECT_EQ(periodFloor(), before);
}

TEST_F(TimelineTableTest, RowsComeWithTheirTextsAndTheRowsShownAlreadyChangeNothing) {
    QList<PeriodRow> rows = weeks(12);
    const int impressions = controller.model()->columnOf("impressions");
    // One flat list with a text for each cell, hidden columns included, row after row in the order
    // of the rows. A cell is found at row * columnCount + column.
    QList<QString> texts = TimelineTableModel::cellTexts(rows, controller.model()->currency());
    ASSERT_EQ(texts.size(), rows.size() * controller.model()->columnCount());
    // A text the rows' own figures would never give shows that the given ones are used as they are.
    texts[impressions] = QStringLiteral("given");
    controller.setRows(rows, texts);
    const QModelIndex oldest = controller.model()->index(int(rows.size()) - 1, impressions);
    EXPECT_EQ(oldest.data().toString(), "given");
    table()->selectRow(2);

    QSignalSpy resets(controller.model(), &QAbstractItemModel::modelReset);
    // Copies of a QList share their data, so this passes the very list that is already shown. No
    // reset means that the given text and the selected row both survive.
    controller.setRows(rows);
    EXPECT_EQ(resets.count(), 0) << "the same list: nothing is read or fitted again";
    EXPECT_EQ(oldest.data().toString(), "given");
    EXPECT_TRUE(table()->selectionModel()->isRowSelected(2, {}));

    // Built from iterators, this list has storage of its own although its rows are equal. It is
    // taken as new, the model is reset, and without given texts the cell is made from the figure
    // again.
    controller.setRows(QList<PeriodRow>(rows.begin(), rows.end()));
    EXPECT_EQ(resets.count(), 1) << "equal rows of another read are shown anew";
    EXPECT_EQ(controller.model()->index(int(rows.size()) - 1, impressions).data().toString(), "100");

    // Three texts cannot cover twelve rows, so they are dropped as a whole and no cell shows
    // "short".
    controller.setRows(weeks(12), QList<QString>(3, QStringLiteral("short")));
    EXPECT_EQ(controller.model()->index(0, impressions).data().toString(), "100")
        << "texts that are not the rows' are made again";
}
