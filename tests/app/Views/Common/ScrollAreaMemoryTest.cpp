// Scroll memory on real scroll areas (offscreen): restoring by key and following growing content.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QScrollArea>
#include <QScrollBar>

#include "app/Views/Common/ScrollAreaMemory.h"

using namespace orv;

namespace {

// The scroll area takes ownership of the content in setWidget(). Events are processed after each
// size change because the scroll bar's range follows the content only once the layout has caught
// up.
struct Area {
    QScrollArea area;
    QWidget* content = new QWidget;
    explicit Area(int height) {
        content->setFixedSize(300, height);
        area.setWidget(content);
        area.resize(200, 200);
        area.show();
        QCoreApplication::processEvents();
    }
    int y() const { return area.verticalScrollBar()->value(); }
    void grow(int height) {
        content->setFixedSize(300, height);
        QCoreApplication::processEvents();
    }
};

}  // namespace

TEST(ScrollAreaMemory, RestorerRemembersAndClampsThroughTheScrollBars) {
    ScrollPositionTable table;
    Area view(2000);
    ScrollAreaTarget target(&view.area);
    ScrollRestorer restorer(table, target);
    view.area.verticalScrollBar()->setValue(700);
    restorer.remember(QString("a"));
    view.grow(500);  // shorter content: the restore clamps
    restorer.pendingKey = QString("a");
    restorer.restoreIfPending();
    // About 200 of the 500 pixels are visible, so the range ends far short of 700.
    EXPECT_EQ(view.y(), view.area.verticalScrollBar()->maximum());
    // Clamping moves the view but must not overwrite the remembered offset.
    EXPECT_EQ(table.position("a"), QPointF(0, 700));
    // A pending restore without a key still acts: it scrolls to the top.
    restorer.pendingKey = std::optional<QString>();
    restorer.restoreIfPending();
    EXPECT_EQ(view.y(), 0);
}

TEST(ScrollAreaMemory, FollowerRestoresOnKeyChangeAsTheContentGrows) {
    ScrollPositionTable table;
    table.setPosition("b", {0, 900});
    Area view(400);
    ScrollPositionFollower follower(&view.area, table, {QString("a"), {}, {}});
    view.area.verticalScrollBar()->setValue(120);
    // Saved as the bar moves, with no call to the follower.
    EXPECT_EQ(table.position("a"), QPointF(0, 120));

    follower.setTrigger({QString("b"), {}, {}});
    // Content 400 high cannot scroll to 900, so the restore stays open.
    EXPECT_EQ(follower.keeper().phase(), ScrollPositionKeeper::Phase::restoring);
    view.grow(3000);  // now long enough: moved to the remembered offset
    EXPECT_EQ(view.y(), 900);
    EXPECT_EQ(follower.keeper().phase(), ScrollPositionKeeper::Phase::tracking);
    // The moves made for "b" were not saved under "a".
    EXPECT_EQ(table.position("a"), QPointF(0, 120));
}
