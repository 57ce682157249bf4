// The Insights tab over recording operations on the offscreen platform: revealing and highlighting
// a card (on a manual clock), dismissal routed to each card's owner with the restore of a refused
// agent dismissal, Clear All and report deletion asked first, hiding a kind, report offers, the
// filter remembered per app, and what keyboards and assistive technology reach.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QEasingCurve>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

#include "app/Common/ShellTestSupport.h"
#include "app/Models/Common/UIStateChanges.h"
#include "app/Services/Demo/DemoData.h"
#include "app/Services/Demo/DemoInsights.h"
#include "app/ViewControllers/Insights/InsightsViewController.h"
#include "app/Views/Common/ComboBoxAccessible.h"
#include "app/Views/Insights/CircleSymbolButton.h"
#include "app/Views/Insights/InsightCardView.h"
#include "app/Views/Insights/InsightsGrid.h"
#include "app/Views/Insights/InsightsView.h"
#include "support/InsightBuilders.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"
#include "utils/UserDefaults.h"

namespace {

using orv::Insight;
using orv::InsightCardView;
using orv::InsightsGrid;
using orv::InsightsViewController;
using Filter = Insight::Filter;

// Builds an insight dated in March 2025, created at 09:00 UTC on that day. The day is padded to
// two digits, so 3 gives "2025-03-03", and it must lie between 1 and 31 for a valid date. The
// title is also set as the subject, which is why tests that make weekly reports or offers change
// the subject afterwards.
Insight card(const char* kind, const char* title, Insight::Severity severity = Insight::Severity::info,
             int day = 3) {
    return orvtest::InsightCard(kind, QStringLiteral("2025-03-%1").arg(day, 2, 10, QLatin1Char('0')))
        .severity(severity)
        .subject(title)
        .texts(title, QStringLiteral("Detail of ") + QString::fromLatin1(title))
        .created(QDateTime(QDate(2025, 3, day), QTime(9, 0), Qt::UTC));
}

// The name is derived from the id, so app("1") is called "App 1"; the chat prompts expected
// further down are built with that name.
orv::TrackedApp app(const char* id) {
    orv::TrackedApp a;
    a.id = QString::fromLatin1(id);
    a.name = QStringLiteral("App ") + a.id;
    return a;
}

// Gives each test a shown tab whose operations are lambdas over this fixture: they answer from its
// fields and record what the tab asked for. A test changes `cards` and then calls reloadInsights
// or setCurrentApp to have the tab read them again. The members are destroyed in reverse order, so
// the tab, declared last, goes before the defaults, the clock and the recorded lists that its
// operations point to.
class InsightsTab : public ::testing::Test {
protected:
    orvtest::TempDir dir;
    // Has to come after `dir`, because its initialiser asks `dir` for the file's path and members
    // are initialised in the order they are declared.
    qsw::UserDefaults defaults{dir.file("defaults.json")};
    // Drives the highlight delays, which pass when a test calls advance(). It is separate from
    // `now`: a test that needs the date to move on changes that field itself.
    orvtest::ManualTaskClock clock;
    QDateTime now{QDate(2025, 3, 5), QTime(10, 0), Qt::UTC};
    // Keyed by app id. An id without an entry reads as an empty list, since the lookup uses
    // value().
    QHash<QString, QList<Insight>> cards;
    // Recorded calls.
    QList<QList<orv::Notice::Kind>> helpDismissed;
    QList<QSet<QString>> errorsDismissed;
    QList<QStringList> agentDismissed;
    // The completion of the latest agent dismissal. The agent counts as still working until a test
    // calls it, with a message to refuse the dismissal.
    std::function<void(std::optional<QString>)> agentDone;
    QList<Insight::Kind> hidden;
    int reportsAsked = 0;
    // Empty means that no period is covered, and a report offer then ends in an alert instead of a
    // request to the agent.
    std::optional<orv::ReportPeriod> period;
    QStringList opened;
    std::optional<orv::ReviewsSnapshot> reviews;
    int reviewReads = 0;
    // The chat callback that came with the latest report opened. It stays empty when the tab
    // passes none, which is how a test sees that chat was not offered.
    std::function<void()> reportChat;
    std::optional<QString> reportText;
    std::unique_ptr<InsightsViewController> tab;

    void SetUp() override {
        // As the application does before it builds any pop-up.
        orv::ComboBoxAccessible::install();
        InsightsViewController::Operations ops;
        ops.defaults = &defaults;
        ops.clock = &clock;
        // Reads the field on each call, so a test can move the time forward after the tab has been
        // built.
        ops.now = [this] { return now; };
        ops.visibleInsights = [this](const orv::TrackedApp& a) { return cards.value(a.id); };
        // Stores the completion without calling it, which leaves the dismissal in flight and lets
        // a test reload the tab before the agent has answered.
        ops.dismissInAgent = [this](const QString&, const QStringList& ids, QObject*,
                                    std::function<void(std::optional<QString>)> done) {
            agentDismissed.append(ids);
            agentDone = std::move(done);
        };
        ops.dismissHelpCards = [this](const QList<orv::Notice::Kind>& kinds, const QString&) {
            helpDismissed.append(kinds);
        };
        ops.dismissErrorCards = [this](const QSet<QString>& ids, const QString&) {
            errorsDismissed.append(ids);
        };
        ops.hideKind = [this](Insight::Kind kind) { hidden.append(kind); };
        ops.latestCoveredPeriod = [this](const QString&, orv::ReportCadence, const QString&) {
            return period;
        };
        // Counts the request and drops its completion, so a report once asked for stays under way
        // for the rest of the test.
        ops.generateReport = [this](const QString&, orv::ReportCadence, QObject*,
                                    std::function<void(std::optional<QString>, std::optional<QString>)>) {
            ++reportsAsked;
        };
        ops.showReport = [this](const Insight& insight, const orv::TrackedApp&,
                                std::function<void()> onChat) {
            opened.append(insight.id());
            reportChat = std::move(onChat);
        };
        ops.reportText = [this](const Insight&, const orv::TrackedApp&) { return reportText; };
        ops.reviews = [this](const orv::TrackedApp&) {
            ++reviewReads;
            return reviews;
        };
        tab = std::make_unique<InsightsViewController>(ops);
        tab->resize(1200, 900);
        tab->show();
    }

    // Answers the open alert with one of its buttons.
    void answer(const QString& button) {
        // The button is found by its visible text, and a text that matches none clicks nothing. A
        // failed assertion here returns from this helper only; the calling test carries on.
        QMessageBox* box = tab->alert();
        ASSERT_TRUE(box);
        for (QAbstractButton* b : box->buttons())
            if (b->text() == button) b->click();
        // Lets the tab's reaction to the button run before the caller checks its effects.
        orvtest::drainEvents();
    }
    // Reads insights(), the loaded list, and not shownInsights(), which the filter can make
    // shorter. Cards hidden by the current filter are therefore listed too.
    QStringList titles() const {
        QStringList list;
        for (const Insight& insight : tab->model().insights()) list.append(insight.title);
        return list;
    }
};

TEST_F(InsightsTab, RevealWaitsForTheCardThenHighlightsIt) {
    cards["1"] = {card("proceedsRose", "A")};
    tab->setCurrentApp(app("1"));
    const Insight b = card("averageRatingReached", "B");
    // The card is not among the app's cards yet, so the request is held as pending and nothing is
    // revealed.
    tab->revealInsight(b.id());
    EXPECT_TRUE(tab->hasPendingReveal());
    EXPECT_FALSE(tab->model().revealRequest());

    // The card arrives 8 s later: revealed, highlighted after 0.35 s for 1.6 s, and focused.
    now = now.addSecs(8);
    cards["1"].append(b);
    // The reload finds the card 8 s after the request, inside the 10 s it may wait, and the
    // pending request becomes a reveal.
    tab->reloadInsights(true);
    ASSERT_TRUE(tab->model().revealRequest());
    EXPECT_EQ(tab->model().revealRequest()->id, b.id());
    // Stops one millisecond short of the 350 ms delay, so this check and the next pin the start of
    // the highlight from both sides.
    clock.advance(349);
    EXPECT_FALSE(tab->model().highlightedID());
    clock.advance(1);
    EXPECT_EQ(tab->model().highlightedID(), b.id());
    EXPECT_TRUE(tab->insightsView()->grid()->card(b.id())->isHighlighted());
    // The 1600 ms count from the moment the highlight came on, not from the reveal.
    clock.advance(1600);
    EXPECT_FALSE(tab->model().highlightedID());

    // A request whose card comes after 10 s lapses.
    const Insight c = card("proceedsRose", "C", Insight::Severity::info, 4);
    tab->revealInsight(c.id());
    // Eleven seconds after this second request, one more than it may wait. The card does arrive in
    // the next reload, but too late to be revealed.
    now = now.addSecs(11);
    cards["1"].append(c);
    tab->reloadInsights(true);
    EXPECT_FALSE(tab->hasPendingReveal());
    // The lapsed request leaves no trace: the model still holds the reveal of the earlier card.
    EXPECT_EQ(tab->model().revealRequest()->id, b.id());
}

TEST_F(InsightsTab, ASecondRevealCancelsTheFirstHighlight) {
    const Insight a = card("proceedsRose", "A");
    const Insight b = card("averageRatingReached", "B");
    cards["1"] = {a, b};
    tab->setCurrentApp(app("1"));
    // The revenue filter shows the first card and hides the second, so revealing the second has to
    // change the filter as well.
    tab->model().setFilter(Filter(Insight::Category(Insight::Category::revenue)));
    tab->revealInsight(a.id());
    clock.advance(100);
    tab->revealInsight(b.id());  // hidden by the filter: the filter goes back to All
    EXPECT_EQ(tab->model().filter(), Filter(Filter::Case::all));
    // The first highlight was due at 350 ms and the second, asked for at 100 ms, is due at 450 ms.
    // This step ends at 450 ms, past both times, and the second card is the one left highlighted.
    clock.advance(350);
    EXPECT_EQ(tab->model().highlightedID(), b.id());
}

TEST_F(InsightsTab, DismissalGoesToEachOwnerAndARefusalPutsCardsBack) {
    orvtest::LogCapture log;
    const Insight help = card("helpDataTiming", "Help");
    const Insight error = card("errorSalesReports", "Error", Insight::Severity::problem);
    const Insight first = card("proceedsRose", "First");
    const Insight second = card("downloadsDropped", "Second", Insight::Severity::problem);
    const Insight kept = card("averageRatingReached", "Kept");
    cards["1"] = {help, error, first, second, kept};
    tab->setCurrentApp(app("1"));
    // One call with cards of three owners. It has to split into help kinds, error ids and agent
    // ids, with both agent cards in a single request; the fifth card is not passed and stays.
    tab->dismiss({help, error, first, second});
    // Help cards are dismissed by notice kind and not by id: a card of kind helpDataTiming is
    // recorded as helpDataCollection.
    EXPECT_EQ(helpDismissed, (QList<QList<orv::Notice::Kind>>{{orv::Notice::Kind::helpDataCollection}}));
    EXPECT_EQ(errorsDismissed, (QList<QSet<QString>>{{error.id()}}));
    EXPECT_EQ(agentDismissed, (QList<QStringList>{{first.id(), second.id()}}));
    EXPECT_EQ(titles(), QStringList{"Kept"});

    // While the agent is slow a reload does not bring its cards back.
    cards["1"] = {first, second, kept};
    // The source still lists the two cards, as it would before the agent has removed them. The tab
    // has to leave out the ids it is waiting on, or the cards would flicker back.
    tab->reloadInsights(true);
    EXPECT_EQ(titles(), QStringList{"Kept"});

    // A message in the completion means that the dismissal failed.
    agentDone(QStringLiteral("The agent went away."));
    // The two refused cards return behind the one that stayed, although the source lists them
    // before it. The help and error cards do not return, as their owners were not the ones that
    // refused.
    EXPECT_EQ(titles(), (QStringList{"Kept", "First", "Second"}));
    EXPECT_TRUE(tab->pendingDismissals().isEmpty());
    EXPECT_TRUE(
        log.text().contains("InsightsViewController: dismissing 2 insight(s) failed: The agent went away."));
}

TEST_F(InsightsTab, ClearAllAsksWithTheShownCards) {
    const Insight problem = card("downloadsDropped", "Problem", Insight::Severity::problem);
    cards["1"] = {problem, card("proceedsRose", "Other")};
    tab->setCurrentApp(app("1"));
    // Leaves one of the two cards showing, which gives the alert its singular wording and limits
    // what Clear All may touch.
    tab->model().setFilter(Filter(Filter::Case::problems));
    tab->insightsView()->clearAllButton()->click();
    ASSERT_TRUE(tab->alert());
    EXPECT_EQ(tab->alert()->text(), "Clear this problem insight?");
    EXPECT_EQ(tab->alert()->informativeText(), "It’ll be dismissed. It won’t come back.");
    answer("Clear");
    // Only the shown problem is sent to the agent. The card hidden by the filter is neither
    // dismissed nor taken from the list.
    EXPECT_EQ(agentDismissed, (QList<QStringList>{{problem.id()}}));
    EXPECT_EQ(titles(), QStringList{"Other"});
}

// Clearing every Reports card under the Reports pill takes the pill away and the filter back to
// All at once: the cleared cards leave the grid then and there (only their pictures fade, taking no
// clicks), and once the fade is over nothing but the live cards is left in the grid, fully opaque.
TEST_F(InsightsTab, ClearAllUnderAFilterLeavesOnlyTheLiveCards) {
    QList<Insight> reports;
    for (int day = 1; day <= 3; ++day) {
        // The text from qPrintable belongs to a temporary that lives until the end of this
        // statement, long enough for the whole call to card(). The days 1 to 3 give each report
        // its own date.
        Insight report = card("weeklyReport", qPrintable(QStringLiteral("Week %1").arg(day)),
                              Insight::Severity::info, day);
        // card() has put the title in the subject, and the reports in these tests carry none.
        report.subject.reset();
        reports.append(report);
    }
    const Insight kept = card("downloadsDropped", "Kept", Insight::Severity::problem);
    cards["1"] = reports + QList<Insight>{kept, card("proceedsRose", "Also kept")};
    tab->setCurrentApp(app("1"));
    InsightsGrid* grid = tab->insightsView()->grid();
    tab->model().chooseFilter(Filter(Insight::Category(Insight::Category::reports)));
    ASSERT_TRUE(orvtest::waitUntil([&] { return grid->card(reports[0].id()) != nullptr; }));
    // Taken while the report card still stands there, in the grid's own coordinates, so the same
    // spot can be probed after the clearing.
    const QPoint reportPlace = grid->card(reports[0].id())->geometry().center();

    tab->insightsView()->clearAllButton()->click();
    ASSERT_TRUE(tab->alert());
    answer("Clear");
    EXPECT_EQ(tab->model().filter(), Filter(Filter::Case::all));
    EXPECT_EQ(titles(), (QStringList{"Kept", "Also kept"}));
    // Tells whether a widget belongs to a cleared report. childAt() returns the innermost widget,
    // perhaps a label or a button inside a card, so the search climbs through the parents until it
    // reaches the grid. For a null widget the loop never starts and the answer is false.
    const auto isCleared = [&](const QWidget* widget) {
        for (const QWidget* w = widget; w && w != grid; w = w->parentWidget())
            if (auto* c = qobject_cast<const InsightCardView*>(w))
                for (const Insight& report : reports)
                    if (c->insight().id() == report.id()) return true;
        return false;
    };
    EXPECT_FALSE(isCleared(grid->childAt(reportPlace)));
    for (const Insight& report : reports) EXPECT_EQ(grid->card(report.id()), nullptr);

    // Needs both conditions: no fading picture is left, and no visible direct child of the grid is
    // a cleared card.
    const auto onlyLiveCards = [&] {
        if (!grid->leavingPictures().isEmpty()) return false;
        for (QWidget* child : grid->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (child->isVisible() && isCleared(child)) return false;
        return true;
    };
    // Polled because the fade takes real time here; the checks above it do not wait for the fade
    // to end.
    EXPECT_TRUE(orvtest::waitUntil(onlyLiveCards));
    // A graphics effect still set on a card would go on changing how it is drawn after the fade
    // has ended.
    for (InsightCardView* live : grid->builtCards()) EXPECT_EQ(live->graphicsEffect(), nullptr);
}

// Delete on a card hands the focus to the card that takes its place: the next one, the one before
// when it was the last, and the first header control when no card is left.
TEST_F(InsightsTab, DeleteHandsTheFocusToTheNextCard) {
    // Same kind and severity with days 5, 4 and 3, so the order by latest is A, B, C, and "next"
    // and "before" have a fixed meaning below.
    const Insight a = card("downloadsDropped", "A", Insight::Severity::problem, 5);
    const Insight b = card("downloadsDropped", "B", Insight::Severity::problem, 4);
    const Insight c = card("downloadsDropped", "C", Insight::Severity::problem, 3);
    cards["1"] = {a, b, c};
    tab->setCurrentApp(app("1"));
    orvtest::drainEvents();
    // QApplication::focusWidget() reports a widget only while the application has an active
    // window, so the tab is made active before any key is sent.
    QApplication::setActiveWindow(tab.get());
    InsightsGrid* grid = tab->insightsView()->grid();
    // Focuses the card, sends Delete to it and returns whichever widget holds the focus straight
    // afterwards.
    const auto deleteOn = [&](const Insight& insight) {
        InsightCardView* focused = grid->card(insight.id(), true);
        focused->setFocus();
        QTest::keyClick(focused, Qt::Key_Delete);
        return QApplication::focusWidget();
    };
    // From A, B, C: deleting B passes the focus to C. C is then the last card, so deleting it
    // passes the focus back to A, and deleting A leaves no card and moves it to the first pill.
    EXPECT_EQ(deleteOn(b), grid->card(c.id()));
    EXPECT_EQ(deleteOn(c), grid->card(a.id()));
    QWidget* last = deleteOn(a);
    ASSERT_TRUE(last);
    EXPECT_EQ(last, tab->insightsView()->pills()->buttons().value(0));
}

// Every pill shows whole in a tab as narrow as a 1160-pixel window leaves it: the pills wrap onto
// another line instead of running under the sort menu, and the first line starts 38 pixels down.
TEST_F(InsightsTab, EveryPillShowsWholeInANarrowTab) {
    // The nine cards cover the eight categories and one error, and the discovery card is also a
    // problem. With All that makes 1 + 8 + 1 + 1 = 11 pills, the fullest row this test can ask
    // for.
    Insight report = card("weeklyReport", "Report");
    report.subject.reset();
    cards["1"] = {card("impressionsDropped", "Discovery", Insight::Severity::problem),
                  card("downloadsDropped", "Conversion"),
                  card("proceedsRose", "Revenue"),
                  card("averageRatingReached", "Ratings"),
                  card("newTerritory", "Markets"),
                  card("deletionsSurged", "Retention"),
                  card("bestDownloadMonth", "Milestones"),
                  report,
                  card("errorAnalyticsRefreshFailed", "Error", Insight::Severity::problem)};
    tab->resize(860, 900);
    tab->setCurrentApp(app("1"));
    orvtest::drainEvents();
    orv::InsightsView* view = tab->insightsView();
    const QList<QAbstractButton*> pills = view->pills()->buttons();
    ASSERT_EQ(pills.size(), 11);  // All, eight categories, Problems, Errors
    for (QAbstractButton* pill : pills) {
        SCOPED_TRACE(pill->text().toStdString());
        EXPECT_TRUE(pill->isVisible());
        // The visible region equals the whole rectangle only when no parent clips the pill and no
        // other widget covers it, which isVisible() alone would not show.
        EXPECT_EQ(pill->visibleRegion(), QRegion(pill->rect()));
        // Pills, sort menu and scroll area are all mapped into the view's coordinates, since
        // positions relative to different parents cannot be compared.
        const QRect inView(pill->mapTo(view, QPoint()), pill->size());
        EXPECT_FALSE(
            inView.intersects(QRect(view->sortMenu()->mapTo(view, QPoint()), view->sortMenu()->size())));
        // Wrapped lines have to push the grid down: each pill ends above the top of the scroll
        // area.
        EXPECT_LT(inView.bottom(), view->scrollArea()->mapTo(view, QPoint()).y());
    }
    EXPECT_EQ(pills.first()->mapTo(view, QPoint()).y(), 38);
    // The last pill lies lower than the first, which proves that the row did wrap at this width
    // and that the checks above saw more than one line.
    EXPECT_GT(pills.last()->mapTo(view, QPoint()).y(), pills.first()->mapTo(view, QPoint()).y());
}

TEST_F(InsightsTab, DeletingAReportAsksAndNeedsTheCardStillLoaded) {
    Insight report = card("weeklyReport", "Weekly");
    report.subject.reset();
    cards["1"] = {report};
    tab->setCurrentApp(app("1"));
    // The request only opens the alert; nothing reaches the agent before an answer, and Cancel
    // leaves the record empty.
    tab->model().requestDismiss(report);
    EXPECT_EQ(tab->alert()->text(), "Delete this weekly report?");
    answer("Cancel");
    EXPECT_TRUE(agentDismissed.isEmpty());
    tab->model().requestDismiss(report);
    // The report goes away while its alert is still open. Confirming then finds no loaded card
    // with that id, so no dismissal is sent.
    cards["1"].clear();
    tab->reloadInsights(true);
    answer("Delete");
    EXPECT_TRUE(agentDismissed.isEmpty());
}

TEST_F(InsightsTab, HidingAKindOnlyForTitledKinds) {
    cards["1"] = {card("downloadsDropped", "Dropped"), card("errorSalesReports", "Error")};
    tab->setCurrentApp(app("1"));
    // An error card's kind has no title to show in Settings, so the request ends without a call to
    // the owner and without an alert.
    tab->model().requestHideKind(card("errorSalesReports", "Error"));
    EXPECT_TRUE(hidden.isEmpty());
    EXPECT_FALSE(tab->alert());
    tab->model().requestHideKind(card("downloadsDropped", "Dropped"));
    EXPECT_EQ(hidden, QList<Insight::Kind>{Insight::Kind::downloadsDropped});
    EXPECT_EQ(tab->alert()->text(), "Insight Type Hidden");
    // The alert uses the title of the kind, "Downloads dropped", and not the card's own title,
    // "Dropped".
    EXPECT_EQ(tab->alert()->informativeText(),
              "You can turn “Downloads dropped” back on in Settings › Insights.");
}

// Makes a one-star review. An answered one gets a response whose id is "a" before the review's, so
// "r2" has the response "ar2"; an unanswered one has no response at all.
orv::CustomerReview review(const char* id, bool answered) {
    orv::CustomerReview r;
    r.id = QString::fromLatin1(id);
    r.rating = 1;
    r.body = QStringLiteral("Body of ") + r.id;
    r.createdDate = QDateTime(QDate(2025, 3, 1), QTime(8, 0), Qt::UTC);
    if (answered) r.response = orv::CustomerReview::Response{QStringLiteral("a") + r.id, "Thanks", {}, {}};
    return r;
}

TEST_F(InsightsTab, TheChatActionGoesToTheOwnerWithTheCardsUnansweredReviews) {
    Insight unanswered = card("lowStarReviewsUnanswered", "Unanswered", Insight::Severity::problem);
    // r9 is in none of the snapshots below, so the card also names a review that cannot be found.
    unanswered.reviewIDs = QStringList{"r1", "r2", "r9"};
    cards["1"] = {unanswered, card("downloadsDropped", "Dropped", Insight::Severity::problem)};
    tab->setCurrentApp(app("1"));
    orvtest::drainEvents();
    // Looks the card up afresh on each use. Null can mean that no visible card has the title or
    // that the card has no chat button, so the later checks for a button cover both.
    const auto chatButton = [&](const char* title) -> QAbstractButton* {
        for (InsightCardView* view : tab->insightsView()->findChildren<InsightCardView*>())
            if (!view->isHidden() && view->insight().title == title) return view->chatButton();
        return nullptr;
    };
    // Until the owner opens chats no card offers one, nor does a report's window.
    EXPECT_FALSE(chatButton("Dropped"));
    Insight report = card("weeklyReport", "Weekly report");
    report.subject.reset();
    tab->model().requestOpen(report);
    EXPECT_FALSE(reportChat);
    bool available = false;
    // Availability is asked through a function. Changing the flag does not show by itself; the
    // cards gain their buttons after refreshChatAvailability().
    tab->offerChat([&available] { return available; });
    orvtest::drainEvents();
    EXPECT_FALSE(chatButton("Dropped"));
    available = true;
    tab->model().refreshChatAvailability();
    orvtest::drainEvents();
    ASSERT_TRUE(chatButton("Dropped"));
    EXPECT_EQ(chatButton("Dropped")->accessibleName(), "Chat about insight");

    // Each request as app id, card title and the opening question, if there is one.
    QList<std::tuple<QString, QString, std::optional<QString>>> asked;
    QObject::connect(tab.get(), &InsightsViewController::chatRequested,
                     [&asked](const orv::TrackedApp& a, const Insight& i, const std::optional<QString>& q) {
                         asked.append({a.id, i.title, q});
                     });
    chatButton("Dropped")->click();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0], std::make_tuple(QString("1"), QString("Dropped"), std::optional<QString>()));
    // A card without reviews is passed on during the click itself and reads no snapshot.
    EXPECT_EQ(reviewReads, 0);

    // The reviews card opens with its reviews still unanswered (r1; r2 was answered, r3 is not its
    // own), read off the main thread.
    reviews = orv::ReviewsSnapshot{};
    reviews->reviews = {review("r1", false), review("r2", true), review("r3", false)};
    chatButton("Unanswered")->click();
    // Still one, because the answer for a reviews card arrives through the event loop after the
    // snapshot has been read; the wait below lets it in.
    EXPECT_EQ(asked.size(), 1);
    ASSERT_TRUE(orvtest::waitUntil([&] { return asked.size() == 2; }));
    EXPECT_EQ(std::get<2>(asked[1]), unanswered.reviewsChatOpeningPrompt("App 1", {review("r1", false)}));

    // Answered meanwhile, or a newer request first: no special opening, and one answer per click.
    reviews->reviews = {review("r1", true), review("r2", true)};
    // This request is overtaken by the click on the next line before its reviews are back. Only
    // the newer one may be passed on, so the count goes from 2 to 3 and not to 4.
    tab->model().requestChat(unanswered);
    chatButton("Dropped")->click();
    ASSERT_EQ(asked.size(), 3);
    EXPECT_EQ(std::get<1>(asked[2]), "Dropped");
    tab->model().requestChat(unanswered);
    // The three reads are the first click on the reviews card, the overtaken request and this one.
    // Waiting for all of them, then draining the events, gives a late answer from the overtaken
    // request the chance to show up as a fifth entry.
    ASSERT_TRUE(orvtest::waitUntil([&] { return asked.size() >= 4 && reviewReads == 3; }));
    orvtest::drainEvents();
    ASSERT_EQ(asked.size(), 4);
    // Every review of the card that the snapshot holds is now answered, so the chat is still
    // requested but without an opening question.
    EXPECT_EQ(asked[3], std::make_tuple(QString("1"), QString("Unanswered"), std::optional<QString>()));

    // A report's window: the chat opens with the report's text as the window read it.
    tab->model().requestOpen(report);
    ASSERT_TRUE(reportChat);
    // No report text is available at this point, so the callback requests no chat.
    reportChat();
    EXPECT_EQ(asked.size(), 4);  // the window no longer shows it
    reportText = QStringLiteral("# Weekly report\n\nDownloads rose.");
    reportChat();
    ASSERT_EQ(asked.size(), 5);
    EXPECT_EQ(asked[4], std::make_tuple(QString("1"), QString("Weekly report"),
                                        std::optional(report.reportChatOpeningPrompt("App 1", *reportText))));
}

TEST_F(InsightsTab, ReportOffersAskTheAgentOnceAndExplainMissingData) {
    Insight offer = card("reportOffer", "Offer");
    // The subject of an offer holds its cadence; the title that card() put there would not name
    // one.
    offer.subject = "weekly";
    cards["1"] = {offer};
    tab->setCurrentApp(app("1"));
    tab->model().requestGenerate(offer);
    EXPECT_EQ(tab->alert()->text(), "Couldn’t make the report");
    // The offer counts as generating while the alert is open and is released when the alert is
    // answered.
    EXPECT_EQ(tab->model().generating().size(), 1);
    answer("OK");
    EXPECT_TRUE(tab->model().generating().isEmpty());
    EXPECT_EQ(reportsAsked, 0);

    // A full week of seven days, Monday 24 February to Sunday 2 March. With a covered period the
    // offer goes to the agent instead of to an alert.
    period = orv::ReportPeriod{orv::ReportCadence::weekly, "2025-02-24", "2025-03-02"};
    tab->model().requestGenerate(offer);
    // The first request never completes here, so the second finds the offer already under way and
    // is ignored: the count stays at 1.
    tab->model().requestGenerate(offer);
    EXPECT_EQ(reportsAsked, 1);
    // The key joins the app id and the insight id with a bar, which keeps the offers of different
    // apps apart.
    EXPECT_TRUE(tab->model().generating().contains("1|" + offer.id()));
    InsightCardView* offerCard = tab->insightsView()->grid()->card(offer.id());
    ASSERT_TRUE(offerCard);
    EXPECT_EQ(offerCard->reportButton()->text(), "Making Report…");
    EXPECT_FALSE(offerCard->reportButton()->isEnabled());
}

TEST_F(InsightsTab, EachAppKeepsItsFilterWhileItHasThePill) {
    cards["1"] = {card("averageRatingReached", "Rating"), card("proceedsRose", "Revenue")};
    cards["2"] = {card("proceedsRose", "Revenue 2")};
    tab->setCurrentApp(app("1"));
    tab->model().chooseFilter(Filter(Insight::Category(Insight::Category::ratings)));
    tab->setCurrentApp(app("2"));
    // The second app has no filter of its own and no ratings card, so the first app's choice must
    // not carry over.
    EXPECT_EQ(tab->model().filter(), Filter(Filter::Case::all));
    tab->setCurrentApp(app("1"));
    EXPECT_EQ(tab->model().filter(), Filter(Insight::Category(Insight::Category::ratings)));
    // Without ratings cards any more, the app opens on All.
    tab->setCurrentApp(app("2"));
    cards["1"] = {card("proceedsRose", "Revenue")};
    tab->setCurrentApp(app("1"));
    EXPECT_EQ(tab->model().filter(), Filter(Filter::Case::all));
    // With no app selected the list is emptied, and the chat context says so instead of naming the
    // previous app.
    tab->setCurrentApp(std::nullopt);
    EXPECT_TRUE(tab->model().insights().isEmpty());
    EXPECT_EQ(tab->chatContext(), "Insights tab, no app selected");
}

TEST_F(InsightsTab, KeyboardAndAssistiveTechnology) {
    Insight report = card("weeklyReport", "Weekly report");
    report.subject.reset();
    const Insight dropped = card("downloadsDropped", "Downloads dropped", Insight::Severity::problem);
    cards["1"] = {report, dropped};
    tab->setCurrentApp(app("1"));
    orvtest::drainEvents();
    InsightsGrid* grid = tab->insightsView()->grid();
    InsightCardView* droppedCard = grid->card(dropped.id());
    ASSERT_TRUE(droppedCard);
    EXPECT_EQ(droppedCard->accessibleName(), "Downloads dropped");
    EXPECT_TRUE(droppedCard->accessibleDescription().startsWith("Conversion. Needs attention. "));
    EXPECT_EQ(droppedCard->dismissButton()->accessibleName(), "Dismiss insight");
    QAccessibleInterface* sort = QAccessible::queryAccessibleInterface(tab->insightsView()->sortMenu());
    EXPECT_EQ(sort->text(QAccessible::Name), "Sort by");  // read by its name, not "Latest"
    EXPECT_EQ(sort->text(QAccessible::Value), "Latest");
    // Two cards give four pills: a category appears only when a card belongs to it, and the
    // problem card brings in Problems.
    EXPECT_EQ(tab->insightsView()->pills()->buttons().size(), 4);  // All, Conversion, Reports, Problems

    // Return opens a report card, Delete dismisses the focused card.
    InsightCardView* reportCard = grid->card(report.id());
    reportCard->setFocus();
    QTest::keyClick(reportCard, Qt::Key_Return);
    EXPECT_EQ(opened, QStringList{report.id()});

    // Tab goes from Clear All through each card and its buttons in reading order, whatever order the
    // cards were built in, and Shift+Tab walks back.
    QApplication::setActiveWindow(tab.get());
    // Reading order is taken from the grid and not from the order in `cards`, so the walk below
    // holds whatever the sort puts first.
    const QList<Insight> shown = grid->insights();
    ASSERT_EQ(shown.size(), 2);
    InsightCardView* first = grid->card(shown[0].id());
    InsightCardView* second = grid->card(shown[1].id());
    QWidget* clearAll = tab->insightsView()->clearAllButton();
    clearAll->setFocus();
    // Sends Tab or Shift+Tab to the widget that has the focus now and returns the one that has it
    // afterwards, so calls can be chained into a walk.
    const auto tabFrom = [](bool forward) {
        QTest::keyClick(QApplication::focusWidget(), forward ? Qt::Key_Tab : Qt::Key_Backtab);
        return QApplication::focusWidget();
    };
    EXPECT_EQ(tabFrom(true), first);
    EXPECT_EQ(tabFrom(true), first->dismissButton());
    QWidget* lastOfFirst = QApplication::focusWidget();
    // Walks through the first card's controls without fixing their number and remembers the last
    // one, which Shift+Tab must return to. The limit of 10 steps ends the test if the focus never
    // reaches the second card.
    for (int step = 0; step < 10 && QApplication::focusWidget() != second; ++step) {
        lastOfFirst = QApplication::focusWidget();
        EXPECT_TRUE(first->isAncestorOf(lastOfFirst));
        tabFrom(true);
    }
    EXPECT_EQ(QApplication::focusWidget(), second);
    EXPECT_EQ(tabFrom(false), lastOfFirst);
    first->setFocus();
    EXPECT_EQ(tabFrom(false), clearAll);

    // The Menu key opens the card's menu where its kind can be hidden.
    droppedCard->setFocus();
    QTest::keyClick(droppedCard, Qt::Key_Menu);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_TRUE(menu);
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions().first()->text(), "Stop Showing This Type of Insight");
    menu->close();
    reportCard->setFocus();
    QTest::keyClick(reportCard, Qt::Key_Menu);
    // A weekly report cannot be hidden as a kind, so the key opens no menu on its card.
    EXPECT_FALSE(QApplication::activePopupWidget());

    droppedCard->setFocus();
    QTest::keyClick(droppedCard, Qt::Key_Delete);
    EXPECT_EQ(agentDismissed, (QList<QStringList>{{dropped.id()}}));

    // Tab past the last card built so far builds the next one and scrolls it into view.
    for (int i = 0; i < 40; ++i)
        cards["2"].append(card("downloadsDropped", qPrintable(QStringLiteral("Card %1").arg(i)),
                               Insight::Severity::problem, 1 + i % 28));
    // Forty cards, with dates that wrap after 28 days: card 27 is dated the 28th and card 28 the
    // 1st again. The list is long enough for the grid to leave part of it unbuilt.
    tab->setCurrentApp(app("2"));
    orvtest::drainEvents();
    const QList<Insight> many = grid->insights();
    // Finds the last position whose card exists, since card() returns null for one not built yet.
    // The assertions then require at least one built card and at least one unbuilt card after it;
    // otherwise the step below would prove nothing.
    qsizetype lastBuilt = -1;
    for (qsizetype i = 0; i < many.size(); ++i)
        if (grid->card(many[i].id())) lastBuilt = i;
    ASSERT_GE(lastBuilt, 0);
    ASSERT_LT(lastBuilt, many.size() - 1);
    InsightCardView* edge = grid->card(many[lastBuilt].id());
    QApplication::setActiveWindow(tab.get());
    edge->setFocus();
    // Tabs until the focus has left the edge card. isAncestorOf() is false for the widget itself,
    // so the card's own focus is tested separately.
    for (int step = 0; step < 10 && (edge->isAncestorOf(QApplication::focusWidget()) || edge->hasFocus());
         ++step)
        tabFrom(true);
    InsightCardView* following = grid->card(many[lastBuilt + 1].id());
    ASSERT_TRUE(following);
    EXPECT_TRUE(following->hasFocus());
    orvtest::drainEvents();
    // Compared in the viewport's coordinates. An overlap is enough: the card need not be fully in
    // view.
    EXPECT_TRUE(tab->insightsView()->scrollArea()->viewport()->rect().intersects(
        QRect(following->mapTo(tab->insightsView()->scrollArea()->viewport(), QPoint()), following->size())));
}

// The list moves on a spring that settles within its animation: it starts at rest, passes the halfway
// mark early, overshoots by less than a percent and ends exactly on its target.
TEST_F(InsightsTab, AHiddenGridDrawsNoCardPicturesUntilShown) {
    cards["1"] = {card("downloadsDropped", "Downloads dropped"), card("weeklyReport", "Weekly report")};
    // Hidden before the app is set, so the cards are built while nothing can be seen.
    tab->hide();
    tab->setCurrentApp(app("1"));
    InsightsGrid* grid = tab->insightsView()->grid();
    // Runs the event loop until the grid reports no more prerendering, for at most 50 turns. It
    // does not fail at the limit; the checks after it would.
    const auto settle = [grid] {
        for (int turn = 0; turn < 50; ++turn) {
            orvtest::drainEvents();
            if (!grid->isPrerendering()) break;
        }
    };
    settle();
    // A cached picture is looked up for a pixel ratio, so the check has to use the ratio the grid
    // draws at.
    const qreal ratio = grid->devicePixelRatioF();
    // Without this check a grid that built no cards would pass the loops over builtCards()
    // unnoticed.
    ASSERT_FALSE(grid->builtCards().isEmpty());
    for (InsightCardView* built : grid->builtCards()) EXPECT_FALSE(built->hasCachedPicture(ratio));

    tab->show();
    settle();
    for (InsightCardView* built : grid->builtCards()) EXPECT_TRUE(built->hasCachedPicture(ratio));
}

TEST(InsightsGridMotion, TheListSpringSettlesWithinTheAnimation) {
    const QEasingCurve curve = InsightsGrid::listEasing();
    EXPECT_EQ(curve.valueForProgress(0.0), 0.0);
    EXPECT_EQ(curve.valueForProgress(1.0), 1.0);
    EXPECT_GT(curve.valueForProgress(0.3), 0.5);
    double highest = 0;
    // Samples the curve at every hundredth, 0.00 to 1.00, to find its highest point. It starts
    // from 0, so a curve that never passes 1 is accepted as well.
    for (int step = 0; step <= 100; ++step) highest = std::max(highest, curve.valueForProgress(step / 100.0));
    EXPECT_LT(highest, 1.01);
    // At 95% of the time the curve must lie between 0.99 and 1.01, so no visible jump is left for
    // the end.
    EXPECT_NEAR(curve.valueForProgress(0.95), 1.0, 0.01);
}

// The demo app's own cards: the planned year in All, its sample errors under Errors, and a dismissal
// that goes to the demo insights and stays out of the next reload.
TEST(InsightsTabDemo, ShowsTheDemoCardsAndSendsDismissalsToThem) {
    orvtest::TempDir dir;
    qsw::UserDefaults defaults{dir.file("defaults.json")};
    orv::UIStateChanges uiState;
    const QDateTime now(QDate(2026, 12, 15), QTime(9, 0), Qt::UTC);
    // Declared before the tab, whose operations refer to it, so it outlives the tab. The fixed
    // time keeps the planned cards the same on every run.
    orv::DemoInsights demo(uiState, [now] { return now; });
    InsightsViewController::Operations ops;
    ops.defaults = &defaults;
    ops.now = [now] { return now; };
    ops.visibleInsights = [&demo](const orv::TrackedApp& a) { return demo.insights(a.id); };
    // The tab hands over a set and the demo insights take a list; the order of the ids is not
    // defined and does not matter for a dismissal.
    ops.dismissDemoCards = [&demo, now](const QSet<QString>& ids, const QString& appID) {
        demo.dismiss(QStringList(ids.begin(), ids.end()), appID, now);
    };
    InsightsViewController tab(ops);
    tab.resize(1200, 900);
    tab.show();
    orv::TrackedApp demoApp = app("demo");
    // Replaces the id from app() with the real demo id, under which the demo insights are looked
    // up.
    demoApp.id = QString(orv::DemoData::appID);
    demoApp.isDemo = true;
    tab.setCurrentApp(demoApp);
    orvtest::drainEvents();
    ASSERT_TRUE(tab.model().isDemo());
    const QList<Insight> shown = tab.model().shownInsights();
    // All holds the planned list (an offer and a report card for each cadence around the plan's cards);
    // the sample error cards, one of each kind of error, are among the insights.
    const qsizetype planned = 3 + orv::DemoData::plans().size() + 3;
    EXPECT_EQ(shown.size(), planned);
    // insights() is longer than shownInsights() by exactly the sample errors, which are loaded but
    // kept out of All.
    EXPECT_EQ(tab.model().insights().size(),
              planned + orv::DemoInsights::sampleErrorCards(orv::DemoData::utcDay(now), now).size());

    const Insight first = shown.first();
    tab.dismiss({first});
    // Reads the demo insights again, so the card must be gone from its owner and not just from the
    // tab's own list.
    tab.reloadInsights(true);
    EXPECT_EQ(tab.model().shownInsights().size(), planned - 1);
    for (const Insight& insight : tab.model().shownInsights()) EXPECT_NE(insight.id(), first.id());
}

}  // namespace
