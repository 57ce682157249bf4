// The Reviews tab's widgets on the offscreen platform: stars, the list's labels and states, the reply
// sheet's rules, the controller's toasts and its one sheet at a time. With ORV_REVIEWS_SCREENSHOT set
// to a folder, RenderScreenshots writes the tab and the sheet there, light and dark (run it under
// xvfb-run, with QT_SCALE_FACTOR=2 for twice the scale; ORV_REVIEWS_LOOK picks one look).
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <map>

#include "app/Models/Common/ToastCenter.h"
#include "app/Models/Reviews/ReviewReplyModel.h"
#include "app/Models/Reviews/ReviewsFixture.h"
#include "app/Models/Reviews/ReviewsModel.h"
#include "app/Services/Demo/DemoData.h"
#include "app/Services/Demo/DemoReviews.h"
#include "app/ViewControllers/Common/AlertTesting.h"
#include "app/ViewControllers/Reviews/ReviewsViewController.h"
#include "app/Views/Common/ApplicationStyle.h"
#include "app/Views/Common/ColorRoles.h"
#include "app/Views/Common/RoleLabel.h"
#include "app/Views/Common/SetupSheetHeader.h"
#include "app/Views/Common/SymbolIcons.h"
#include "app/Views/Common/WrappedText.h"
#include "app/Views/Reviews/ReviewCard.h"
#include "app/Views/Reviews/ReviewReplyView.h"
#include "app/Views/Reviews/ReviewsView.h"
#include "app/Views/Reviews/StarsView.h"
#include "support/DataStoreTestSupport.h"
#include "support/TestSupport.h"

using namespace orv;
using orvtest::waitUntil;

namespace {

using Star = StarsView::Star;

// Stands for the demo app in nearly all of these tests: the id is the one DemoData uses and isDemo
// is set. RenderScreenshots copies it, changes the id and resets isDemo to get an ordinary app.
TrackedApp demoApp() {
    TrackedApp app;
    app.id = DemoData::appID;
    app.name = QStringLiteral("Crumb & Timer");
    app.isDemo = true;
    return app;
}

// A model and a view over fakes, ready to load an app. The view is given a raw pointer to the
// model and the model one to the translations, so the members are declared in the order they
// depend on each other: destruction runs backwards, the view first and the translations last.
struct TabFixture {
    ReviewTranslations translations{{"en"}};
    // The completion callback of the latest refresh the model asked for, empty until it asks.
    // Nothing calls it by itself, so a refresh stays pending until a test ends it, as
    // RenderScreenshots does with an error text.
    std::function<void(std::optional<QString>)> pendingRefresh;
    std::unique_ptr<ReviewsModel> model;
    std::unique_ptr<ReviewsView> view;

    // With true, the model finds reviews as soon as an app is loaded. With false, the lookup
    // answers nullopt and the list stays empty while the refresh is pending, which is how a test
    // reaches the "Fetching reviews…" state.
    explicit TabFixture(bool demoSnapshot = true) {
        ReviewsModel::Environment environment;
        environment.demoSnapshot = [demoSnapshot](const QString& appID) -> std::optional<ReviewsSnapshot> {
            if (!demoSnapshot) return std::nullopt;
            return DemoReviews::snapshot(appID, QDateTime::currentDateTimeUtc());
        };
        // Two steps: the outer function is called with the app, and the function it returns gives
        // the summary. The summary is not there as soon as load returns, so a test that needs it
        // waits for isRatingSummaryPending to turn false.
        environment.ratingSummary = [](const TrackedApp&) {
            return [] { return ReviewsModel::RatingSummary{1234, 4.7}; };
        };
        // The lambda writes through `this`, so the fixture has to stay at the address where it was
        // built; the tests keep it as a local variable and never move it.
        environment.refreshReviews = [this](const QString&, QObject*,
                                            std::function<void(std::optional<QString>)> done) {
            pendingRefresh = std::move(done);
        };
        // Drops the callback and returns an empty handle, so work the model puts off through this
        // hook never runs in these tests. ReviewsTabFlow uses ManualDelays where the passing of
        // time matters.
        environment.after = [](std::chrono::milliseconds, std::function<void()>) {
            return std::shared_ptr<void>();
        };
        model = std::make_unique<ReviewsModel>(environment, &translations);
        // The lookup answers each string with a null image, so the view is built without loading a
        // picture.
        view = std::make_unique<ReviewsView>(model.get(), [](const QString&) { return QImage(); });
        view->resize(900, 700);
    }
};

}  // namespace

TEST(ReviewsViews, StarsRoundToHalves) {
    struct Case {
        double rating;
        QList<Star> stars;
    } cases[] = {
        {3.74, {Star::full, Star::full, Star::full, Star::half, Star::empty}},
        {3.76, {Star::full, Star::full, Star::full, Star::full, Star::empty}},
        {0, {Star::empty, Star::empty, Star::empty, Star::empty, Star::empty}},
        {5, {Star::full, Star::full, Star::full, Star::full, Star::full}},
    };
    for (const Case& c : cases) EXPECT_EQ(StarsView::stars(c.rating), c.stars) << c.rating;
    // The spoken name keeps one decimal of the rating itself: 3.74 is read as 3.7 although the
    // stars drawn show 3.5.
    EXPECT_EQ(StarsView(3.74, 11).accessibleName(), "3.7 out of 5 stars");
}

// An unknown count and a count of zero are different texts. The rating filter lists its stars from
// high to low whatever the set's order, so {1, 5} reads "5, 1 Stars", and the singular is for one
// star alone. An empty set means no filter, not an empty choice.
TEST(ReviewsViews, LabelTexts) {
    EXPECT_EQ(ReviewsView::ratingCountText(std::nullopt), "No ratings yet");
    EXPECT_EQ(ReviewsView::ratingCountText(1), "1 Rating");
    EXPECT_EQ(ReviewsView::ratingCountText(0), "0 Ratings");
    EXPECT_EQ(ReviewsView::ratingCountText(12345), "12,345 Ratings");
    EXPECT_EQ(ReviewsView::ratingFilterTitle({}), "All Ratings");
    EXPECT_EQ(ReviewsView::ratingFilterTitle({1, 5}), "5, 1 Stars");
    EXPECT_EQ(ReviewsView::ratingFilterTitle({1}), "1 Star");
    EXPECT_EQ(ReviewsView::ratingFilterTitle({3}), "3 Stars");
    EXPECT_EQ(ReviewsView::dateTitle(ReviewDateFilter::last30Days), "Last 30 Days");
}

// Another app shows its own state and reviews: no card of the last app's is made for it, not even
// for a moment within the switch.
TEST(ReviewsViews, AnotherAppBuildsNoPageOfTheLastAppsReviews) {
    TabFixture f;
    f.model->load(demoApp());
    ASSERT_EQ(f.view->cards().size(), ReviewsView::cardsPerPage);
    // The ids are copied out, not the card pointers, since the cards of the last app may be
    // deleted during the switch.
    QSet<QString> last;
    for (const ReviewCard* card : f.view->cards()) last.insert(card->review().id);
    int stale = 0;
    // Counts cards of the last app that are present while the model already names the new one.
    // Signals sent before the model has changed its app are skipped, because the old cards are
    // still right at that moment.
    const auto look = [&] {
        if (!f.model->app() || f.model->app()->id != QLatin1String("other")) return;
        for (const ReviewCard* card : f.view->cards())
            if (last.contains(card->review().id)) ++stale;
    };
    // Both signals are watched because a stale page made on one and removed on the next would be
    // gone by the time load returns, and the checks at the end could not see it.
    QObject::connect(f.model.get(), &ReviewsModel::stateChanged, f.view.get(), look);
    QObject::connect(f.model.get(), &ReviewsModel::contentChanged, f.view.get(), look);
    // isDemo stays unset here. The fixture's snapshot lookup would answer for whatever id it is
    // asked, so the empty list expected at the end also shows that an ordinary app is not given
    // demo reviews.
    TrackedApp other;
    other.id = QStringLiteral("other");
    other.name = QStringLiteral("Other");
    f.model->load(other);
    EXPECT_EQ(stale, 0);
    EXPECT_TRUE(f.view->cards().isEmpty());
}

TEST(ReviewsViews, ListStatesAndFilterBar) {
    TabFixture f;
    f.model->load(demoApp());
    const int count = int(f.model->reviews().size());
    // The paging check below means something only when there are more reviews than fit on one
    // page, so the test stops here if the demo data shrinks that far.
    ASSERT_GT(count, ReviewsView::cardsPerPage);
    EXPECT_EQ(f.view->sortLabel(), QStringLiteral("Most Recent Reviews (%1)").arg(count));
    EXPECT_EQ(f.view->chipTitles(),
              (QStringList{"All Platforms", "All Versions", "All Ratings", "All Reviews", "All Dates"}));
    EXPECT_EQ(f.view->cards().size(), ReviewsView::cardsPerPage);  // the rest as they scroll in

    // Goes through the filter setters one after the other with the view attached, so each change
    // is rendered. Clearing the ratings and then toggling 1 and 2 leaves both chosen. The version
    // "nothing" belongs to no review, so the count ends at 0 whatever the other filters would let
    // through.
    f.model->setRatingFilter({1, 5});
    f.model->setDateFilter(ReviewDateFilter::last7Days);
    f.model->setResponseFilter(ReviewResponseFilter::responded);
    f.model->setRatingFilter({});
    f.model->toggleRating(1);
    f.model->toggleRating(2);
    f.model->setVersionFilter(QStringLiteral("nothing"));
    EXPECT_TRUE(f.view->sortLabel().endsWith(" (0)"));
    EXPECT_EQ(f.view->emptyStateText(), "No reviews match these filters");

    // A second fixture without a snapshot: the refresh never ends, so the list is waiting and not
    // empty because of filters. The sort label is blank then, since there is no count to show.
    TabFixture empty(false);
    empty.model->load(demoApp());
    EXPECT_EQ(empty.view->emptyStateText(), "Fetching reviews\u2026");
    EXPECT_EQ(empty.view->sortLabel(), "");
}

// Scrolled to its end, the list ends with its last card: the page is as tall as its cards need at
// the page's width, with no empty stretch below.
TEST(ReviewsViews, ListEndsWithItsLastCard) {
    // Long texts, whose wrapping at their narrowest needs far more height than at the page's width.
    ReviewsSnapshot snapshot;
    snapshot.appID = DemoData::appID;
    snapshot.fetchedAt = QDateTime::currentDateTimeUtc();
    // Sixty reviews with ratings that run through 1 to 5 (r = 0 gives 1, r = 4 gives 5, r = 5
    // gives 1 again), the even ones in Japanese and the odd ones in English.
    for (int r = 0; r < 60; ++r) {
        CustomerReview review;
        review.id = QStringLiteral("r%1").arg(r);
        review.rating = 1 + r % 5;
        review.title =
            QStringLiteral("A title long enough to need a second line on a narrow card, number %1").arg(r);
        // Text that may break between any two characters wraps narrowest of all.
        review.body =
            r % 2 ? QStringLiteral("The timer is clear and the recipes are easy to follow. ").repeated(6)
                  : QStringLiteral("タイマーが見やすく、レシピもとても分かりやすいです。").repeated(6);
        // Each review is an hour older than the one before it: r = 0 is dated at the fetch and r =
        // 59 is 59 hours earlier. No two share a time, so sorting by date has one answer.
        review.createdDate = snapshot.fetchedAt.addSecs(-3600LL * r);
        snapshot.reviews.append(review);
    }
    ReviewTranslations translations({"en"});
    ReviewsModel::Environment environment;
    environment.demoSnapshot = [snapshot](const QString&) {
        return std::optional<ReviewsSnapshot>(snapshot);
    };
    environment.after = [](std::chrono::milliseconds, std::function<void()>) {
        return std::shared_ptr<void>();
    };
    ReviewsModel model(environment, &translations);
    ReviewsView view(&model, [](const QString&) { return QImage(); });
    // The view gets its size and is shown before the app is loaded, so the cards are made in a
    // page that already has its real width.
    view.resize(1100, 900);
    view.show();
    orvtest::drainEvents();
    model.load(demoApp());
    orvtest::drainEvents();
    QScrollBar* bar = view.scrollArea()->verticalScrollBar();
    // Each scroll to the end brings in another page of cards and makes the page taller, so the
    // maximum is read again on each turn. The ten turns are a bound: if no more cards came, the
    // loop would end and the assertion after it would report the difference.
    for (int turn = 0; turn < 10 && view.cards().size() < model.filteredReviews().size(); ++turn) {
        bar->setValue(bar->maximum());
        orvtest::drainEvents();
    }
    ASSERT_EQ(view.cards().size(), model.filteredReviews().size());
    const QWidget* page = view.scrollArea()->widget();
    const ReviewCard* last = view.cards().last();
    // The bottom edge of the last card in the page's coordinates; taken from the page's height, it
    // leaves the space below that card.
    const int lastBottom = last->mapTo(page, QPoint(0, last->height())).y();
    // Up to 40 pixels may lie below the last card as margin, with 2 more for rounding. A page
    // sized for the cards at their narrowest would leave far more than that.
    EXPECT_LE(page->height() - lastBottom, 40 + 2) << page->height() << " " << lastBottom;
}

// The sort menu opened from the keyboard starts on the sort in force, the one ticked item; choosing
// it again keeps it ticked, and the arrow keys choose another.
TEST(ReviewsViews, SortMenuOpensOnTheTickedSort) {
    TabFixture f;
    f.model->load(demoApp());
    f.model->setSort(ReviewSort::mostFavorable);
    f.view->show();
    // What the menu showed before a key was pressed: the highlighted item and the ticked ones. The
    // ticks are a list so that a second tick would show up in the comparison.
    struct Seen {
        QString current;
        QStringList ticked;
    };
    // Opens the menu with Space on the focused sort button, notes what it shows, then presses `keys`.
    const auto open = [&](const QList<Qt::Key>& keys) {
        orvtest::drainEvents();  // the filter bar's old controls go
        QToolButton* button = nullptr;
        // A rebuilt filter bar can leave more than one button with this name for a while; the
        // visible one belongs to the bar in use.
        for (auto* found : f.view->findChildren<QToolButton*>(QStringLiteral("reviewsSort")))
            if (found->isVisible()) button = found;
        // The lambda returns a value, so a fatal assertion, which returns void, cannot be used
        // here. The failure is recorded and an empty result is returned, which then fails the
        // caller's checks as well.
        EXPECT_TRUE(button);
        if (!button) return Seen{};
        QMenu* menu = button->menu();
        Seen seen;
        bool pressed = false;
        // An open menu can keep control in an event loop of its own until it closes, so code after
        // the key press might run too late to see it. The timer keeps firing inside that loop and
        // does the looking and pressing from there.
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, menu, [&] {
            // The timer goes on firing every 10 ms, so `pressed` makes sure the keys are sent
            // once, on the first tick that finds the menu visible.
            if (!menu->isVisible() || pressed) return;
            pressed = true;
            // A menu with no highlighted item has no active action, and this is then an empty
            // string, which the checks below report as a mismatch.
            seen.current = menu->activeAction() ? menu->activeAction()->text() : QString();
            for (const QAction* action : menu->actions())
                if (action->isChecked()) seen.ticked << action->text();
            for (Qt::Key key : keys) QTest::keyClick(menu, key);
            // A menu the keys left open is closed, so the test goes on to report it.
            QTimer::singleShot(50, menu, [menu] { menu->close(); });
        });
        // Started before the key press below, so that it is already running when the menu opens.
        poll.start(10);
        button->setFocus();
        QTest::keyClick(button, Qt::Key_Space);
        // Waits for both: without `pressed`, a menu that has not opened yet would count as one
        // that has closed.
        EXPECT_TRUE(waitUntil([&] { return pressed && !menu->isVisible(); }));
        orvtest::drainEvents();
        return seen;
    };

    Seen seen = open({Qt::Key_Return});
    EXPECT_EQ(seen.current, "Most Favorable Reviews");
    EXPECT_EQ(seen.ticked, QStringList{"Most Favorable Reviews"});
    EXPECT_EQ(f.model->sort(), ReviewSort::mostFavorable);
    // The ticks are noted before the keys are pressed, so this round still sees the favorable sort
    // ticked while the model ends on the critical one. The next round opens the menu again to see
    // the tick moved, and leaves it with Escape so nothing changes.
    seen = open({Qt::Key_Down, Qt::Key_Return});
    EXPECT_EQ(seen.ticked, QStringList{"Most Favorable Reviews"});
    EXPECT_EQ(f.model->sort(), ReviewSort::mostCritical);
    seen = open({Qt::Key_Escape});
    EXPECT_EQ(seen.current, "Most Critical Reviews");
    EXPECT_EQ(seen.ticked, QStringList{"Most Critical Reviews"});
    // Only the start is compared, since the number of reviews follows in the parentheses.
    EXPECT_TRUE(f.view->sortLabel().startsWith("Most Critical Reviews ("));
}

TEST(ReviewsViews, ReplySheetRules) {
    ReviewTranslations translations({"en"});
    CustomerReview review;
    review.id = "r";
    review.rating = 2;
    review.createdDate = QDateTime::currentDateTimeUtc();
    auto* model = new ReviewReplyModel(demoApp(), review, &translations, {}, false, {});
    bool closed = false;
    // Leaving the sheet goes through the model: it asks to be closed by this signal, so the flag
    // tells whether a close got through without looking at the window itself.
    QObject::connect(model, &ReviewReplyModel::closeRequested, [&] { closed = true; });
    ReviewReplyView sheet(model, QImage());
    EXPECT_EQ(sheet.header()->title(), "Reply to Review");
    EXPECT_EQ(sheet.sendButton()->text(), "Send Reply");
    // The review has no response yet, so there is nothing to delete; the title and the send button
    // are worded for a first reply for the same reason.
    EXPECT_TRUE(sheet.deleteButton()->isHidden());
    // One character over the limit of 5,970: the counter turns red and the reply can't be sent,
    // but the text is kept and not cut.
    sheet.editor()->setPlainText(QString(5971, 'a'));
    EXPECT_EQ(sheet.counter()->text(), "5,971 / 5,970");
    EXPECT_EQ(sheet.counter()->palette().color(QPalette::WindowText),
              ColorRoles::color(ColorRole::systemRed, &sheet));
    EXPECT_FALSE(sheet.sendButton()->isEnabled());
    sheet.editor()->setPlainText(QStringLiteral("Thanks!"));
    EXPECT_TRUE(sheet.sendButton()->isEnabled());
    // Nothing in this test completes the send, so the sheet stays in the sending phase for the
    // checks that follow.
    sheet.sendButton()->click();
    EXPECT_EQ(model->phase(), ReviewReplyModel::Phase::sending);
    EXPECT_FALSE(sheet.cancelButton()->isEnabled());
    sheet.reject();  // Escape does nothing while sending
    EXPECT_FALSE(closed);
    EXPECT_EQ(sheet.noteText(), "Write your reply, then translate it for this reviewer.");
}

// After Suggest Reply the suggestion lands in the reply box and the focus with it, so Return goes on
// writing; Return on Cancel asks before it discards what the box holds, and closes at once when it
// holds nothing.
TEST(ReviewsViews, ASuggestionTakesTheFocusAndReturnNeverDiscardsWithoutAsking) {
    ReviewTranslations translations({"en"});
    CustomerReview review;
    review.id = "r";
    review.rating = 4;
    review.body = QStringLiteral("Lovely app, but the timer is too quiet.");
    review.createdDate = QDateTime::currentDateTimeUtc();
    // Holds the completion callbacks of the AI runs the sheet has started, so the test decides
    // when a run is answered, and the size tells how many were started.
    QList<ReviewReplyModel::AIDone> runs;
    ReviewReplyModel::Environment environment;
    environment.write = [&runs](const QString&, QObject*, ReviewReplyModel::AIDone done) {
        runs.append(std::move(done));
    };
    QWidget window;
    window.setGeometry(QRect(20, 20, 700, 740));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // With a reply in the box, Cancel has to ask first; with an empty box it closes at once. Each
    // pass makes its own model and sheet over the same window.
    for (const bool typed : {true, false}) {
        SCOPED_TRACE(typed ? "with a reply" : "with nothing written");
        auto* model = new ReviewReplyModel(demoApp(), review, &translations, {}, true, environment);
        bool closed = false;
        QObject::connect(model, &ReviewReplyModel::closeRequested, [&] { closed = true; });
        // A QPointer turns null by itself if the sheet is deleted as it closes, and deleting null
        // does nothing, so the `delete sheet` at the end of a pass is right in both cases.
        QPointer<ReviewReplyView> sheet = new ReviewReplyView(model, QImage());
        sheet->present(&window, ReviewReplyView::preferredHeight);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
        // The application's focus widget belongs to the active window, so the sheet has to be made
        // active for the focus check further down.
        QApplication::setActiveWindow(sheet);
        if (typed) {
            QTest::keyClicks(sheet->editor(), QStringLiteral("thank them, louder timer coming"));
            QPushButton* suggest = sheet->suggestButton();
            QTest::mouseClick(suggest, Qt::LeftButton);
            // One click starts one run; a second one would show here and would also leave a
            // callback behind for the next pass.
            ASSERT_EQ(runs.size(), 1);
            AIOneShot::Outcome outcome;
            // The answer is a JSON object, and only the text under "reply" goes into the box, in
            // place of the rough notes typed before.
            outcome.text = QStringLiteral("{\"reply\":\"Thank you! A louder timer is on its way.\"}");
            // The callback is moved out of the list before it is called, so the list is empty
            // again for the next pass.
            runs.takeFirst()(outcome);
            orvtest::drainEvents();
            EXPECT_EQ(sheet->editor()->toPlainText(), "Thank you! A louder timer is on its way.");
            ASSERT_EQ(QApplication::focusWidget(), sheet->editor());
            // Return adds a line to the reply and must not reach a button. That is why the text is
            // compared by its beginning from here on, not as a whole.
            QTest::keyClick(sheet->editor(), Qt::Key_Return);
            EXPECT_FALSE(closed);
            EXPECT_TRUE(sheet->editor()->toPlainText().startsWith("Thank you! A louder timer"));
        }
        sheet->cancelButton()->setFocus();
        QTest::keyClick(sheet->cancelButton(), Qt::Key_Return);
        if (!typed) {
            EXPECT_TRUE(closed) << "nothing to lose";
            delete sheet;
            continue;
        }
        // The first question is answered with "Keep Editing", which leaves the sheet open and the
        // text as it was. Cancel then has to ask again, and only "Discard" closes the sheet.
        QMessageBox* ask = orvtest::shownAlert(QStringLiteral("reviewReply.discard"));
        ASSERT_TRUE(ask);
        EXPECT_FALSE(closed);
        orvtest::press(ask, QStringLiteral("Keep Editing"));
        EXPECT_FALSE(closed);
        EXPECT_TRUE(sheet->editor()->toPlainText().startsWith("Thank you! A louder timer"));
        QTest::keyClick(sheet->cancelButton(), Qt::Key_Return);
        orvtest::press(orvtest::shownAlert(QStringLiteral("reviewReply.discard")), QStringLiteral("Discard"));
        EXPECT_TRUE(closed);
        delete sheet;
    }
}

// Over a window with room below, the reply sheet grows until the review, the editor and its notes
// show whole, and names the review's language in English whatever the process's locale.
TEST(ReviewsViews, ReplySheetGrowsToItsContentAndNamesTheLanguage) {
    // The default locale belongs to the whole process, so it is kept here and put back at the end
    // for the tests that run after this one.
    const QLocale before;
    QLocale::setDefault(QLocale::c());
    orvtest::FakeTranslator translator;
    ReviewTranslations translations({"en"}, &translator);
    const QString french = QStringLiteral(
        "Application très pratique, mais depuis la dernière mise à jour elle se ferme toute seule au "
        "démarrage. ");
    const CustomerReview review =
        orvtest::ReviewBuilder("r", 2).title("Se ferme au démarrage").body(french.repeated(5).trimmed());
    // Called for what it starts, not for its result: the review's language is looked up now, so
    // that it is known when the sheet builds its translate button.
    translations.sourceLanguage(review);
    orvtest::drainEvents();  // the translator's availability answer
    QWidget window;
    window.setGeometry(QRect(20, 20, 700, 740));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto* model = new ReviewReplyModel(demoApp(), review, &translations, {}, true, {});
    QPointer<ReviewReplyView> sheet = new ReviewReplyView(model, QImage());
    sheet->present(&window, ReviewReplyView::preferredHeight);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
    QScrollArea* page = sheet->pageScrollArea();
    // The sheet grows over several turns of the event loop. A scroll bar maximum of 0 means that
    // the page has nothing left to scroll, so the whole content fits.
    EXPECT_TRUE(waitUntil([&] { return page->verticalScrollBar()->maximum() == 0; }))
        << page->verticalScrollBar()->maximum();
    EXPECT_GT(sheet->height(), ReviewReplyView::preferredHeight);
    // Growing has a limit: the sheet is taller than its preferred height but still has to lie
    // inside the part of the screen that windows may use.
    const QRect screen = sheet->screen()->availableGeometry();
    EXPECT_TRUE(screen.contains(sheet->geometry())) << sheet->geometry().y() << " " << sheet->height();
    // The note under the buttons lies whole inside the page.
    QLabel* note = sheet->findChild<QLabel*>("replyNote");
    ASSERT_TRUE(note);
    EXPECT_LE(note->mapTo(page->viewport(), QPoint(0, note->height())).y(), page->viewport()->height());
    EXPECT_EQ(sheet->translateButton()->text(), "Translate to French");
    QLocale::setDefault(before);
    delete sheet;
}

// A card is as high as its texts at its width: no empty band under a short reply or a long review.
TEST(ReviewsViews, CardTextsAreAsHighAsTheirLines) {
    ReviewTranslations translations({"en"});
    const QString english = QStringLiteral(
        "Great app, but since the last update it crashes whenever I open the statistics screen. ");
    ReviewsModel::Environment environment;
    // Builds one short review and one long one, each with a response, for whatever app id it is
    // asked. `english` is captured by reference, so it is declared before the model that keeps
    // this lambda and outlives it.
    environment.demoSnapshot = [&](const QString& appID) {
        ReviewsSnapshot snapshot;
        snapshot.appID = appID;
        snapshot.fetchedAt = QDateTime::currentDateTimeUtc();
        snapshot.reviews = {
            orvtest::ReviewBuilder("short", 4).title("Nice").body("Works well.").response("Thanks!"),
            orvtest::ReviewBuilder("long", 2)
                .title("Crashes")
                .body(english.repeated(6))
                .response("Sorry about that, a fix is on its way in the next update.", "resp2")};
        return std::optional<ReviewsSnapshot>(snapshot);
    };
    environment.after = [](std::chrono::milliseconds, std::function<void()>) {
        return std::shared_ptr<void>();
    };
    ReviewsModel model(environment, &translations);
    ReviewsView view(&model, [](const QString&) { return QImage(); });
    view.resize(900, 700);
    view.show();
    model.load(demoApp());
    ASSERT_TRUE(waitUntil([&] { return view.cards().size() == 2; }));
    orvtest::drainEvents();
    for (ReviewCard* card : view.cards()) {
        // Collects each text that is too high, so that one failure names them all with their
        // heights instead of stopping at the first.
        QStringList tall;
        // A text may be 1 pixel higher than its lines need, for rounding: where 40 are needed, 41
        // passes and 42 is listed.
        for (WrappedText* text : card->findChildren<WrappedText*>())
            if (text->isVisible() && text->height() > text->heightForWidth(text->width()) + 1)
                tall << QStringLiteral("\u201c%1\u201d is %2 high, needs %3")
                            .arg(text->text().left(20))
                            .arg(text->height())
                            .arg(text->heightForWidth(text->width()));
        // The same check for plain labels, limited to those that wrap: only there does the height
        // needed depend on the width the label was given.
        for (QLabel* label : card->findChildren<QLabel*>())
            if (label->isVisible() && label->wordWrap() &&
                label->height() > label->heightForWidth(label->width()) + 1)
                tall << QStringLiteral("\u201c%1\u201d is %2 high, needs %3")
                            .arg(label->text().left(20))
                            .arg(label->height())
                            .arg(label->heightForWidth(label->width()));
        EXPECT_TRUE(tall.isEmpty()) << card->review().id.toStdString() << ": "
                                    << tall.join("; ").toStdString();
        // Without this, a card that left out its response would pass the height checks for want of
        // a text to measure.
        EXPECT_TRUE(card->findChild<WrappedText*>("reviewResponse"));
    }
}

// A card's version chip follows the appearance when it is switched live: secondary text of the new
// appearance, on a fill that stands out from the dark card at least as much as from the light one.
TEST(ReviewsViews, VersionChipFollowsTheAppearance) {
    const QPalette before = QApplication::palette();
    // The palette is shared by the whole process. The guard puts it back on each way out,
    // including the early return of a failed assertion.
    const auto restore = qScopeGuard([&] { QApplication::setPalette(before); });
    QApplication::setPalette(ColorRoles::palette(Appearance::light));
    ReviewTranslations translations({"en"});
    ReviewCard card(orvtest::ReviewBuilder("r", 4).title("Nice").body("Works well.").version("v", "4.2"),
                    &translations);
    card.resize(600, card.sizeHint().height());
    card.show();
    orvtest::drainEvents();
    // The chip is found by its accessible name, which says "Version 4.2" in full, so the search
    // does not depend on the text drawn in it.
    QLabel* chip = nullptr;
    for (QLabel* label : card.findChildren<QLabel*>())
        if (label->accessibleName() == "Version 4.2") chip = label;
    ASSERT_TRUE(chip);
    std::map<Appearance, int> standsOut;
    // The card was made in the light appearance, so going to dark and then back to light makes
    // both switches happen on a card that already exists.
    for (const Appearance appearance : {Appearance::dark, Appearance::light}) {
        const char* name = appearance == Appearance::dark ? "dark" : "light";
        QApplication::setPalette(ColorRoles::palette(appearance));
        orvtest::drainEvents();
        EXPECT_EQ(chip->palette().color(QPalette::WindowText),
                  ColorRoles::color(ColorRole::secondaryLabel, appearance))
            << name;
        const QImage image = card.grab().toImage();
        // Two pixels in from the chip's left edge at half its height: inside the fill, but before
        // the text begins.
        const QPoint inside = chip->mapTo(&card, QPoint(2, chip->height() / 2));
        // The image is in device pixels while the point is in the widget's own units, so it is
        // scaled: at a ratio of 2, (10, 20) is read at (20, 40).
        const QColor chipFill = image.pixelColor(inside * image.devicePixelRatio());
        // Six pixels further left is four pixels outside the chip, which is the card's own
        // background.
        const QColor cardFill = image.pixelColor((inside - QPoint(6, 0)) * image.devicePixelRatio());
        standsOut[appearance] = std::abs(chipFill.lightness() - cardFill.lightness());
        EXPECT_GT(standsOut[appearance], 0) << name;
    }
    // The differences are in lightness, which runs from 0 to 255, so a chip that keeps the light
    // appearance's fill or fades into the dark card is caught by a number.
    EXPECT_GE(standsOut[Appearance::dark], standsOut[Appearance::light]);
}

TEST(ReviewsViews, ControllerShowsOneSheetAndPerAppToasts) {
    ToastCenter toasts;
    MainWindowServices services;
    services.toasts = &toasts;
    ReviewsViewController controller(services);
    controller.resize(900, 700);
    controller.show();
    // With no app chosen there is nothing to show, so the view is hidden until setCurrentApp.
    EXPECT_TRUE(controller.view()->isHidden());
    controller.setCurrentApp(demoApp());
    EXPECT_FALSE(controller.view()->isHidden());

    // Three failures make two toasts: the id is "reviews-" and the app's id, so the second failure
    // of app 111 replaces the text of the first. The latest app comes first in the list, hence 222
    // before 111.
    Q_EMIT controller.model().refreshFailed(QStringLiteral("Boom"), QStringLiteral("111"));
    Q_EMIT controller.model().refreshFailed(QStringLiteral("Boom again"), QStringLiteral("111"));
    Q_EMIT controller.model().refreshFailed(QStringLiteral("Other"), QStringLiteral("222"));
    ASSERT_EQ(toasts.toasts().size(), 2);
    EXPECT_EQ(toasts.toasts()[0].id, "reviews-222");
    EXPECT_EQ(toasts.toasts()[1].id, "reviews-111");
    EXPECT_EQ(toasts.toasts()[1].message, "Boom again");
    EXPECT_EQ(toasts.toasts()[1].title, QStringLiteral("Couldn\u2019t read reviews"));
}

// Writes the tab and the sheet as PNGs for looking at (no comparison); skipped unless asked for.
TEST(ReviewsViews, RenderScreenshots) {
    const QString folder = qEnvironmentVariable("ORV_REVIEWS_SCREENSHOT");
    if (folder.isEmpty()) GTEST_SKIP() << "set ORV_REVIEWS_SCREENSHOT to a folder";
    ASSERT_TRUE(QDir().mkpath(folder));
    orv::ApplicationStyle::install();
    SymbolIcons::installThemeFallback();
    // The variable's value is used as it is: "dark" gives the dark palette, another value gives
    // the light one, and the value becomes part of the file names.
    const QStringList looks = qEnvironmentVariableIsSet("ORV_REVIEWS_LOOK")
                                  ? QStringList{qEnvironmentVariable("ORV_REVIEWS_LOOK")}
                                  : QStringList{"light", "dark"};
    for (const QString& look : looks) {
        QApplication::setPalette(ColorRoles::palette(look == "dark" ? Appearance::dark : Appearance::light));
        // Writes names such as "reviews-tab-dark-2x.png"; the "-2x" is added when the widget's
        // pixel ratio is above 1.5, so runs at both scales can share a folder.
        const auto save = [&](QWidget& widget, const QString& name) {
            widget.show();
            orvtest::drainEvents();
            const QString scale = widget.devicePixelRatioF() > 1.5 ? QStringLiteral("-2x") : QString();
            EXPECT_TRUE(widget.grab().save(folder + "/reviews-" + name + "-" + look + scale + ".png"));
        };
        TabFixture f;
        f.model->load(demoApp());
        // The rating summary arrives after load has returned; without the wait the picture could
        // show the tab before its rating is in.
        ASSERT_TRUE(waitUntil([&] { return !f.model->isRatingSummaryPending(); }));
        save(*f.view, "tab");
        f.model->setRatingFilter({3});
        f.model->setDateFilter(ReviewDateFilter::last7Days);
        save(*f.view, "no-match");
        TabFixture failing(false);
        TrackedApp other = demoApp();
        other.id = QStringLiteral("111");
        // With the demo mark removed and a fixture without a snapshot, the reviews can come only
        // from a refresh, which is then ended with an error for the failure picture.
        other.isDemo.reset();
        failing.model->load(other);
        ASSERT_TRUE(waitUntil([&] { return !failing.model->isRatingSummaryPending(); }));
        // Calling an empty std::function throws, so the model must have asked for its refresh by
        // now; the callback it passed is the one called here.
        failing.pendingRefresh(QStringLiteral("No connection"));
        save(*failing.view, "failure");

        CustomerReview review = f.model->reviews().first();
        // The response is removed so that the sheet opens for a first reply, even if the demo
        // review has been answered.
        review.response.reset();
        ReviewReplyModel::Environment environment;
        // Answers within the call, so no waiting is needed between suggest() and the next picture.
        environment.write = [](const QString&, QObject*, ReviewReplyModel::AIDone done) {
            AIOneShot::Outcome outcome;
            outcome.text = QStringLiteral(
                "{\"reply\":\"Thank you for baking with us! We\u2019re glad the timers help, and more "
                "recipes "
                "are on their way.\"}");
            done(outcome);
        };
        auto* model = new ReviewReplyModel(demoApp(), review, &f.translations, {}, true, environment);
        ReviewReplyView sheet(model, QImage());
        sheet.resize(560, 540);
        sheet.editor()->setPlainText(
            QStringLiteral("Thank you so much! The new timer is coming in the next update."));
        save(sheet, "reply-editing");
        model->suggest();
        save(sheet, "reply-suggested");
        // Nothing completes this send, so the sheet is still in its sending phase when the picture
        // is taken.
        sheet.sendButton()->click();
        save(sheet, "reply-sending");
    }
}

namespace {

class ReviewsTabFlow : public orvtest::DataStoreFixture {};

}  // namespace

TEST_F(ReviewsTabFlow, DemoReplyShowsPendingOnTheCardAndOneSheetAtATime) {
    // The controller's delays run on this clock, which moves only when the test calls advance, so
    // the times below are exact and the test does not sleep.
    orvtest::ManualDelays delays;
    ToastCenter toasts;
    MainWindowServices services;
    services.store = &app();
    services.notifications = &center;
    services.toasts = &toasts;
    ReviewsViewController controller(services, nullptr, delays.after());
    controller.resize(900, 700);
    controller.show();
    controller.setCurrentApp(demoApp());
    // The demo app's refresh is a delay too; it has to be over before a review is taken from the
    // list.
    delays.advance(900);
    EXPECT_FALSE(controller.model().isRefreshing());

    const CustomerReview review = controller.model().filteredReviews().first();
    ASSERT_FALSE(review.response);
    controller.presentReply(review);
    ReviewReplyView* sheet = controller.replySheet();
    ASSERT_TRUE(sheet);
    // Asking for another review's sheet while one is open changes nothing: the same sheet stays,
    // and with it the text being written.
    controller.presentReply(controller.model().filteredReviews().last());
    EXPECT_EQ(controller.replySheet(), sheet);

    sheet->editor()->setPlainText(QStringLiteral("Thanks for baking with us!"));
    QTest::keyClick(sheet->editor(), Qt::Key_Return, Qt::ControlModifier);
    // Sent again on purpose while the first send is under way: the second press must not disturb
    // it or start a new one.
    QTest::keyClick(sheet->editor(), Qt::Key_Return, Qt::ControlModifier);
    // A demo reply takes 700 ms: after 699 nothing has changed, and the one more below completes
    // it. Checking both sides pins the moment and not just the result.
    delays.advance(699);
    EXPECT_TRUE(controller.model().replyOverrides().isEmpty());
    delays.advance(1);
    ASSERT_EQ(controller.model().replyOverrides().size(), 1);
    // The sheet closes on a later turn of the event loop, so the cards are read only after it has
    // gone.
    ASSERT_TRUE(waitUntil([&] { return !controller.replySheet(); }));
    const ReviewCard* card = controller.view()->cards().first();
    EXPECT_EQ(card->review().id, review.id);
    ASSERT_TRUE(card->review().response);
    // The reply is shown as waiting to be published and not as published; the "Pending" label
    // checked below comes from this state.
    EXPECT_EQ(card->review().response->state, "PENDING_PUBLISH");
    EXPECT_EQ(card->review().response->body, "Thanks for baking with us!");
    QStringList texts;
    for (const QLabel* label : card->findChildren<QLabel*>()) texts << label->text();
    EXPECT_TRUE(texts.contains("Developer Response"));
    EXPECT_TRUE(texts.contains("Pending"));
}
