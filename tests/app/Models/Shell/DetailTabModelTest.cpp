// The detail pane's tabs without widgets: selection, the close-next rule, moves within a group,
// closing all of an app's views, and when the Insights tab marks insights seen.
#include <gtest/gtest.h>

#include "app/Models/Shell/DetailTabModel.h"

using namespace orv;

namespace {

// Drives a DetailTabModel through hooks that record instead of act, while the signals it sends are
// counted or listed. Delayed tasks are kept in a list and run by hand, so the one-second wait
// needs no clock. Opened tabs get the ids t1, t2 and so on in the order they are added, and the
// tests spell out the expected orders with them. The shown app reaches the model in two ways,
// through setApp() and through a hook it can ask at any time, and the helper showApp() keeps both
// in step.
RestorableTab graph(const char* appID) {
    RestorableTab::Graph g;
    g.appID = appID;
    g.start = "2025-01-01";
    g.end = "2025-01-31";
    return RestorableTab{g};
}

// Belongs to another group than graph(), which the tests on order, closing and moving rely on. The
// two periods are seven days each and follow one another without a gap.
RestorableTab comparison(const char* appID) {
    ComparisonSnapshot s;
    s.appID = appID;
    s.before.start = "2025-01-01";
    s.before.end = "2025-01-07";
    s.after.start = "2025-01-08";
    s.after.end = "2025-01-14";
    return RestorableTab{s};
}

struct Tabs : ::testing::Test {
    Tabs() {
        DetailTabModel::Hooks hooks;
        // Keeps the number of tabs in each save, so a test can see both how often tabs were saved
        // and how many there were.
        hooks.saveTabs = [this](const QList<RestorableTab>& tabs) { saved.append(int(tabs.size())); };
        hooks.insightsAppID = [this] { return insightsApp; };
        hooks.hasUnseenInsights = [this](const QString& id) { return unseen.contains(id); };
        // Marking also takes the app out of unseen, so a later question from the model gets the
        // answer that nothing is new.
        hooks.markInsightsSeen = [this](const QString& id) {
            marked.append(id);
            unseen.remove(id);
        };
        // The returned Cancel just notes the task's index. The action stays in pending, so indexes
        // do not shift and a test can name a task by its number.
        hooks.makeDelayedInsightSeenTask = [this](std::function<void()> action) {
            pending.append(action);
            // Taken now, because the list may have grown by the time of the cancel: the first task
            // finds a size of 1 and keeps index 0.
            const int index = int(pending.size()) - 1;
            return DetailTabModel::Cancel([this, index] { cancelled.insert(index); });
        };
        // A fixed day keeps the tests independent of the real date.
        hooks.today = [] { return QStringLiteral("2025-03-01"); };
        model = std::make_unique<DetailTabModel>(hooks);
        DetailTabModel* m = model.get();
        QObject::connect(m, &DetailTabModel::showRequested, [this] { ++shows; });
        QObject::connect(m, &DetailTabModel::showSectionRequested,
                         [this](TimelineSection section) { sections.append(section.rawValue()); });
        QObject::connect(m, &DetailTabModel::tabRemoved, [this](const QString& id) { removed.append(id); });
        QObject::connect(m, &DetailTabModel::navigationDidChange, [this] { ++navigations; });
        QObject::connect(m, &DetailTabModel::contextDidChange, [this] { ++contexts; });
    }

    // Runs the delayed task at `index` unless it was cancelled.
    void fire(int index) {
        // ASSERT in a helper leaves only the helper, not the test that called it, so the tests
        // check pending.size() before they call this.
        ASSERT_LT(index, pending.size());
        if (!cancelled.contains(index)) pending.at(index)();
    }

    QStringList order() const {
        QStringList ids;
        for (const NavigationDestination& d : model->navigationOrder()) ids.append(d.id);
        return ids;
    }
    // The tabs the user opened, in navigation order: they follow every fixed tab.
    QStringList openedOrder() const { return order().mid(NavigationDestination::pinnedSections().size()); }

    void showApp(const char* id) {
        // Set before setApp(), because the model may ask the hook for the app during that call.
        insightsApp = QString::fromLatin1(id);
        model->setApp(insightsApp);
    }

    std::unique_ptr<DetailTabModel> model;
    std::optional<QString> insightsApp;
    QSet<QString> unseen;
    QStringList marked, removed, sections;
    QList<int> saved;
    int shows = 0, navigations = 0, contexts = 0;
    QList<std::function<void()>> pending;
    QSet<int> cancelled;
};

}  // namespace

TEST_F(Tabs, StartsWithTheFixedTabsOnInsights) {
    EXPECT_EQ(model->selectedID(), "insights");
    // Every fixed tab of the table, in its order.
    QStringList fixed;
    // Read from the table and not written out, so adding a fixed tab does not break this test.
    for (const NavigationDestination::PinnedSection& row : NavigationDestination::pinnedSections())
        fixed.append(row.id);
    EXPECT_EQ(order(), fixed);
}

TEST_F(Tabs, AddedTabsGetFreshIdsAndAreSelectedAndSaved) {
    showApp("1");
    EXPECT_EQ(model->addTab("Impressions", QString("1"), graph("1")), "t1");
    // The same title and content open a second tab; nothing is merged with the first.
    EXPECT_EQ(model->addTab("Impressions", QString("1"), graph("1")), "t2");
    EXPECT_EQ(model->selectedID(), "t2");
    EXPECT_EQ(saved, QList<int>({1, 2}));
    // While tabs are being restored a new one still gets its id, but it is neither selected nor
    // saved: the selection stays on t2 and the list of saves at two entries.
    model->setRestoring(true);
    EXPECT_EQ(model->addTab("Compare", QString("1"), comparison("1")), "t3");
    EXPECT_EQ(model->selectedID(), "t2");
    EXPECT_EQ(saved.size(), 2);
}

TEST_F(Tabs, ClosingTheSelectedTabSelectsTheNextElseThePreviousElseTheLastFixedTab) {
    showApp("1");
    // Chosen first so that the fallback at the end is not simply Insights: opening and closing
    // other tabs in between must not change the fixed tab to return to.
    model->selectTab("overview.sales", true);
    model->addTab("A", QString("1"), graph("1"));
    model->addTab("B", QString("1"), graph("1"));
    model->addTab("C", QString("1"), comparison("1"));
    model->addTab("D", QString("1"), comparison("1"));
    // Graphs come before comparisons, so the next tab below t2 would be t3, in the other group.
    ASSERT_EQ(openedOrder(), QStringList({"t1", "t2", "t3", "t4"}));
    model->selectTab("t1", true);
    model->closeTab("t1");
    EXPECT_EQ(model->selectedID(), "t2");  // the next one below
    model->selectTab("t3", true);
    model->closeTab("t3");
    EXPECT_EQ(model->selectedID(), "t4");  // the next-to-last: the last one, across groups
    model->closeTab("t4");
    EXPECT_EQ(model->selectedID(), "t2");  // none below: the one above
    model->closeTab("t2");
    EXPECT_EQ(model->selectedID(), "overview.sales");
    EXPECT_EQ(removed, QStringList({"t1", "t3", "t4", "t2"}));
    // The signal carries the section's own value, “sales”, while the tab's id is “overview.sales”.
    EXPECT_EQ(sections.last(), "sales");
    // Fixed tabs never close.
    model->closeTab("listing");
    EXPECT_TRUE(model->tab("listing"));
}

TEST_F(Tabs, CloseAllKeepsTheTabsOfOtherApps) {
    showApp("1");
    model->addTab("A", QString("1"), graph("1"));
    showApp("2");
    model->addTab("B", QString("2"), graph("2"));
    // App 2 is shown, so t2 alone is closed. The tab t1 is merely out of sight and returns with
    // app 1.
    model->closeAllTabs();
    EXPECT_EQ(removed, QStringList({"t2"}));
    EXPECT_FALSE(order().contains("t2"));
    showApp("1");
    EXPECT_TRUE(order().contains("t1"));
}

TEST_F(Tabs, MovesStayWithinTheirGroup) {
    showApp("1");
    model->addTab("A", QString("1"), graph("1"));       // t1
    model->addTab("B", QString("1"), graph("1"));       // t2
    // Added before t4 yet listed after it: the three graphs form one group and the comparison
    // follows, which gives t1, t2, t4, t3.
    model->addTab("C", QString("1"), comparison("1"));  // t3
    model->addTab("D", QString("1"), graph("1"));       // t4
    const QStringList before = order();
    model->moveTab("t1", QString("t3"));  // a graph before a comparison: nothing
    EXPECT_EQ(order(), before);
    model->moveTab("insights", QString("listing"));  // fixed tabs do not move
    EXPECT_EQ(order(), before);
    model->moveTab("t1", std::nullopt);  // to the end of its group
    EXPECT_EQ(openedOrder(), QStringList({"t2", "t4", "t1", "t3"}));
    // Moves upwards, before the given tab: from t2, t4, t1 the group becomes t1, t2, t4, while t3
    // stays last.
    model->moveTab("t1", QString("t2"));
    EXPECT_EQ(openedOrder(), QStringList({"t1", "t2", "t4", "t3"}));
}

TEST_F(Tabs, SelectingAnUnknownIdChangesNothingAndTellsNobody) {
    // Counted before the call, so signals from the setup do not matter and only new ones would
    // fail the checks.
    const int n = navigations, s = shows, c = contexts;
    model->selectTab("t9", true);
    EXPECT_EQ(model->selectedID(), "insights");
    EXPECT_EQ(navigations, n);
    EXPECT_EQ(shows, s);
    EXPECT_EQ(contexts, c);
    EXPECT_FALSE(model->selectDestination("t9"));
}

TEST_F(Tabs, AnAppChangeReturnsToTheLastFixedTab) {
    showApp("1");
    model->selectTab("overview.usage", true);
    model->addTab("A", QString("1"), graph("1"));
    EXPECT_EQ(model->selectedID(), "t1");
    // The opened tab t1 belongs to app 1 and cannot stay selected, so the model goes back to the
    // fixed tab used before it.
    showApp("2");
    EXPECT_EQ(model->selectedID(), "overview.usage");
    EXPECT_FALSE(order().contains("t1"));
}

TEST_F(Tabs, InsightsPickedByTheUserAreSeenAtOnce) {
    unseen = {"1"};
    // Insights is selected from the start. Leaving it first makes the later selection a real
    // change made by the user.
    model->selectTab("listing", true);
    showApp("1");
    EXPECT_TRUE(marked.isEmpty());
    model->selectTab("insights", true);
    EXPECT_EQ(marked, QStringList({"1"}));
}

TEST_F(Tabs, InsightsReachedByAnAppChangeAreSeenOneSecondLaterIfStillShown) {
    unseen = {"1", "2"};
    showApp("1");
    // Insights is already selected, so showing an app with unseen insights is enough to start a
    // delayed task.
    ASSERT_EQ(pending.size(), 1);
    // Another app's notification leaves the task alone; a newer app cancels it.
    model->insightsChanged(QString("2"));
    EXPECT_TRUE(cancelled.isEmpty());
    showApp("2");
    EXPECT_TRUE(cancelled.contains(0));
    ASSERT_EQ(pending.size(), 2);
    // Plays the end of the second for app 2. The task for app 1 was cancelled, so “1” is missing
    // from the marked ids.
    fire(1);
    EXPECT_EQ(marked, QStringList({"2"}));

    // Leaving the tab before the second is up cancels the marking.
    unseen = {"3"};
    showApp("3");
    ASSERT_EQ(pending.size(), 3);
    model->selectTab("reviews", true);
    EXPECT_TRUE(cancelled.contains(2));
    // The index is among the cancelled ones, so fire() skips the action and the list of marked ids
    // stays as it was.
    fire(2);
    EXPECT_EQ(marked, QStringList({"2"}));
}

TEST_F(Tabs, AStaleDelayedTaskMarksNothing) {
    unseen = {"1"};
    showApp("1");
    ASSERT_EQ(pending.size(), 1);
    // The Insights tab now shows another app although the task was not cancelled.
    insightsApp = QString("9");
    // Called directly and not through fire(), so only the model's own check can stop it: the task
    // was made for app 1, but the hook now answers 9.
    pending.at(0)();
    EXPECT_TRUE(marked.isEmpty());
}
