// Scroll positions remembered by key: the owner-driven restorer and the self-recording keeper.
#include <gtest/gtest.h>

#include "app/Models/Common/ScrollMemory.h"

using namespace orv;
using Geometry = ScrollPositionKeeper::Geometry;
using Phase = ScrollPositionKeeper::Phase;
using Trigger = ScrollPositionKeeper::Trigger;

namespace {

// A content of a given size behind a viewport; scrollTo clamps like a clip view.
struct FakeTarget : ScrollTarget {
    QPointF at;
    QPointF inset{0, 0};
    QPointF maximum{500, 1000};
    QPointF origin() const override { return at; }
    QPointF topLeft() const override { return -inset; }
    void scrollTo(QPointF p) override {
        at = QPointF(std::clamp(p.x(), -inset.x(), maximum.x()), std::clamp(p.y(), -inset.y(), maximum.y()));
    }
};

// The view side of the keeper: a scrollable height and an offset it can be moved to.
struct FakeView {
    ScrollPositionTable table;
    qint64 now = 0;
    double y = 0;
    double maxY = 0;
    ScrollPositionKeeper keeper{table, Trigger{}, [this](double to) { y = std::clamp(to, 0.0, maxY); },
                                [this] { return now; }};
    void report() { keeper.setGeometry({y, maxY}); }
    void grow(double newMax) {
        maxY = newMax;
        report();
    }
    void userScroll(double to) {
        y = to;
        report();
    }
};

}  // namespace

TEST(ScrollRestorer, RemembersAndRestoresByKey) {
    ScrollPositionTable table;
    FakeTarget view;
    ScrollRestorer restorer(table, view);

    view.at = {0, 300};
    restorer.remember(QString("timeline.0|1"));
    view.at = {0, 50};
    restorer.remember(std::nullopt);  // no key: nothing stored

    restorer.pendingKey = QString("timeline.0|1");
    restorer.remember(QString("timeline.0|2"));  // ignored while a restore is pending
    EXPECT_FALSE(table.position("timeline.0|2"));
    restorer.restoreIfPending();
    EXPECT_EQ(view.at, QPointF(0, 300));
    EXPECT_FALSE(restorer.pendingKey);

    // A key never remembered, or no key: the top-left of the content, honouring the insets.
    view.inset = {4, 8};
    for (std::optional<QString> key : {std::optional<QString>("other"), std::optional<QString>()}) {
        restorer.pendingKey = key;
        restorer.restoreIfPending();
        EXPECT_EQ(view.at, QPointF(-4, -8));
    }
}

TEST(ScrollRestorer, ClampedRestoreIsNotWrittenBack) {
    ScrollPositionTable table;
    table.setPosition("k", {0, 900});
    FakeTarget view;
    view.maximum = {0, 200};
    ScrollRestorer restorer(table, view);
    restorer.pendingKey = QString("k");
    restorer.restoreIfPending();
    EXPECT_EQ(view.at, QPointF(0, 200));
    EXPECT_EQ(table.position("k"), QPointF(0, 900));
    restorer.restoreIfPending();  // nothing pending: nothing moves
    EXPECT_EQ(view.at, QPointF(0, 200));
}

TEST(ScrollPositionKeeper, RecordsWhileTrackingAndRestoresOnKeyChange) {
    FakeView v;
    v.maxY = 1000;
    v.keeper.setTrigger({QString("a"), {}, {}});
    v.report();
    v.userScroll(250);
    EXPECT_EQ(v.table.position("a"), QPointF(0, 250));

    v.keeper.setTrigger({QString("b"), {}, {}});  // nothing stored for b: top
    EXPECT_EQ(v.y, 0);
    EXPECT_EQ(v.keeper.phase(), Phase::tracking);
    v.report();
    v.keeper.setTrigger({QString("a"), {}, {}});
    EXPECT_EQ(v.y, 250);
    EXPECT_EQ(v.keeper.phase(), Phase::restoring);
    v.report();  // at the target
    EXPECT_EQ(v.keeper.phase(), Phase::tracking);
}

TEST(ScrollPositionKeeper, StoredZeroIsNotRestored) {
    FakeView v;
    v.maxY = 100;
    v.table.setPosition("a", {0, 0});
    v.y = 40;
    v.keeper.setTrigger({QString("a"), {}, {}});
    EXPECT_EQ(v.y, 0);
    EXPECT_EQ(v.keeper.phase(), Phase::tracking);
}

TEST(ScrollPositionKeeper, GrowingContentIsFollowedUntilTheDeadline) {
    FakeView v;
    v.table.setPosition("a", {0, 600});
    v.maxY = 100;
    v.report();
    v.keeper.setTrigger({QString("a"), {}, {}});  // too short yet: stays clamped at 100
    EXPECT_EQ(v.keeper.phase(), Phase::restoring);
    v.grow(400);  // still below the target: no move, nothing recorded
    EXPECT_EQ(v.y, 100);
    EXPECT_EQ(v.keeper.phase(), Phase::restoring);
    v.grow(800);  // room now: scrolled to the target again
    EXPECT_EQ(v.y, 600);
    v.report();
    EXPECT_EQ(v.keeper.phase(), Phase::tracking);
    EXPECT_EQ(v.table.position("a"), QPointF(0, 600));

    // Past the deadline a size change gives up and records nothing until the size settles.
    FakeView late;
    late.table.setPosition("a", {0, 600});
    late.maxY = 100;
    late.report();
    late.keeper.setTrigger({QString("a"), {}, {}});
    late.now += ScrollPositionKeeper::restoreDeadlineMs + 1;
    late.grow(300);
    EXPECT_EQ(late.keeper.phase(), Phase::holding);
    late.grow(350);
    EXPECT_EQ(late.keeper.phase(), Phase::holding);
    EXPECT_EQ(late.table.position("a"), QPointF(0, 600));
    late.userScroll(120);
    EXPECT_EQ(late.keeper.phase(), Phase::tracking);
    EXPECT_EQ(late.table.position("a"), QPointF(0, 120));
}

TEST(ScrollPositionKeeper, UserScrollEndsARestore) {
    FakeView v;
    v.table.setPosition("a", {0, 600});
    v.maxY = 1000;
    v.report();
    v.keeper.setTrigger({QString("a"), {}, {}});
    v.userScroll(20);
    EXPECT_EQ(v.keeper.phase(), Phase::tracking);
    EXPECT_EQ(v.table.position("a"), QPointF(0, 20));
}

TEST(ScrollPositionKeeper, StartAtTopAndCancelWinOverAKeyChange) {
    FakeView v;
    v.table.setPosition("b", {0, 300});
    v.maxY = 1000;
    v.y = 80;
    v.report();
    v.keeper.setTrigger({QString("b"), {}, 1});
    EXPECT_EQ(v.y, 0);
    EXPECT_EQ(v.keeper.phase(), Phase::tracking);

    FakeView c;
    c.table.setPosition("b", {0, 300});
    c.maxY = 1000;
    c.y = 80;
    c.report();
    c.keeper.setTrigger({QString("b"), 5, {}});
    EXPECT_EQ(c.y, 80);
    EXPECT_EQ(c.keeper.phase(), Phase::tracking);
}
