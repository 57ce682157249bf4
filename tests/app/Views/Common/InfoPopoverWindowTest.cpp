/*
 * Checks where the popover opens, how it wraps its text and what closes it. The fixture shows a
 * host with two buttons and counts their clicks and the popover's closed signals. Clicks outside
 * the bubble are sent to the popover itself at positions mapped from the buttons, so its own
 * handling decides whether it closes.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "app/Views/Common/InfoPopoverWindow.h"

namespace {

using orv::InfoPopoverWindow;

class InfoPopoverWindowTest : public ::testing::Test {
protected:
    InfoPopoverWindowTest() {
        host.setGeometry(300, 200, 600, 400);
        anchor = new QPushButton(QStringLiteral("i"), &host);
        anchor->setGeometry(100, 100, 20, 20);
        other = new QPushButton(QStringLiteral("other"), &host);
        other->setGeometry(400, 300, 80, 30);
        QObject::connect(anchor, &QPushButton::clicked, [this] { ++anchorClicks; });
        QObject::connect(other, &QPushButton::clicked, [this] { ++otherClicks; });
        host.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&host));
    }
    // Opens a popover on the anchor; the caller owns it, so it can still be asked isClosed() after
    // closing. The anchor's rectangle is global and captured by value: it does not follow the host
    // if that moves.
    std::unique_ptr<InfoPopoverWindow> open(const QString& text) {
        auto popover = std::make_unique<InfoPopoverWindow>(text);
        const QRect anchorRect(anchor->mapToGlobal(QPoint(0, 0)), anchor->size());
        popover->isAnchorClick = [anchorRect](const QPoint& p) { return anchorRect.contains(p); };
        QObject::connect(popover.get(), &InfoPopoverWindow::closed, &host, [this] { ++closes; });
        popover->show(&host, anchorRect);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(popover.get()));
        return popover;
    }

    QWidget host;
    QPushButton* anchor = nullptr;
    QPushButton* other = nullptr;
    int anchorClicks = 0;
    int otherClicks = 0;
    int closes = 0;
};

TEST_F(InfoPopoverWindowTest, SitsUnderItsAnchorAndWrapsLongText) {
    auto popover = open(QStringLiteral("Impressions: how often the app was seen."));
    const QPoint anchorBottom = anchor->mapToGlobal(QPoint(10, 20));
    // The window's top is 6 pixels above the anchor's bottom edge: with that edge at y = 320 it is
    // 314, and 314 + 10 = 320 + 4.
    EXPECT_EQ(popover->geometry().top() + 10, anchorBottom.y() + 4);
    EXPECT_NEAR(popover->geometry().center().x(), anchorBottom.x(), 1);

    // A 40-letter word with no place to break, then fifty short words. It is never shown, so its
    // size must be settled by construction.
    auto longer = std::make_unique<InfoPopoverWindow>(
        QString(40, QLatin1Char('w')) + QStringLiteral(" ") +
        QString(200, QLatin1Char('a')).replace(QStringLiteral("aaaa"), QStringLiteral("aaa ")));
    EXPECT_EQ(longer->label()->width(), 208);
    EXPECT_LE(longer->width(), 252);
    EXPECT_GT(longer->height(), 60);
}

TEST_F(InfoPopoverWindowTest, ClosesOnOutsideClicksButNotInsideAndOnlyOnce) {
    auto popover = open(QStringLiteral("Help"));
    QTest::mouseClick(popover.get(), Qt::LeftButton, {}, popover->rect().center());
    EXPECT_FALSE(popover->isClosed());

    // A click elsewhere closes it and reaches what was clicked.
    QTest::mouseClick(popover.get(), Qt::LeftButton, {},
                      popover->mapFromGlobal(other->mapToGlobal(QPoint(5, 5))));
    EXPECT_TRUE(popover->isClosed());
    EXPECT_EQ(closes, 1);
    // Dismissing a closed popover must not emit closed again.
    popover->dismiss();
    EXPECT_EQ(closes, 1);
}

TEST_F(InfoPopoverWindowTest, AnchorClickOnlyClosesAndHostChangesClose) {
    auto popover = open(QStringLiteral("Help"));
    QTest::mousePress(popover.get(), Qt::LeftButton, {},
                      popover->mapFromGlobal(anchor->mapToGlobal(QPoint(5, 5))));
    EXPECT_TRUE(popover->isClosed());
    // The anchor never saw the press, so its action does not reopen the bubble.
    EXPECT_FALSE(anchor->isDown());
    // A button clicks only when a press on it comes before the release, so this release alone must
    // count nothing.
    QTest::mouseRelease(anchor, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(anchorClicks, 0);

    auto second = open(QStringLiteral("Help"));
    host.move(host.pos() + QPoint(30, 0));
    // The move may reach the host only through the event loop, hence the wait. The count is then
    // 2, one for each popover.
    ASSERT_TRUE(QTest::qWaitFor([&] { return second->isClosed(); }, 2000));
    EXPECT_EQ(closes, 2);
}

}  // namespace
