// The Territories tab with a stand-in reader on the pool: the summary and caption, the columns it
// hides, sorting by header clicks and the stored sort, map and table selection in step, only the
// latest load shown, notifications for other apps ignored, and scroll positions kept per app.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QTest>

#include "Services/Storage/DataStore.h"
#include "Services/Storage/NotificationCenter.h"
#include "Services/Storage/NotificationName.h"
#include "app/Common/TimelineFixture.h"
#include "app/Models/Common/UIState.h"
#include "app/Services/Demo/DemoData.h"
#include "app/ViewControllers/Territories/TerritoriesViewController.h"
#include "app/Views/Common/StripedTableView.h"
#include "app/Views/Territories/TerritoryMapView.h"
#include "support/TestSupport.h"
#include "utils/UserDefaults.h"

using namespace orv;

namespace {

using Column = TerritoryReport::Column;

// Per 100 units: US 50, DE 30, FR 15, JP 5; first-time downloads and impressions, no sales.
TerritoryReport::Reader reader(int* reads = nullptr, int rows = 4) {
    // Both settings are captured by value, so the returned function can outlive this call. A null
    // `reads` turns the counting off.
    return [reads, rows](const QString&, const QStringList& metrics, const QString& from,
                         const QString& through) {
        if (reads) ++*reads;
        TerritoryReport::Read read;
        // Only a request for exactly one of the two known metrics gets figures. Several metrics
        // joined, such as "impressions+sales", match neither name and give a read without any
        // days.
        const QString key = metrics.join(u'+');
        const bool known = key == "firstTimeDownloads" || key == "impressions";
        // These four add up to 100 and are all that the default of 4 rows uses. The 24 codes below
        // bring the list to 28, enough to make the table scroll.
        QList<QPair<QString, double>> shares = {{"US", 50}, {"DE", 30}, {"FR", 15}, {"JP", 5}};
        const QStringList more = {"GB", "IT", "ES", "CA", "AU", "NL", "SE", "CH", "KR", "MX", "IN", "PL",
                                  "NO", "DK", "AT", "BE", "FI", "IE", "NZ", "PT", "SG", "TR", "CN", "TW"};
        for (const QString& code : more) shares.append({code, 1});
        // Every day gets the same figures, so totals are easy to work out: DE has 30 downloads a
        // day, 900 over 30 days, and ten times that in impressions. The second bound on `i` lets
        // `rows` be larger than the list.
        for (const QString& day : DayMath::days(from, through))
            for (int i = 0; i < rows && i < shares.size(); ++i)
                if (known)
                    read.byDay[day][shares[i].first] = shares[i].second * (key == "impressions" ? 10 : 1);
        // A metric without figures still returns a read, only an empty one, so it is not reported
        // as a missing result.
        return std::optional(read);
    };
}

// Only the ID tells two of these apps apart, which is what the notification and scroll position
// tests depend on.
TrackedApp app(const char* id) {
    TrackedApp a;
    a.id = QString::fromLatin1(id);
    a.name = "App";
    a.currency = "USD";
    return a;
}

// GoogleTest builds a new fixture for each test, so stored settings, scroll positions and the read
// count never carry over from one test to another.
struct Tab : ::testing::Test {
    Tab() : defaults(dir.file("app.defaults.json")) {}

    // The tab comes back without an app, so nothing is loading yet. Tests that need stored
    // settings must save them before calling this.
    std::unique_ptr<TerritoriesViewController> make(TerritoryReport::Reader read = reader()) {
        TerritoriesViewController::Sources sources;
        sources.notifications = &center;
        sources.changes = &changes;
        // Works in two steps: the outer call is counted when the tab asks for a load, and the
        // function it returns builds the days later. That function captures only the ID, so it
        // does not touch the fixture when it runs.
        sources.dailyMetrics = [this](const QString& id) -> std::function<DailyMetricsByDay()> {
            ++dailyReads;
            return
                [id] { return id == "404" ? DailyMetricsByDay() : orvtest::timelineDays("2025-03-31", 120); };
        };
        // The same reader serves every app. App "404" ends up empty because it has no daily
        // metrics, not because its reader differs.
        sources.reader = [read](const TrackedApp&, const DailyMetricsByDay&) { return read; };
        auto tab = std::make_unique<TerritoriesViewController>(sources, defaults, positions);
        tab->resize(1000, 800);
        return tab;
    }

    // Waiting runs the event loop, which the results from the pool need in order to reach the tab.
    // A failed ASSERT here leaves only this helper, so the test itself goes on.
    static void waitLoaded(TerritoriesViewController& tab) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !tab.isLoading(); }, 10000));
    }

    // The order of these members matters: `defaults` keeps its file in `dir`, and `changes` is
    // built on `center`. Destruction runs the other way round, and each test's own tab is gone
    // before any of them.
    orvtest::TempDir dir;
    qsw::UserDefaults defaults;
    NotificationCenter center;
    orv::DataStoreChanges changes{center};
    ScrollPositionTable positions;
    int dailyReads = 0;
};

}  // namespace

TEST_F(Tab, ShowsTheReportWithItsLabelsAndColumns) {
    auto tab = make();
    // The tab is never shown in this test, so isVisible() would be false for everything in it.
    // isVisibleTo() tells whether a part would show once the tab does.
    EXPECT_TRUE(tab->placeholderLabel()->isVisibleTo(tab.get()));
    EXPECT_EQ(tab->screenDescription(), "Territories tab: each country's figures and a world map");
    tab->setApp(app("1"));
    waitLoaded(*tab);
    ASSERT_TRUE(tab->report());
    EXPECT_FALSE(tab->placeholderLabel()->isVisibleTo(tab.get()));
    EXPECT_TRUE(tab->content()->isVisibleTo(tab.get()));
    // The default range is the 30 days up to the last day of data, March 31, so it starts on March
    // 2. The text between the dates and the count is left unchecked.
    EXPECT_TRUE(tab->summaryLabel()->text().startsWith("Mar 2 – 31"));
    EXPECT_TRUE(tab->summaryLabel()->text().endsWith(", 4 territories"));
    EXPECT_EQ(tab->captionLabel()->text(),
              "Showing first-time downloads. Click a column header to map a different one.");
    EXPECT_TRUE(tab->tableView()->isColumnHidden(TerritoryTableModel::section(Column::sales)))
        << "no sales figures";
    EXPECT_FALSE(tab->tableView()->isColumnHidden(TerritoryTableModel::changeSection));
    // 30 downloads a day over 30 days, 900 in all.
    EXPECT_EQ(tab->mapView()->values().value("DE"), 30 * 30);
    EXPECT_EQ(tab->tableModel()->rows().first().code, "US");
    EXPECT_TRUE(tab->screenDescription().endsWith("top countries: United States, Germany, France, Japan"));

    tab->chooseRange(TerritoryReport::Range::allTime);
    waitLoaded(*tab);
    EXPECT_TRUE(tab->tableView()->isColumnHidden(TerritoryTableModel::changeSection))
        << "all time has no earlier period";
    // Choosing a range stores it at once, under its name.
    EXPECT_EQ(UIState::load(defaults).territoryRange, "allTime");
}

TEST_F(Tab, SortsByHeaderClicksAndKeepsTheStoredColumn) {
    UIState state;
    // Saved before the tab is made, so the tab starts from a sort column that its data cannot
    // fill.
    state.territorySort = "sales";
    state.save(defaults);
    auto tab = make();
    tab->setApp(app("1"));
    waitLoaded(*tab);
    EXPECT_EQ(tab->sortColumn(), Column::firstTimeDownloads) << "no sales: first-time downloads instead";
    EXPECT_EQ(UIState::load(defaults).territorySort, "sales") << "the stored column stays";

    // Both clicks on this column pass the same order, yet the first sorts descending and the
    // second ascending. The tab keeps its own direction and does not take the one from the header.
    tab->headerClicked(TerritoryTableModel::section(Column::impressions), Qt::AscendingOrder);
    EXPECT_EQ(tab->sortColumn(), Column::impressions);
    EXPECT_FALSE(tab->ascending()) << "a new column starts largest first";
    EXPECT_EQ(UIState::load(defaults).territorySort, "impressions");
    EXPECT_EQ(tab->captionLabel()->text(),
              "Showing impressions. Click a column header to map a different one.");
    tab->headerClicked(TerritoryTableModel::section(Column::impressions), Qt::AscendingOrder);
    EXPECT_TRUE(tab->ascending());
    // Ascending puts the smallest first: JP with 5 × 10 × 30 = 1,500 impressions, against 15,000
    // for US.
    EXPECT_EQ(tab->tableModel()->rows().first().code, "JP");
    tab->headerClicked(TerritoryTableModel::shareSection, Qt::AscendingOrder);
    EXPECT_EQ(tab->sortColumn(), Column::impressions) << "share does not sort";
}

TEST_F(Tab, MapAndTableSelectTogether) {
    auto tab = make();
    tab->setApp(app("1"));
    waitLoaded(*tab);
    // Called directly, as if the map had reported a click, so no map coordinates are needed.
    tab->mapSelected(QStringLiteral("FR"));
    // Reads the code through the table's current row order, so it stays right after a sort. An
    // empty string means that no row is selected.
    const auto selected = [&] {
        const auto rows = tab->tableView()->selectionModel()->selectedRows();
        return rows.isEmpty() ? QString() : tab->tableModel()->rows()[rows.first().row()].code;
    };
    EXPECT_EQ(selected(), "FR");
    tab->tableView()->selectRow(*tab->tableModel()->rowOf("DE"));
    EXPECT_EQ(tab->mapView()->selectedCode(), "DE");
    EXPECT_TRUE(tab->mapView()->accessibleName().contains("Selected: 🇩🇪 Germany"))
        << "the map's name follows";
    // The table is already sorted by this column, so the click reverses it to JP, FR, DE, US. DE
    // moves from row 1 to row 2, and the selection has to follow the territory, not the row
    // number.
    tab->headerClicked(TerritoryTableModel::section(Column::firstTimeDownloads), Qt::AscendingOrder);
    EXPECT_EQ(selected(), "DE") << "still selected at its new row";
    // The reader never returns BR, so it has no row to select. The map drops its selection as
    // well, which keeps the two in step.
    tab->mapSelected(QStringLiteral("BR"));
    EXPECT_EQ(selected(), QString()) << "a territory without a row clears the table";
    EXPECT_EQ(tab->mapView()->selectedCode(), std::nullopt);
    tab->mapSelected(std::nullopt);
    EXPECT_EQ(selected(), QString());
}

TEST_F(Tab, OnlyTheLatestLoadIsShown) {
    auto tab = make();
    tab->setApp(app("1"));
    // Neither call waits, so the loads for the app and for seven days are overtaken before their
    // results can be shown.
    tab->chooseRange(TerritoryReport::Range::last7);
    tab->chooseRange(TerritoryReport::Range::last90);
    waitLoaded(*tab);
    ASSERT_TRUE(tab->report());
    // 90 days ending March 31 are 31 + 28 + 31, which starts on January 1. The count of 3 below is
    // one load for the app and one for each range chosen.
    EXPECT_EQ(tab->report()->period.start, "2025-01-01");
    EXPECT_EQ(tab->loadGeneration(), 3);

    tab->setApp(app("404"));  // no report data: empty once read, whatever was loading
    waitLoaded(*tab);
    EXPECT_TRUE(tab->emptyLabel()->isVisibleTo(tab.get()));
    EXPECT_EQ(tab->emptyLabel()->text(),
              "No territory data yet. Countries appear here once Apple’s analytics reports arrive.");
    EXPECT_FALSE(tab->content()->isVisibleTo(tab.get()));
}

TEST_F(Tab, NotificationsForOtherAppsAreIgnored) {
    auto tab = make();
    tab->setApp(app("1"));
    waitLoaded(*tab);
    const int before = dailyReads;
    // The count is compared straight after posting, with no wait. That works because the tab asks
    // for its daily metrics while the notification is being delivered.
    center.post(NotificationName::dataStoreMetricsDidChange, QStringLiteral("2"));
    EXPECT_EQ(dailyReads, before);
    center.post(NotificationName::dataStoreMetricsDidChange);
    EXPECT_EQ(dailyReads, before + 1) << "a notification naming no app reloads";
    // Lets the reload finish, so that no load is still running when the tab is destroyed.
    waitLoaded(*tab);
}

TEST_F(Tab, ScrollPositionsArePerApp) {
    // 28 rows in a tab 420 high are meant to overflow the table. The tab is really shown here,
    // because the scroll bar only gets its range once the layout has been done.
    auto tab = make(reader(nullptr, 28));
    tab->resize(1000, 420);
    tab->show();
    tab->setApp(app("1"));
    waitLoaded(*tab);
    QScrollBar* bar = tab->tableView()->verticalScrollBar();
    // Fonts and styles differ between machines. If all rows fit there is no position to keep, so
    // the test is skipped rather than failed.
    if (bar->maximum() == 0) GTEST_SKIP() << "the table fits without scrolling";
    bar->setValue(bar->maximum());
    const int scrolled = bar->value();
    tab->setApp(app("2"));
    waitLoaded(*tab);
    // An app seen for the first time starts at the top instead of taking over the last app's
    // position.
    EXPECT_EQ(bar->value(), 0);
    tab->setApp(app("1"));
    waitLoaded(*tab);
    // The position comes back only after the rows have been loaded again, since a scroll bar
    // limits its value to its current range.
    EXPECT_EQ(bar->value(), scrolled);
}

// The sources the window builds over its data store: the demo app, which has no analytics database,
// shows its made-up territory split.
TEST_F(Tab, TheDemoAppShowsItsSplitThroughTheWindowsSources) {
    DataStore store(DataStore::Program::application, dir.file("Orvenna"), center);
    DemoData::installDemoApp(store, [](const QString&, const QString&) { return true; });
    const std::optional<TrackedApp> demo = store.app(DemoData::appID);
    ASSERT_TRUE(demo);
    TerritoriesViewController tab(TerritoriesViewController::Sources::of(store, center), defaults, positions);
    tab.setApp(demo);
    waitLoaded(tab);
    ASSERT_TRUE(tab.report());
    EXPECT_FALSE(tab.emptyLabel()->isVisibleTo(&tab)) << tab.emptyLabel()->text().toStdString();
    EXPECT_TRUE(tab.content()->isVisibleTo(&tab));
    // Only a lower bound, so territories can be added to the demo split without changing this
    // test.
    EXPECT_GE(tab.tableModel()->rows().size(), 40);
    EXPECT_EQ(tab.tableModel()->rows().first().code, "US");
    EXPECT_GT(tab.mapView()->values().value("GB"), 0);
}
