// The graph tab offscreen: its header, the range history driven by drags, and breakdown loads on the
// pool kept only while their key still matches (a later range, a switch back to the total or new
// metrics drop an earlier result).
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <atomic>

#include "Services/Storage/DataStoreChanges.h"
#include "Services/Storage/NotificationCenter.h"
#include "Services/Storage/NotificationName.h"
#include "app/Common/TimelineFixture.h"
#include "app/Services/Charts/BreakdownLoader.h"
#include "app/ViewControllers/Charts/RangeChartController.h"
#include "app/Views/Charts/ChartWithTable.h"
#include "app/Views/Charts/GraphShareButton.h"
#include "app/Views/Charts/MetricChartView.h"
#include "app/Views/Charts/RangeChartView.h"
#include "support/TestSupport.h"

using namespace orv;

namespace {

// The column most tests here graph; it has breakdown dimensions, which the breakdown test needs,
// while HeaderBackAndRangeText uses a rating count column that has none.
const GraphableColumn downloads(MetricKey::firstTimeDownloads);

// Joins a view, its data, its controller and a fake breakdown reader. The 120 days end on
// 2025-03-31 and so begin on 2024-12-02: 30 days of December, then 31, 28 and 31. The range texts
// and the whole-range checks below rest on that count.
struct GraphTab : ::testing::Test {
    GraphTab() : daily(orvtest::timelineDays("2025-03-31", 120)) {}

    // Opens a graph tab over the whole timeline. The data takes the fixture's events at this
    // point, so a test that wants events fills them in before calling. Each call moves data to the
    // newest tab, while earlier ones stay alive in datas.
    std::unique_ptr<RangeChartView> make(GraphableColumn column = downloads, bool withBack = true) {
        // The view and the controller work on this object by reference. The fixture holds it, so
        // it outlives the views, which are locals of the test bodies.
        datas.push_back(std::make_unique<GraphTabData>("1", column, daily.begin()->first,
                                                       daily.rbegin()->first, daily, events));
        data = datas.back().get();
        RangeChartView::Options options;
        options.appID = "1";
        options.appName = "Levenry";
        options.currency = "USD";
        options.openedStart = "2025-03-03";
        options.openedEnd = "2025-03-09";
        if (withBack) options.backDestinationTitle = QStringLiteral("Sales");
        GraphTabSources sources;
        sources.changes = &changes;
        // Both sources are functions, so a reload sees what the fixture holds at that moment and
        // not a copy from when the tab opened.
        sources.dailyMetrics = [this] { return daily; };
        sources.events = [this] { return std::optional(events); };
        auto view = std::make_unique<RangeChartView>(options, *data);
        QObject::connect(view.get(), &RangeChartView::backRequested, [this] { ++backs; });
        auto* controller = new RangeChartController(*view, *data, sources, std::nullopt);
        // Takes the place of the real read, so the number of reads and their results are known
        // exactly. It can run off the main thread, which is why the counter is atomic.
        controller->loader().setRead([this](const BreakdownLoader::Request& request) {
            reads.fetch_add(1);
            DimensionalDaily out;
            // Both ends of the range count: March 3 to 16 gives 14 days, each with 3 for US and 1
            // for DE.
            for (const auto& [day, metrics] : request.daily)
                if (day >= request.key.start && day <= request.key.end) out[day] = {{"US", 3}, {"DE", 1}};
            return out;
        });
        view->resize(900, 800);
        view->show();
        return view;
    }

    // Waits up to ten seconds for the running loads to end, with the event loop turning meanwhile.
    // The assertions need a void function, and a failure leaves only this helper: the test goes on
    // after it.
    static void settle(RangeChartView& view) {
        const auto* controller = view.findChild<RangeChartController*>();
        ASSERT_TRUE(controller);
        ASSERT_TRUE(QTest::qWaitFor([&] { return controller->loader().runningCount() == 0; }, 10000));
    }

    DailyMetricsByDay daily;
    QList<AppEvent> events;
    std::vector<std::unique_ptr<GraphTabData>> datas;
    GraphTabData* data = nullptr;
    NotificationCenter center;
    // Declared after the center it is built from, since members are constructed in the order of
    // declaration.
    DataStoreChanges changes{center};
    std::atomic<int> reads{0};
    int backs = 0;
};

}  // namespace

TEST_F(GraphTab, HeaderBackAndRangeText) {
    auto view = make();
    ASSERT_TRUE(view->backButton());
    EXPECT_EQ(view->backButton()->text(), "Back to Sales");
    view->backButton()->click();
    EXPECT_EQ(backs, 1);
    // Asks about the button's own visibility within the view, whatever the window's state is.
    // Nothing has been narrowed yet, so there is no range to return to.
    EXPECT_FALSE(view->historyBackButton()->isVisibleTo(view.get()));
    EXPECT_EQ(view->rangeLabel()->text(), "Dec 2, 2024 – Mar 31, 2025  (120 days)");
    EXPECT_EQ(RangeChartView::rangeText({"2025-03-05", "2025-03-05"}), "Mar 5, 2025  (1 day)");
    EXPECT_EQ(view->rangeMenu()->currentText(), "Lifetime");
    EXPECT_FALSE(make(downloads, false)->backButton()) << "a restored tab has no way back";

    const GraphableColumn ratings = GraphableColumn::derived(GraphableColumn::Case::ratingCount);
    // A precondition of the check below: if this column gained a dimension, the menu would rightly
    // show.
    ASSERT_TRUE(ratings.breakdownDimensions().isEmpty());
    const auto other = make(ratings);
    EXPECT_FALSE(other->breakdownMenu()->isVisibleTo(other.get())) << "no dimensions, no breakdown menu";
}

// As narrow as the pane beside the chat at its narrowest, the controls wrap under the title and
// every part of the header shows whole inside the view; with room they share the title's line. The
// view is never wider than its pane, so the chart and its event tags end inside it.
TEST_F(GraphTab, TheControlsWrapUnderTheTitleWhereThePaneIsNarrow) {
    // Three days before the end of the timeline, so its tag sits near the right edge, where an
    // overflow would show first. It has to be in events before make().
    AppEvent release;
    release.date = QStringLiteral("2025-03-28");
    release.label = QStringLiteral("4.2 — Recipe Scaling");
    release.type = EventType::version;
    events = {release};
    auto view = make();
    for (const int width : {560, 1100}) {
        SCOPED_TRACE(width);
        view->resize(width, 800);
        // Also proves that the view can be this narrow: a minimum width above 560 would keep it
        // wider and end the test here.
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->width() == width; }, 5000)) << view->width();
        orvtest::drainEvents();
        const QRect inside = view->rect();
        QList<QWidget*> parts{view->backButton(), view->rangeLabel(), view->breakdownMenu(),
                              view->rangeMenu(), view->shareButton()};
        for (QAbstractButton* button : view->granularityButtons()) parts.append(button);
        for (QWidget* part : parts) {
            ASSERT_TRUE(part->isVisible()) << part->metaObject()->className();
            // Positions are mapped into the view because the parts may sit in nested containers,
            // where their own coordinates start elsewhere.
            const QRect at(part->mapTo(view.get(), QPoint(0, 0)), part->size());
            EXPECT_TRUE(inside.contains(at)) << part->metaObject()->className() << " at " << at.x() << ","
                                             << at.y() << " " << at.width() << " wide";
            // Lying inside the view is not enough, as a squeezed button would pass that too; it
            // must also keep the width it asks for.
            EXPECT_GE(part->width(), part->sizeHint().width()) << part->metaObject()->className();
        }
        const QRect chart(view->totalChart()->chart()->mapTo(view.get(), QPoint(0, 0)),
                          view->totalChart()->chart()->size());
        EXPECT_LE(chart.right(), inside.right());
        // The first row below the title, so controls that start exactly here count as wrapped.
        const int titleBottom =
            view->rangeLabel()->mapTo(view.get(), QPoint(0, view->rangeLabel()->height())).y();
        const int controlsTop = view->breakdownMenu()->mapTo(view.get(), QPoint(0, 0)).y();
        // Compares two truths, so both layouts are checked: at 560 the controls must start below
        // the title, at 1100 they must not.
        EXPECT_EQ(controlsTop >= titleBottom, width == 560) << titleBottom << " " << controlsTop;
    }
}

TEST_F(GraphTab, DragsNarrowTheRangeAndBackReturns) {
    auto view = make();
    // Sends the signal a finished drag would send, so the test needs no mouse positions on the
    // chart. The range is 14 days, two full weeks from Monday to Sunday.
    Q_EMIT view->totalChart()->chart()->focusRequested("2025-03-03", "2025-03-16");
    EXPECT_EQ(view->currentRange(), (DayMath::DateSpan{"2025-03-03", "2025-03-16"}));
    EXPECT_TRUE(view->historyBackButton()->isVisibleTo(view.get()));
    EXPECT_EQ(view->rangeMenu()->currentText(), "Custom");
    const QStringList grains = [&] {
        QStringList out;
        for (auto* b : view->granularityButtons()) out.append(b->text());
        return out;
    }();
    // Two weeks offer no grain coarser than a week.
    EXPECT_EQ(grains, (QStringList{"Day", "Week"}));
    view->historyBackButton()->click();
    EXPECT_EQ(view->currentRange().start, daily.begin()->first);
    EXPECT_FALSE(view->historyBackButton()->isVisibleTo(view.get()));
    EXPECT_EQ(view->rangeMenu()->findText("Custom"), -1) << "the Custom entry goes with it";
}

TEST_F(GraphTab, BreakdownsShowOnlyTheResultOfTheCurrentKey) {
    auto view = make();
    view->setBreakdown(BreakdownDimension::territory);
    // Checked before the event loop runs again, so no result can have been taken in yet.
    EXPECT_TRUE(view->showsProgress()) << "until the read ends";
    EXPECT_FALSE(view->exportDocument()) << "no document meanwhile";
    EXPECT_FALSE(view->shareButton()->isEnabled());
    view->focus("2025-03-03", "2025-03-16");  // a new range before the first read ends
    settle(*view);
    ASSERT_TRUE(view->showsLoaded());
    EXPECT_EQ(view->loaded()->key.start, "2025-03-03");
    // Both reads ran, the lifetime one and the narrowed one, yet only the second is loaded: the
    // first was dropped by its key, not left unstarted.
    EXPECT_EQ(reads.load(), 2);
    EXPECT_FALSE(view->showsProgress());
    EXPECT_TRUE(view->shareButton()->isEnabled());

    const int before = reads.load();
    view->setGranularity(GraphGranularity::day);
    EXPECT_TRUE(view->showsLoaded()) << "a new granularity re-buckets without a read";
    EXPECT_EQ(reads.load(), before);

    center.post(NotificationName::dataStoreMetricsDidChange, QStringLiteral("1"));
    // The post reaches the data before it returns, so the revision has already gone from 0 to 1
    // without waiting.
    EXPECT_EQ(data->revision(), 1);
    EXPECT_TRUE(view->showsProgress()) << "new metrics read the breakdown again";
    settle(*view);
    EXPECT_TRUE(view->showsLoaded());
    EXPECT_EQ(view->loaded()->key.revision, 1);
    center.post(NotificationName::dataStoreMetricsDidChange, QStringLiteral("2"));
    EXPECT_EQ(data->revision(), 1) << "another app's metrics change nothing";

    // Starts a read and turns back to the total before its result can arrive, so the later checks
    // see what happens to a result nobody wants.
    view->setBreakdown(BreakdownDimension::device);
    view->setBreakdown(std::nullopt);
    EXPECT_FALSE(view->loaded()) << "back to the total empties the breakdown at once";
    settle(*view);
    EXPECT_FALSE(view->loaded()) << "and the read that ends later is dropped";
    EXPECT_FALSE(view->showsProgress());
}
