#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QVariantAnimation>

#include "app/Models/Common/ToastCenter.h"
#include "app/Views/Common/DismissButton.h"
#include "app/Views/Common/ToastStackView.h"
#include "app/Views/Common/ToastView.h"
#include "support/TestSupport.h"

namespace {

using orv::Toast;
using orv::ToastCenter;
using orv::ToastStackView;
using orv::ToastView;

Toast toast(const char* id, const char* message, std::optional<QString> action = std::nullopt) {
    Toast t{QString::fromLatin1(id), std::nullopt, QString::fromUtf8(message), std::nullopt};
    if (action) t.action = Toast::Action{*action, [] {}};
    return t;
}

class ToastStackViewTest : public ::testing::Test {
protected:
    ToastStackViewTest() {
        host.resize(900, 600);
        overlay = new ToastStackView(&center, &host);
        host.show();
    }
    QStringList cardIDs() const {
        QStringList ids;
        for (ToastView* card : overlay->cards()) ids.append(card->toast().id);
        return ids;
    }
    void finishAnimations() {
        ASSERT_TRUE(orvtest::waitUntil([&] { return !overlay->isAnimating(); }, 5000));
    }
    // Holds the motion at `ms` into it and answers how far the fade has come.
    double holdMotionAt(int ms) {
        auto* animation = overlay->findChild<QVariantAnimation*>();
        animation->pause();
        animation->setCurrentTime(ms);
        return animation->currentValue().toDouble();
    }
    void releaseMotion() { overlay->findChild<QVariantAnimation*>()->resume(); }
    // The host as it shows, at the colour of a point given in its own pixels.
    QColor shownAt(const QPoint& point) {
        const QPixmap picture = host.grab();
        return picture.toImage().pixelColor(point * picture.devicePixelRatio());
    }
    QRect placeOf(const ToastView* card) { return QRect(card->mapTo(&host, QPoint()), card->size()); }
    // A point of a card's plain background, clear of its text and its buttons.
    QPoint backgroundOf(const ToastView* card) { return placeOf(card).bottomRight() - QPoint(12, 4); }
    // A host colour far from a card's, so a card's opacity shows in what is seen through it.
    void paintHost(const QColor& color) {
        QPalette palette = host.palette();
        palette.setColor(QPalette::Window, color);
        host.setPalette(palette);
        host.setAutoFillBackground(true);
    }

    QWidget host;
    ToastCenter center;
    ToastStackView* overlay = nullptr;
};

TEST_F(ToastStackViewTest, SyncsCardsByIdentity) {
    EXPECT_FALSE(overlay->isVisible());
    center.show(toast("a", "first"));
    center.show(toast("b", "second", QStringLiteral("Try Again")));
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_EQ(cardIDs(), (QStringList{QStringLiteral("b"), QStringLiteral("a")}));
    QPointer<ToastView> a = overlay->card(QStringLiteral("a"));
    ToastView* b = overlay->card(QStringLiteral("b"));
    finishAnimations();
    EXPECT_LT(b->y(), a->y());
    const QPoint aPlace = a->pos();

    // The same content again: the card stays, untouched and unanimated.
    center.show(toast("a", "first"));
    EXPECT_EQ(overlay->card(QStringLiteral("a")), a.data());
    EXPECT_FALSE(overlay->isAnimating());

    // Another message under a known id: a new card at the same place.
    center.show(toast("a", "first, again"));
    ToastView* a2 = overlay->card(QStringLiteral("a"));
    EXPECT_TRUE(a.isNull());
    EXPECT_EQ(cardIDs(), (QStringList{QStringLiteral("b"), QStringLiteral("a")}));
    finishAnimations();
    EXPECT_EQ(a2->pos(), aPlace);

    // Closing the top card removes it at once; the one below glides up.
    center.dismiss(QStringLiteral("b"));
    EXPECT_EQ(cardIDs(), QStringList{QStringLiteral("a")});
    EXPECT_EQ(overlay->card(QStringLiteral("b")), nullptr);
    EXPECT_TRUE(overlay->isAnimating());
    finishAnimations();
    EXPECT_LT(a2->y(), aPlace.y());

    center.dismiss(QStringLiteral("a"));
    EXPECT_FALSE(overlay->isVisible());
}

// Stacked cards show whole, inside the overlay and its mask; cards that would reach below the host
// wait, hidden, and come in as the cards above them are closed.
TEST_F(ToastStackViewTest, StackedCardsShowWholeOrWait) {
    const auto whole = [&](ToastView* card) {
        return card->isVisible() && overlay->rect().contains(card->geometry()) &&
               overlay->mask().contains(card->geometry()) &&
               host.rect().contains(QRect(card->mapTo(&host, QPoint()), card->size()));
    };
    Toast titled =
        toast("refresh-1", "The agent could not reach App Store Connect.", QStringLiteral("Try Again"));
    titled.title = QStringLiteral("Couldn’t refresh Levenry");
    center.show(titled);
    finishAnimations();
    center.show(toast("reviews", "Reviews could not be read."));
    finishAnimations();
    ASSERT_EQ(overlay->cards().size(), 2);
    for (ToastView* card : overlay->cards()) EXPECT_TRUE(whole(card)) << card->toast().id.toStdString();

    // A short window holds the newest cards that fit; the rest wait.
    for (const char* id : {"a", "b", "c", "d"}) center.show(toast(id, "message"));
    finishAnimations();
    const int height = overlay->card(QStringLiteral("d"))->height();
    host.resize(900, ToastStackView::topInset + 2 * height + ToastStackView::spacing + height / 2);
    finishAnimations();
    QStringList shown;
    for (ToastView* card : overlay->cards())
        if (card->isVisible()) {
            EXPECT_TRUE(whole(card)) << card->toast().id.toStdString();
            shown << card->toast().id;
        }
    EXPECT_EQ(shown, (QStringList{"d", "c"}));
    center.dismiss(QStringLiteral("d"));
    finishAnimations();
    EXPECT_TRUE(whole(overlay->card(QStringLiteral("b"))));
}

void expectSeenThrough(const QColor& seen, const QColor& beneath, const QColor& card, double opacity) {
    // The card's shadow darkens what lies beneath a little more: hence the tolerance.
    const auto mix = [&](int under, int over) { return under * (1 - opacity) + over * opacity; };
    EXPECT_NEAR(seen.red(), mix(beneath.red(), card.red()), 14);
    EXPECT_NEAR(seen.green(), mix(beneath.green(), card.green()), 14);
    EXPECT_NEAR(seen.blue(), mix(beneath.blue(), card.blue()), 14);
}

// A card fading in shows at its place at the fade's opacity, while its buttons stay reachable; once
// the fade ends it paints itself whole, with no graphics effect on it.
TEST_F(ToastStackViewTest, AFadingCardShowsAtItsPlaceAndOpacityAndStaysReachable) {
    paintHost(QColor(20, 120, 220));
    const QColor beneath = shownAt(QPoint(450, 300));
    int runs = 0;
    Toast retry = toast("a", "Couldn’t read the listing", QStringLiteral("Try Again"));
    retry.action->run = [&] { ++runs; };
    center.show(retry);
    ToastView* card = overlay->card(QStringLiteral("a"));
    const double opacity = holdMotionAt(ToastStackView::animationMs / 6);
    ASSERT_GT(opacity, 0.2);
    ASSERT_LT(opacity, 0.8);
    const QRect midway = placeOf(card);
    const QColor seenMidway = shownAt(backgroundOf(card));
    // Beside the card's shadow nothing of it shows.
    const QColor besideMidway = shownAt(QPoint(midway.left() - 6, midway.center().y()));
    // Reachable from the keyboard while it fades.
    host.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    QTest::keyClick(&host, Qt::Key_Tab);
    EXPECT_TRUE(card->isAncestorOf(QApplication::focusWidget()));

    releaseMotion();
    finishAnimations();
    const QColor settled = shownAt(backgroundOf(card));
    EXPECT_NE(placeOf(card), midway);
    expectSeenThrough(seenMidway, beneath, settled, opacity);
    EXPECT_EQ(besideMidway, beneath);
    EXPECT_EQ(card->graphicsEffect(), nullptr);

    card->actionButton()->setFocus();
    QTest::keyClick(card->actionButton(), Qt::Key_Space);
    EXPECT_EQ(runs, 1);
}

// A fade that the next toast interrupts goes on from the opacity it reached and ends with the card
// shown whole, as the card that came after it.
TEST_F(ToastStackViewTest, AnInterruptedFadeGoesOnAndEndsWhole) {
    paintHost(QColor(20, 120, 220));
    const QColor beneath = shownAt(QPoint(450, 300));
    center.show(toast("a", "first"));
    const double reached = holdMotionAt(ToastStackView::animationMs / 6);
    releaseMotion();
    center.show(toast("b", "second"));
    holdMotionAt(0);
    ToastView* a = overlay->card(QStringLiteral("a"));
    ToastView* b = overlay->card(QStringLiteral("b"));
    const QColor seenGoingOn = shownAt(backgroundOf(a));
    releaseMotion();
    finishAnimations();
    const QColor aWhole = shownAt(backgroundOf(a));
    expectSeenThrough(seenGoingOn, beneath, aWhole, reached);
    EXPECT_EQ(aWhole, shownAt(backgroundOf(b)));
    EXPECT_NE(aWhole, beneath);

    // Cards shown and gone in one turn leave nothing half faded either.
    center.show(toast("c", "third"));
    center.show(toast("d", "fourth"));
    center.dismiss(QStringLiteral("d"));
    finishAnimations();
    EXPECT_EQ(shownAt(backgroundOf(overlay->card(QStringLiteral("c")))), aWhole);
    for (ToastView* card : overlay->cards()) EXPECT_EQ(card->graphicsEffect(), nullptr);
}

TEST_F(ToastStackViewTest, ReducedMotionAnimatesNothing) {
    overlay->setReducesMotion(true);
    center.show(toast("a", "first"));
    center.show(toast("b", "second"));
    EXPECT_FALSE(overlay->isAnimating());
    EXPECT_EQ(overlay->card(QStringLiteral("b"))->graphicsEffect(), nullptr);
}

TEST_F(ToastStackViewTest, ButtonsGoThroughTheCentreAndClicksBesideThePass) {
    overlay->setReducesMotion(true);
    int runs = 0;
    Toast retry = toast("refresh-1", "Couldn’t refresh", QStringLiteral("Try Again"));
    retry.title = QStringLiteral("Couldn’t refresh Levenry");
    retry.action->run = [&] { ++runs; };
    center.show(retry);
    center.show(toast("other", "message only"));
    ToastView* card = overlay->card(QStringLiteral("refresh-1"));
    EXPECT_EQ(card->accessibleName(), QStringLiteral("Couldn’t refresh Levenry. Couldn’t refresh"));
    EXPECT_EQ(overlay->card(QStringLiteral("other"))->accessibleName(), QStringLiteral("message only"));
    EXPECT_EQ(overlay->card(QStringLiteral("other"))->actionButton(), nullptr);
    EXPECT_EQ(card->closeButton()->accessibleName(), QStringLiteral("Dismiss"));

    // Beside the column the overlay is masked out; on a card it is not.
    EXPECT_FALSE(overlay->mask().contains(QPoint(5, card->geometry().center().y())));
    EXPECT_TRUE(overlay->mask().contains(card->geometry().center()));
    EXPECT_EQ(overlay->width(), host.width());

    QTest::mouseClick(card->actionButton(), Qt::LeftButton);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(cardIDs(), QStringList{QStringLiteral("other")});

    // The close button works from the keyboard.
    ToastView* other = overlay->card(QStringLiteral("other"));
    other->closeButton()->setFocus();
    QTest::keyClick(other->closeButton(), Qt::Key_Space);
    EXPECT_TRUE(center.toasts().isEmpty());

    // A card whose overlay is gone does nothing.
    center.show(toast("late", "m"));
    ToastView* late = overlay->card(QStringLiteral("late"));
    late->setParent(nullptr);
    delete overlay;
    overlay = nullptr;
    late->closeButton()->click();
    EXPECT_EQ(center.toasts().size(), 1);
    delete late;
}

}  // namespace
