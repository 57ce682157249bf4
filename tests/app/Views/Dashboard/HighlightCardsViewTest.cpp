// The card strip offscreen: the grid, reusing card views, reordering by dragging (reported once on a
// drop, undone when the drag ends elsewhere, refused from anything but the strip's own cards), click
// against drag, the hovered bar, and the keyboard.
#include <gtest/gtest.h>

#include <QDrag>
#include <QMimeData>
#include <QTest>

#include "app/Models/Dashboard/HighlightStripLayout.h"
#include "app/Views/Common/TextFit.h"
#include "app/Views/Dashboard/HighlightCardsView.h"
#include "app/Views/Dashboard/HighlightSparkline.h"

using namespace orv;

namespace {

// Makes a card with a title, an amount and rising bars. The card's id is not set from the column
// here, yet the tests need it to differ from one call to the next, since the strip matches views
// to cards by id. With the default of 12 bars the last index is 11, which the hover test counts
// on.
HighlightCardPresentation presentation(const char* column, int bars = 12) {
    HighlightCardPresentation p;
    p.card.columnID = QString::fromLatin1(column);
    p.title = p.card.columnID;
    p.amount = "1,234";
    p.dateLine = "Mar 1 – 7, 2025";
    // Bars and labels grow together, so one index names the same day in both lists. With bars = 5
    // the values run from 1 to 5.
    for (int i = 0; i < bars; ++i) {
        p.bars.append(double(i + 1));
        p.barLabels.append({QString::number(i + 1), QStringLiteral("Mar %1, 2025").arg(i + 1)});
    }
    return p;
}

// Reads the order from the views and not from the presentations, so a test sees what a drag has
// moved on screen even before anything is reported.
QList<QUuid> ids(const HighlightCardsView& strip) {
    QList<QUuid> out;
    for (HighlightCardView* view : strip.cardViews()) out.append(view->cardID());
    return out;
}

// Sends the event straight to the strip, with no QDrag running, so the handler has run by the time
// this returns. The type can be DragEnter as well, because Qt's enter event is a move event with
// another type.
void dragTo(HighlightCardsView& strip, const QMimeData& data, QPointF at,
            QEvent::Type type = QEvent::DragMove) {
    QDragMoveEvent event(at.toPoint(), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier, type);
    QCoreApplication::sendEvent(&strip, &event);
}

// A Qt drop event starts out ignored, so true means that the strip accepted it. The end of the
// drag is not signalled here: the caller follows with dragEnded, as a real drag source would.
bool drop(HighlightCardsView& strip, const QMimeData& data, QPointF at) {
    QDropEvent event(at, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&strip, &event);
    return event.isAccepted();
}

// Three cards in a strip 560 wide, a width the tests must also pass to
// HighlightStripLayout::cardRect to aim at a slot.
struct Strip : ::testing::Test {
    Strip() {
        strip.resize(560, 400);
        cards = {presentation("impressions"), presentation("pageViews"), presentation("firstTimeDownloads")};
        strip.setCards(cards);
        // Connected after setCards, so the list holds only what is emitted once a test has begun.
        QObject::connect(&strip, &HighlightCardsView::reordered, &strip,
                         [this](const QList<QUuid>& order) { reported.append(order); });
    }
    HighlightCardsView strip;
    QList<HighlightCardPresentation> cards;
    // One entry for each reordered signal, holding the whole order, so its size counts the
    // reports.
    QList<QList<QUuid>> reported;
};

}  // namespace

// The expected rectangle is rounded outwards to whole pixels, since a widget's geometry cannot
// hold the fractions the layout may give.
TEST_F(Strip, LaysOutAGridAndKeepsViewsByCard) {
    EXPECT_EQ(strip.heightForWidth(560), 406);
    EXPECT_EQ(strip.cardViews()[2]->geometry(), HighlightStripLayout::cardRect(560, 3, 2).toAlignedRect());
    HighlightCardView* kept = strip.cardViews()[1];
    HighlightCardPresentation added = presentation("revenue");
    // The second card moves to the front and the other two go. Comparing the view's pointer, not
    // its id, proves that it was moved and not made again.
    strip.setCards({cards[1], added});
    EXPECT_EQ(strip.cardViews()[0], kept) << "the same card keeps its view";
    EXPECT_EQ(strip.cardViews().size(), 2);
    EXPECT_EQ(strip.cardViews()[1]->cardID(), added.card.id);
    EXPECT_EQ(strip.accessibleName(), "Cards");
}

// A drag runs as dragBegan, then enter and move events, then a drop if there is one, then
// dragEnded with whether it was taken. The two halves share one strip, so the second also shows
// that a cancelled drag leaves nothing behind.
TEST_F(Strip, DraggingReordersLiveReportsOnceAndUndoesOnCancel) {
    const QList<QUuid> before = ids(strip);
    // The test owns the payload, since no QDrag is there to take it over, and can use it for both
    // drags.
    std::unique_ptr<QMimeData> data(strip.dragData(cards[0].card.id));
    strip.dragBegan();
    dragTo(strip, *data, HighlightStripLayout::cardRect(560, 3, 2).center(), QEvent::DragEnter);
    // A second event over the same slot must not shift the cards again: [0, 1, 2] becomes [1, 2,
    // 0] and stays so.
    dragTo(strip, *data, HighlightStripLayout::cardRect(560, 3, 2).center());
    EXPECT_EQ(ids(strip), (QList<QUuid>{before[1], before[2], before[0]})) << "the others shift by one";
    strip.dragEnded(false);
    EXPECT_EQ(ids(strip), before) << "a drag that ends elsewhere puts every card back";
    EXPECT_TRUE(reported.isEmpty());

    strip.dragBegan();
    // From the restored order, card 0 over slot 1 gives [1, 0, 2].
    dragTo(strip, *data, HighlightStripLayout::cardRect(560, 3, 1).center());
    EXPECT_TRUE(drop(strip, *data, HighlightStripLayout::cardRect(560, 3, 1).center()));
    strip.dragEnded(true);
    // Counted after both the drop and dragEnded(true), so a second report from either would fail
    // here.
    ASSERT_EQ(reported.size(), 1);
    EXPECT_EQ(reported[0], (QList<QUuid>{before[1], before[0], before[2]}));
    EXPECT_EQ(ids(strip), reported[0]);
}

// Both strips show the same cards with the same ids, so matching on the card's id alone would let
// the foreign payload through.
TEST_F(Strip, RefusesDragsThatAreNotItsOwnCards) {
    HighlightCardsView other;
    other.setCards(cards);
    std::unique_ptr<QMimeData> foreign(other.dragData(cards[0].card.id));
    EXPECT_FALSE(strip.acceptedSource(foreign.get(), nullptr)) << "another strip's card";
    QMimeData forged;
    // The right format with an id the strip never gave out: the format alone is not enough.
    forged.setData(HighlightCardsView::mimeType, QUuid::createUuid().toString().toUtf8());
    EXPECT_FALSE(strip.acceptedSource(&forged, nullptr));
    std::unique_ptr<QMimeData> own(strip.dragData(cards[0].card.id));
    // With no source widget the payload decides which view is meant. When a source is given, it
    // has to be the card that the payload names.
    EXPECT_EQ(strip.acceptedSource(own.get(), nullptr), strip.cardViews()[0]);
    EXPECT_FALSE(strip.acceptedSource(own.get(), strip.cardViews()[1]))
        << "a payload that names another card";
    // The drop handler has to refuse by itself, since a drop can arrive here without an earlier
    // enter or move.
    EXPECT_FALSE(drop(strip, *foreign, {10, 10}));
    EXPECT_TRUE(reported.isEmpty());
}

TEST_F(Strip, ClicksAgainstDragsHoverAndKeys) {
    HighlightCardView* card = strip.cardViews()[0];
    int clicks = 0;
    int drags = 0;
    QObject::connect(card, &HighlightCardView::openRequested, card, [&] { ++clicks; });
    // Stands in for running the drag, which would otherwise wait in its own event loop for a real
    // mouse. IgnoreAction is the answer of a drag that was dropped nowhere.
    card->runDrag = [&](QDrag*) {
        ++drags;
        return Qt::IgnoreAction;
    };
    strip.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&strip));
    QTest::mousePress(card, Qt::LeftButton, Qt::NoModifier, QPoint(40, 40));
    // 2 across and 1 down is about 2.2 points in a straight line; the second press moves 4 and
    // starts a drag.
    QTest::mouseMove(card, QPoint(42, 41));
    QTest::mouseRelease(card, Qt::LeftButton, Qt::NoModifier, QPoint(42, 41));
    EXPECT_EQ(clicks, 1) << "a press that moves under 3 points is a click";
    QTest::mousePress(card, Qt::LeftButton, Qt::NoModifier, QPoint(40, 40));
    QTest::mouseMove(card, QPoint(44, 40));
    QTest::mouseRelease(card, Qt::LeftButton, Qt::NoModifier, QPoint(44, 40));
    EXPECT_EQ(drags, 1);
    EXPECT_EQ(clicks, 1) << "a drag never counts as a click";

    const QRect chart = card->chart()->geometry();
    // The bars share the width evenly, so 0.99 of it falls at 0.99 × 12 = 11.88, which is bar 11,
    // the last.
    QTest::mouseMove(card, QPoint(chart.left() + int(chart.width() * 0.99), chart.center().y()));
    EXPECT_EQ(card->hoveredBar(), 11);
    EXPECT_EQ(card->chart()->sparkline().hovered, 11);
    // Five bars leave the indexes 0 to 4, so a kept 11 would point past the end.
    card->apply(presentation("impressions", 5));
    EXPECT_EQ(card->hoveredBar(), std::nullopt) << "a new presentation with fewer bars clears the hover";

    QTest::keyClick(card, Qt::Key_Return);
    QTest::keyClick(card, Qt::Key_Space);
    // One click from the mouse, one from Return and one from Space.
    EXPECT_EQ(clicks, 3);
    EXPECT_EQ(card->focusPolicy(), Qt::StrongFocus);
}

TEST(HighlightSparkline, HoverLabelStaysInside) {
    HighlightSparkline s;
    s.values = {1, std::nullopt, 3, 4, 2};
    s.labels = {{"1", "a"}, {"—", "b"}, {"3", "c"}, {"4", "d"}, {"2", "e"}};
    // Five values across 100 take 20 each, so the first centre is at 10 and the last at 90. A
    // label centred on 90 would pass the right edge if it were wider than 20.
    s.hovered = 4;
    const QRectF bounds(0, 0, 100, 64);
    const auto label = s.labelRect(bounds);
    ASSERT_TRUE(label);
    EXPECT_EQ(label->right(), 100) << "shifted left to meet the right edge";
    EXPECT_GE(label->top(), 0);
    EXPECT_EQ(s.x(bounds, 0), 10);
    s.values = {7};
    EXPECT_EQ(s.x(bounds, 0), 50) << "a single value is centred";
    // An index past the values gives no label, even though the label list still has five entries.
    s.hovered = 9;
    EXPECT_FALSE(s.labelRect(bounds));
}

// A card's amount takes a smaller font before it is cut: in the narrowest card a long amount with
// its change is drawn whole; only one that does not fit even at half the size is cut.
TEST(HighlightCard, TheAmountShrinksBeforeItIsCut) {
    struct Case {
        const char* amount;
        bool whole;
    };
    const Case cases[] = {
        {"$6,631.42", true}, {"$6,631,204.42", true}, {"$6,631,204,631,204,631,204.42", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amount);
        QStringList cut;
        // The observer is shared by all text fitting and holds a reference to this round's list,
        // so it has to be cleared before the list goes out of scope.
        TextFit::setObserver([&](const TextFit::Cut& each) { cut << each.text; });
        HighlightCardView card{QUuid::createUuid()};
        HighlightCardPresentation p = presentation("sales");
        p.amount = QString::fromUtf8(c.amount);
        p.change = QStringLiteral("+1,234.5%");
        card.apply(p);
        card.resize(int(HighlightStripLayout::columnPitch - HighlightStripLayout::gap), 196);
        (void)card.grab();
        TextFit::setObserver({});
        // Looks for the amount only, so a cut in another of the card's texts does not decide the
        // case.
        EXPECT_EQ(!cut.contains(p.amount), c.whole) << cut.join(", ").toStdString();
    }
}
