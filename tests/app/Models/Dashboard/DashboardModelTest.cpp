// The dashboard's view state without widgets, over a real data folder: the notice list in its order
// and after dismissals, the empty-state texts and the sales-import offer, rows and columns of each
// mode, the selection fit, the ranges the cards and graphs read, comparisons, the chat's description
// and the progress row.
#include <gtest/gtest.h>

#include "Services/Storage/DataStore.h"
#include "Services/Storage/SyncStateStore.h"
#include "app/Common/TimelineFixture.h"
#include "app/Models/Dashboard/DashboardModel.h"
#include "app/Models/Dashboard/TimelineColumnSpec.h"
#include "app/Models/Dashboard/TimelineTableModel.h"
#include "platform/DayMath.h"
#include "support/DataStoreTestSupport.h"
#include "utils/UserDefaults.h"

using namespace orv;

namespace {

// A fixed Monday. The week ends, row counts and "today" dates expected below depend on it, so
// moving it changes many of them.
const QDateTime kNow(QDate(2025, 3, 31), QTime(12, 0), Qt::UTC);

Notice::Kind kindOf(const Notice& notice) {
    return notice.kind;
}

QList<Notice::Kind> kinds(const QList<Notice>& notices) {
    QList<Notice::Kind> list;
    for (const Notice& n : notices) list.append(kindOf(n));
    return list;
}

class DashboardModelTest : public orvtest::DataStoreFixture {
protected:
    // Builds on settings, so that member has to be declared before defaults: members are
    // constructed in declaration order, whatever the order in this list.
    DashboardModelTest() : defaults(settings.file("app.defaults.json")) {
        account = orvtest::makeAccount("Team");
        app().addAccount(account);
        tracked = orvtest::makeApp("1234567", account.id);
        app().addApp(tracked);
    }

    // Writes as the agent program through a store of its own, then invalidates the app store's
    // metrics so that its next read sees the new file. The days end on March 29, two days before
    // kNow.
    void writeMetrics(int days) {
        auto agent = makeStore(DataStore::Program::agent);
        AppMetricsFile file;
        file.daily = orvtest::timelineDays("2025-03-29", days);
        file.generatedAt = kNow;
        agent->setMetrics(file, tracked.id);
        app().invalidateMetrics(tracked.id);
    }
    // Takes the same route as writeMetrics: the change goes through the agent's store, and the
    // app's copy of the sync state is dropped afterwards.
    void changeSync(const std::function<void(AppSyncState&)>& change) {
        auto agent = makeStore(DataStore::Program::agent);
        agent->syncState().update(tracked.id, nullptr, change);
        app().syncState().invalidate(tracked.id);
    }

    // The environment holds pointers to the fixture's store and defaults, so a model must not
    // outlive the test. The import state is empty, as for an account with no import so far.
    DashboardModel model() {
        DashboardModel::Environment environment;
        environment.store = &app();
        environment.defaults = &defaults;
        environment.now = [] { return kNow; };
        environment.salesImportState = [](const QUuid&) { return std::optional<SalesReportImportState>(); };
        return DashboardModel(environment);
    }
    // Copies tracked as it is at the call, so a test that edits tracked must do so before calling
    // this. Mode and section keep their defaults, weekly and App Store.
    DashboardModel::Inputs inputs() const {
        DashboardModel::Inputs in;
        in.app = tracked;
        return in;
    }
    // The state over the app's files as a read gives them now.
    DashboardViewState shown(const DashboardModel::Inputs& in) {
        // Runs the full cycle in one go: prepareRead returns a callable, calling it does the read,
        // and reload turns the result into view state. Nothing is kept between calls, so each call
        // reads again.
        const DashboardModel dashboard = model();
        return dashboard.reload(in, dashboard.prepareRead(in)());
    }

    orvtest::TempDir settings;
    qsw::UserDefaults defaults;
    Account account;
    TrackedApp tracked;
};

}  // namespace

TEST(DashboardNotices, ComeInTheirOrder) {
    using K = Notice::Kind;
    struct Case {
        const char* name;
        std::function<void(DashboardModel::NoticeInputs&)> setUp;
        QList<Notice::Kind> expected;
    };
    // Shared by three cases: it shows with days present, and is hidden both when reports are off
    // and when the history request is shown.
    MissingReportsNotice missing{TimelineSection::appStore, false, {"Downloads"}};
    const QList<Case> cases = {
        {"agent first, before the backfill",
         [](auto& in) {
             in.agentUnavailableReason = "Not registered";
             in.sync.snapshotRequestError = "The request failed.";
             // Metrics count as empty by default, which adds the data-timing notice. Clearing the
             // flag keeps that notice out of the expected list.
             in.metricsEmpty = false;
         },
         {K::agentUnavailable, K::backfillFailed}},
        {"reports off hides everything after it",
         [&](auto& in) {
             // Three further reasons for a notice hold here: the history request, the reports in
             // missing, and the empty metrics. Only the reports-off notice may come out.
             in.sync.reportsNeedSwitchingOn = true;
             in.sync.historyNeedsSwitchingOn = true;
             in.missingHistory = missing;
         },
         {K::reportsNeedSwitchingOn}},
        {"history request, then collecting",
         [](auto& in) { in.sync.historyNeedsSwitchingOn = true; },
         {K::historyNeedsSwitchingOn, K::helpDataTiming}},
        {"history request hides the history notice",
         [&](auto& in) {
             in.sync.historyNeedsSwitchingOn = true;
             in.metricsEmpty = false;
             in.missingHistory = missing;
         },
         {K::historyNeedsSwitchingOn}},
        {"history notice with days",
         [&](auto& in) {
             in.metricsEmpty = false;
             in.missingHistory = missing;
         },
         {K::historyAppStore}},
        {"nothing to say", [](auto& in) { in.metricsEmpty = false; }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh inputs for each case, so that flags set by one do not leak into the next.
        DashboardModel::NoticeInputs in;
        c.setUp(in);
        EXPECT_EQ(kinds(DashboardModel::buildNotices(in)), c.expected);
    }
}

TEST(DashboardNotices, TextsStylesAndWhoMayCloseThem) {
    DashboardModel::NoticeInputs in;
    in.agentUnavailableReason = "Not registered";
    in.sync.historyNeedsSwitchingOn = true;
    const QList<Notice> notices = DashboardModel::buildNotices(in);
    // The third notice comes from the metrics being empty by default. The check stops the test
    // before the indexes below could run past the list.
    ASSERT_EQ(notices.size(), 3);
    EXPECT_EQ(notices[0].text,
              "Orvenna’s background agent isn’t running, so data isn’t being collected (Not registered).");
    EXPECT_EQ(notices[0].style, Notice::Style::problem);
    EXPECT_EQ(notices[1].text, "This app’s past data hasn’t been requested from Apple.");
    EXPECT_EQ(notices[1].action, Notice::Action::activateReports);
    EXPECT_EQ(notices[2].text, "Orvenna is collecting your app’s full history. This can take up to 4 days.");
    EXPECT_EQ(notices[2].style, Notice::Style::warning);

    DashboardModel::NoticeInputs importing;
    importing.metricsEmpty = false;
    importing.missingHistory = MissingReportsNotice{TimelineSection::sales, false, {"Sales"}};
    EXPECT_FALSE(DashboardModel::buildNotices(importing).first().dismissible) << "importing cannot be closed";
    // The same notice changes from fixed to closable by this flag alone.
    importing.missingHistory->isWaiting = true;
    EXPECT_TRUE(DashboardModel::buildNotices(importing).first().dismissible);
}

TEST(DashboardNotices, DismissalsAreFilteredByTheirScope) {
    DashboardModel::NoticeInputs in;
    in.agentUnavailableReason = "gone";
    in.sync.historyNeedsSwitchingOn = true;
    // Neither name counts in this set: despite its name, helpDataTiming is not among the cards
    // closed for every app, so all three notices stay.
    in.dismissedHelpCards = {"helpDataTiming", "historyNeedsSwitchingOn"};
    EXPECT_EQ(DashboardModel::buildNotices(in).size(), 3)
        << "only the four help cards are closed for every app";
    // Each notice answers to its own scope: the history request to the set for this app, the agent
    // notice to the session's. The data-timing notice is in neither and stays.
    in.dismissedForApp = {"historyNeedsSwitchingOn"};
    in.sessionDismissed = {Notice::Kind::agentUnavailable};
    EXPECT_EQ(kinds(DashboardModel::buildNotices(in)), QList<Notice::Kind>{Notice::Kind::helpDataTiming});
    // Replaces the set instead of adding to it, so the history request returns, and the agent
    // notice returns with the session's set emptied.
    in.dismissedForApp = {"helpDataTiming"};
    in.sessionDismissed = {};
    EXPECT_EQ(kinds(DashboardModel::buildNotices(in)),
              (QList<Notice::Kind>{Notice::Kind::agentUnavailable, Notice::Kind::historyNeedsSwitchingOn}));
}

TEST_F(DashboardModelTest, WithoutDataShowsTheEmptyStateAndTheOffer) {
    DashboardViewState state = shown(inputs());
    EXPECT_TRUE(state.hasApp);
    EXPECT_FALSE(state.hasData);
    EXPECT_EQ(state.emptyStateText, "Apple publishes an app’s first data within 24–48 hours.");
    // Asserted before the next line reads through the optional, which would be undefined if it
    // were empty.
    ASSERT_TRUE(state.salesOfferAccountID) << "a key without a vendor number";
    EXPECT_EQ(*state.salesOfferAccountID, account.id);
    EXPECT_TRUE(state.emptyStateLabelHidden) << "the offer stands alone";
    EXPECT_FALSE(state.timelineShown);
    EXPECT_FALSE(state.segRowShown);
    EXPECT_FALSE(state.emptyStateSpacerHidden);
    EXPECT_TRUE(state.cardsHidden);
    EXPECT_EQ(state.cards.size(), 4) << "the cards are still chosen, so a menu edit starts from them";
    EXPECT_TRUE(state.presentations.isEmpty());
    EXPECT_EQ(state.progress.bottomInset, 12);
    EXPECT_EQ(kinds(state.notices), QList<Notice::Kind>{Notice::Kind::helpDataTiming});

    // With reports off the text changes, but the offer stays, since it depends on the account's
    // vendor number and not on the reports.
    changeSync([](AppSyncState& s) { s.reportsNeedSwitchingOn = true; });
    state = shown(inputs());
    EXPECT_EQ(state.emptyStateText,
              "Nothing to show until Apple’s analytics reports are active for this app.");
    EXPECT_TRUE(state.salesOfferAccountID);
    EXPECT_EQ(kinds(state.notices), QList<Notice::Kind>{Notice::Kind::reportsNeedSwitchingOn});

    Account withNumber = account;
    // The surrounding whitespace is deliberate: the number must count as entered once trimmed,
    // which withdraws the offer and brings the label back.
    withNumber.vendorNumber = " 85012345\n";
    app().updateAccount(withNumber);
    state = shown(inputs());
    EXPECT_EQ(state.emptyStateText,
              "Importing your downloads and sales from the past year. This can take a few minutes.")
        << "a number just entered, before the first import";
    EXPECT_FALSE(state.salesOfferAccountID) << "a vendor number after trimming";
    EXPECT_FALSE(state.emptyStateLabelHidden);

    TrackedApp demo = tracked;
    demo.isDemo = true;
    // Puts back the account without a vendor number. Otherwise the offer would be gone because of
    // the number, and the check would say nothing about the demo flag.
    app().updateAccount(account);
    DashboardModel::Inputs in = inputs();
    // The demo flag is set only on the inputs, not in the store, so the offer must be decided from
    // the app handed in.
    in.app = demo;
    EXPECT_FALSE(shown(in).salesOfferAccountID) << "never for the demo app";
}

TEST_F(DashboardModelTest, WithDataShowsRowsColumnsAndCards) {
    // Gives the days from 2024-11-30 to 2025-03-29, which the row counts and edge dates below
    // build on.
    writeMetrics(120);
    DashboardModel::Inputs in = inputs();
    in.selection.setA = ComparisonSelection::Span{3, 4};
    DashboardViewState state = shown(in);
    ASSERT_TRUE(state.hasData);
    EXPECT_TRUE(state.timelineShown);
    EXPECT_TRUE(state.emptyStateSpacerHidden);
    EXPECT_TRUE(state.emptyStateLabelHidden);
    EXPECT_FALSE(state.salesOfferAccountID);
    EXPECT_EQ(state.periodTitle, "Week");
    EXPECT_EQ(state.visibleColumns, TimelineColumnSpec::defaultColumns(TimelineSection::appStore, false));
    EXPECT_EQ(state.sectionColumns, TimelineColumnSpec::columns(TimelineSection::appStore, false));
    // The data ends on Saturday, March 29, but today is Monday, March 31, so one more week is
    // added, running to Sunday, April 6.
    EXPECT_EQ(state.rows.last().end, "2025-04-06") << "weekly rows run through today's week";
    // The first day, November 30, is a Saturday, so its week starts on Monday, November 25.
    EXPECT_EQ(state.rows.first().start, "2024-11-25") << "from the week of the first day";
    EXPECT_EQ(state.selection.setA, in.selection.setA) << "a selection that fits stays";
    EXPECT_EQ(state.presentations.size(), 4);
    EXPECT_FALSE(state.cardsHidden);
    // The selected rows 3–4 form a range, so every card reads that range and not its own span.
    for (const HighlightCardPresentation& p : state.presentations) EXPECT_TRUE(p.picked);
    EXPECT_EQ(state.progress.bottomInset, 0);
    EXPECT_FALSE(state.progress.barShown);

    // Rows count from 0, so size() is the first index that does not exist. Set A still fits, but
    // the selection is kept or cleared as a whole.
    in.selection.setB = ComparisonSelection::Span{int(state.rows.size()), int(state.rows.size())};
    in.selection.comparing = true;
    in.selection.anchorB = int(state.rows.size());
    EXPECT_EQ(shown(in).selection, ComparisonSelection()) << "a run past the rows clears everything";

    struct ModeCase {
        TimelineMode mode;
        const char* title;
        qsizetype rows;
    };
    // Daily rows stop at the last day with data, so there are 120 and none for March 30 or 31. The
    // same days touch five months, November to March, and two years.
    for (const ModeCase& c :
         {ModeCase{TimelineMode::daily, "Day", 120}, ModeCase{TimelineMode::monthly, "Month", 5},
          ModeCase{TimelineMode::yearly, "Year", 2}}) {
        in = inputs();
        in.mode = c.mode;
        state = shown(in);
        EXPECT_EQ(state.periodTitle, c.title);
        EXPECT_EQ(state.rows.size(), c.rows) << c.title;
    }
}

TEST_F(DashboardModelTest, RowsMadeByTheReadStandOnlyForTheInputsItWasPreparedWith) {
    writeMetrics(120);
    const DashboardModel dashboard = model();
    DashboardModel::Inputs in = inputs();
    // The read is prepared for these exact inputs and also makes the rows and their cell texts.
    // The checks below tell when reload may use them.
    const DashboardData data = dashboard.prepareRead(in)();
    ASSERT_TRUE(data.rows);
    const DashboardViewState state = dashboard.reload(in, data);
    // Compares addresses, not contents: Qt lists share their storage when copied, so equal
    // pointers prove that the rows were passed on and not built again.
    EXPECT_EQ(state.rows.constData(), data.rows->rows.constData()) << "the read's rows are shown as made";
    EXPECT_EQ(state.rowTexts, TimelineTableModel::cellTexts(state.rows, tracked.currency));
    EXPECT_EQ(state.rows, DashboardModel::rows(in.mode, data.daily, tracked.events, "2025-03-31", true));

    // What changed since the read was prepared is read from the daily map again, without texts.
    struct Change {
        const char* what;
        std::function<void(DashboardModel::Inputs&)> change;
    };
    // Each entry changes one input, so a comparison dropped from reload's check shows up under its
    // own name.
    const QList<Change> changes = {
        {"another mode", [](DashboardModel::Inputs& i) { i.mode = TimelineMode::daily; }},
        {"events hidden", [](DashboardModel::Inputs& i) { i.showEventsInTables = false; }},
        {"a new event",
         [](DashboardModel::Inputs& i) {
             i.app->events.append(AppEvent{"2025-03-20", "2.0"});
         }},
        {"another currency", [](DashboardModel::Inputs& i) { i.app->currency = "EUR"; }},
    };
    for (const Change& c : changes) {
        DashboardModel::Inputs changed = inputs();
        c.change(changed);
        const DashboardViewState again = dashboard.reload(changed, data);
        // Different storage shows that the rows were rebuilt. A new currency leaves the row values
        // equal, so only this check and the one for empty texts can tell that the prepared result
        // was refused.
        EXPECT_NE(again.rows.constData(), data.rows->rows.constData()) << c.what;
        EXPECT_TRUE(again.rowTexts.isEmpty()) << c.what;
        EXPECT_EQ(again.rows, DashboardModel::rows(changed.mode, data.daily, changed.app->events,
                                                   "2025-03-31", changed.showEventsInTables))
            << c.what;
    }
}

TEST_F(DashboardModelTest, CardsWithAnUnknownColumnAreLeftOutButKeptInTheStore) {
    writeMetrics(60);
    HighlightCard known;
    known.columnID = "impressions";
    HighlightCard unknown;
    unknown.columnID = "retiredColumn";
    // The unknown card comes first, so the test also shows that skipping it does not stop the
    // cards after it.
    tracked.highlightCards = QMap<QString, QList<HighlightCard>>{{"appStore", {unknown, known}}};
    // Updates the store as well as tracked, because the last check reads the stored app while the
    // inputs copy tracked.
    app().updateApp(tracked);
    const DashboardViewState state = shown(inputs());
    ASSERT_EQ(state.cards.size(), 1);
    EXPECT_EQ(state.cards.first().id, known.id);
    EXPECT_FALSE(state.readings.contains(unknown.id));
    // Leaving a card out is a matter of display only. The stored list keeps both, so showing the
    // dashboard does not lose the user's card.
    EXPECT_EQ(app().app(tracked.id)->highlightCards->value("appStore").size(), 2);
}

TEST(DashboardRules, ModeSegmentsAndScrollKeys) {
    // Runs one past each end: -1 and 5 fall back to weekly, while 0 to 4 must survive the trip to
    // a mode and back.
    for (int segment = -1; segment <= 5; ++segment) {
        const TimelineMode mode = DashboardModel::modeOfSegment(segment);
        if (segment < 0 || segment > 4)
            EXPECT_EQ(mode, TimelineMode::weekly) << segment;
        else
            EXPECT_EQ(DashboardModel::segmentOfMode(mode), segment);
    }
    EXPECT_EQ(DashboardModel::segmentLabels(),
              (QStringList{"Daily", "Weekly", "Monthly", "Yearly", "By event"}));
    // The key holds the mode's stored number, 4 for daily, and not its position among the
    // segments, where Daily comes first.
    EXPECT_EQ(DashboardModel::scrollKey(TimelineMode::daily, QString("42")), "timeline.4|42");
    // Without an app there is no key at all, so no scroll position can be filed under an empty id.
    EXPECT_EQ(DashboardModel::scrollKey(TimelineMode::weekly, std::nullopt), std::nullopt);
    // With no days there is nothing to count from, and a full year of 52 weeks is used.
    EXPECT_EQ(DashboardModel::weekCount({}, "2025-03-31"), 52);
    // 2025-03-03 is a Monday: four whole weeks to 2025-03-31; a Sunday start reaches back six days.
    EXPECT_EQ(DashboardModel::weekCount(orvtest::timelineDays("2025-03-03", 1), "2025-03-31"), 4);
    EXPECT_EQ(DashboardModel::weekCount(orvtest::timelineDays("2025-03-09", 1), "2025-03-31"), 4);
    // The first day lies after today, and the count stops at 0 instead of going negative.
    EXPECT_EQ(DashboardModel::weekCount(orvtest::timelineDays("2025-04-09", 1), "2025-03-31"), 0);
}

TEST(DashboardRules, PickedRangeOfTheSelection) {
    // March 3 to March 30 is exactly four weeks from Monday to Sunday, so there are 28 daily rows
    // and 4 weekly ones with no part weeks.
    const DailyMetricsByDay daily = orvtest::timelineDays("2025-03-30", 28);
    const QList<PeriodRow> days = DashboardModel::rows(TimelineMode::daily, daily, {}, "2025-03-30", false);
    const QList<PeriodRow> weeks = DashboardModel::rows(TimelineMode::weekly, daily, {}, "2025-03-30", false);
    using Span = ComparisonSelection::Span;
    const auto pick = [](std::optional<Span> a, std::optional<Span> b, const QList<PeriodRow>& rows) {
        ComparisonSelection s;
        s.setA = a;
        s.setB = b;
        return DashboardModel::pickedRange(s, rows);
    };
    // The limit is one day, not one row: a single daily row gives no range, while a single weekly
    // row below does.
    EXPECT_EQ(pick(Span{3, 3}, {}, days), std::nullopt) << "one daily row keeps the cards' own spans";
    const auto two = pick(Span{3, 4}, {}, days);
    ASSERT_TRUE(two);
    EXPECT_EQ(two->start, days[3].start);
    EXPECT_EQ(two->end, days[4].end);
    EXPECT_FALSE(two->against);
    ASSERT_TRUE(pick(Span{1, 1}, {}, weeks)) << "one weekly row is a range";
    // The start is valid and only the end runs past the 4 rows. The result is no range, not one
    // cut to fit.
    EXPECT_EQ(pick(Span{1, 99}, {}, weeks), std::nullopt) << "past the rows";

    // Set A covers March 13–15 and set B March 5–7. The set that starts later is read and the
    // other becomes against, whichever was picked first.
    const auto later = pick(Span{10, 12}, Span{2, 4}, days);
    ASSERT_TRUE(later && later->against);
    EXPECT_EQ(later->start, days[10].start) << "the later set is read";
    EXPECT_EQ(later->against->start, days[2].start);
    // Both sets start at row 2, so the start cannot decide. The end tells them apart: row 5
    // belongs to set B, row 3 to set A.
    const auto tie = pick(Span{2, 3}, Span{2, 5}, days);
    ASSERT_TRUE(tie && tie->against);
    EXPECT_EQ(tie->end, days[5].end) << "set B on the same start day";
}

TEST(DashboardRules, GraphRangesAndComparisons) {
    const DailyMetricsByDay daily = orvtest::timelineDays("2025-03-30", 120);
    const QList<PeriodRow> weeks = DashboardModel::rows(TimelineMode::weekly, daily, {}, "2025-03-30", false);
    ComparisonSelection selection;
    // A graph of one weekly row would be a single point, so the range widens to all rows and is
    // not marked as coming from the selection. The cards differ here, as they accept one weekly
    // row.
    selection.setA = ComparisonSelection::Span{6, 6};
    auto range = DashboardModel::graphRange(TimelineMode::weekly, selection, weeks);
    ASSERT_TRUE(range);
    EXPECT_EQ(range->start, weeks.first().start) << "one row graphs all rows";
    EXPECT_EQ(range->end, weeks.last().end);
    EXPECT_FALSE(range->fromSelection);
    selection.setA = ComparisonSelection::Span{4, 9};
    range = DashboardModel::graphRange(TimelineMode::weekly, selection, weeks);
    EXPECT_EQ(*range,
              (DashboardModel::GraphRange{weeks[4].start, weeks[9].end, GraphGranularity::week, true}));
    // With no rows there are no first and last days to take, so the result is empty even though a
    // selection is set.
    EXPECT_EQ(DashboardModel::graphRange(TimelineMode::weekly, selection, {}), std::nullopt);
    EXPECT_EQ(DashboardModel::granularity(TimelineMode::byEvent), GraphGranularity::week);
    EXPECT_EQ(DashboardModel::granularity(TimelineMode::daily), GraphGranularity::day);

    TrackedApp app;
    app.id = "42";
    app.name = "Orbit";
    // Set B (rows 1–2) starts before set A (rows 4–9), so it becomes the snapshot's before
    // although it is the second set.
    selection.setB = ComparisonSelection::Span{1, 2};
    const auto snapshot = DashboardModel::comparison(3, TimelineMode::weekly, app, selection, weeks);
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->id, 3);
    EXPECT_EQ(snapshot->appName, "Orbit");
    EXPECT_EQ(snapshot->before.start, weeks[1].start) << "before is the run that starts first";
    EXPECT_EQ(snapshot->after.end, weeks[9].end);
    // A comparison needs both runs. Set A alone gives no snapshot.
    selection.setB.reset();
    EXPECT_EQ(DashboardModel::comparison(4, TimelineMode::weekly, app, selection, weeks), std::nullopt);
}

TEST(DashboardRules, ChatViewDescription) {
    // The 30 days start on Saturday, March 1, whose week begins on February 24. That makes five
    // rows, so index 4, used below, is the last one.
    const QList<PeriodRow> weeks = DashboardModel::rows(
        TimelineMode::weekly, orvtest::timelineDays("2025-03-30", 30), {}, "2025-03-30", false);
    DashboardModel::DescriptionInputs in;
    in.section = TimelineSection::sales;
    // The checks run from the most basic state upward: no app, no data, no columns, then the
    // timeline. Each step sets one more flag, and the first gap found decides the text.
    EXPECT_EQ(DashboardModel::chatViewDescription(in), "Sales tab (no app selected)");
    in.hasApp = true;
    EXPECT_EQ(DashboardModel::chatViewDescription(in),
              "Sales tab, awaiting first data from App Store Connect (status panel shown; Apple hasn’t "
              "delivered this app’s reports yet)");
    in.hasData = true;
    EXPECT_TRUE(
        DashboardModel::chatViewDescription(in).startsWith("Sales tab, showing no columns — its metrics"));
    in.hasColumns = true;
    in.mode = TimelineMode::byEvent;
    EXPECT_EQ(DashboardModel::chatViewDescription(in), "Sales tab, by-event timeline; no rows selected");
    in.mode = TimelineMode::weekly;
    in.rows = weeks;
    in.selection.setA = ComparisonSelection::Span{1, 2};
    in.selection.setB = ComparisonSelection::Span{4, 4};
    // A run of two or more rows names its first and last labels joined by "through", while a
    // single row gives its label once. The dates run from the first row's start to the last row's
    // end.
    EXPECT_EQ(DashboardModel::chatViewDescription(in),
              "Sales tab, weekly timeline; selected rows, set A: " + weeks[1].label + " through " +
                  weeks[2].label + " (" + weeks[1].start + " to " + weeks[2].end +
                  "); selected rows, set B: " + weeks[4].label + " (" + weeks[4].start + " to " +
                  weeks[4].end + ")");
}

TEST(DashboardRules, ProgressRow) {
    DashboardAgentState agent;
    struct Case {
        const char* name;
        bool hasData;
        bool syncing;
        std::optional<RatingsFetchState> ratings;
        std::optional<SyncEngineProgress> progress;
        DashboardProgress expected;
    };
    const QString refreshing = DashboardProgress::refreshingName;
    // Sync progress is done over total, 3 of 12 being 0.25, with a total of 0 giving 0 and 14 of
    // 12 held at 1. Ratings use the fraction they bring, so 3 of 12 still shows 0.3. Their count
    // is left out when there is only one app. Without data the bar is hidden, but its value and
    // text are still filled in.
    const QList<Case> cases = {
        {"idle with data", true, false, {}, {}, {false, false, 0, refreshing, 0, {}}},
        {"syncing",
         true,
         true,
         {},
         SyncEngineProgress{3, 12},
         {true, true, 12, refreshing, 0.25, "Refreshing data…"}},
        {"syncing without data",
         false,
         true,
         {},
         SyncEngineProgress{3, 12},
         {false, false, 12, refreshing, 0.25, "Refreshing data…"}},
        {"ratings",
         true,
         false,
         RatingsFetchState{"9", 3, 12, 0.3},
         {},
         {true, true, 12, DashboardProgress::ratingsName, 0.3, "Updating ratings… (3 of 12)"}},
        {"ratings of one app",
         true,
         false,
         RatingsFetchState{"9", 1, 1, 0.5},
         {},
         {true, true, 12, DashboardProgress::ratingsName, 0.5, "Updating ratings…"}},
        {"total zero",
         true,
         true,
         {},
         SyncEngineProgress{4, 0},
         {true, true, 12, refreshing, 0, "Refreshing data…"}},
        {"past the total",
         true,
         true,
         {},
         SyncEngineProgress{14, 12},
         {true, true, 12, refreshing, 1, "Refreshing data…"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The one agent state is reused, so all three fields are assigned on each pass, empty
        // optionals included.
        agent.syncing = c.syncing;
        agent.ratingsFetch = c.ratings;
        agent.progress = c.progress;
        EXPECT_EQ(DashboardModel::progress(true, c.hasData, false, agent), c.expected);
    }
    // Clears what the last case left behind. A running sync also gives an inset of 12, which would
    // hide whether the hidden table gives it by itself.
    agent = {};
    EXPECT_EQ(DashboardModel::progress(true, true, true, agent).bottomInset, 12) << "the table is hidden";
}
