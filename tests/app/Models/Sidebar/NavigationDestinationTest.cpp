// The sidebar's destinations of an app's views and their order.
#include <gtest/gtest.h>

#include <QSet>

#include "app/Models/Sidebar/NavigationDestination.h"

using namespace orv;
using Tab = NavigationDestination::Tab;
using Pinned = NavigationDestination::Pinned;
using Group = NavigationDestination::Group;

namespace {

// Builds a graph tab that is not pinned. The app's ID goes in twice, on the tab and inside the
// restorable graph, and the start and end days are the text the subtitle is made from.
Tab graphTab(const char* id, const char* appID, const char* start, const char* end) {
    RestorableTab::Graph graph;
    graph.appID = appID;
    graph.start = start;
    graph.end = end;
    return Tab{id, "Impressions", QString(appID), std::nullopt, RestorableTab{graph}};
}

// The earlier period crosses New Year on purpose, so one comparison subtitle shows both forms:
// years written out for "Dec 28, 2024 – Jan 3, 2025", and no year for "Mar 3 – 9" of the current
// one.
Tab comparisonTab(const char* id, const char* appID) {
    ComparisonSnapshot s;
    s.appID = appID;
    s.before.start = "2024-12-28";
    s.before.end = "2025-01-03";
    s.after.start = "2025-03-03";
    s.after.end = "2025-03-09";
    return Tab{id, "Compare", QString(appID), std::nullopt, RestorableTab{s}};
}

// Keeps the order of the list, so comparing the result checks the sequence as well as which tabs
// made it in.
QStringList ids(const QList<NavigationDestination>& list) {
    QStringList out;
    for (const auto& d : list) out.append(d.id);
    return out;
}

}  // namespace

// Today is passed in as "2025-06-01", so the results do not depend on the clock. A range wholly in
// 2025 shows no year, one wholly in 2024 shows it once at the end, and one that spans both shows a
// year at each end.
TEST(NavigationDestination, SubtitlesLeaveOutTheCurrentYear) {
    struct Case {
        const char* start;
        const char* end;
        const char* subtitle;
    };
    for (const Case& c :
         {Case{"2025-03-03", "2025-03-03", "Mar 3"}, Case{"2024-03-03", "2024-03-03", "Mar 3, 2024"},
          Case{"2025-03-03", "2025-03-09", "Mar 3 – 9"}, Case{"2025-03-28", "2025-04-03", "Mar 28 – Apr 3"},
          Case{"2024-03-03", "2024-03-09", "Mar 3 – 9, 2024"},
          Case{"2024-12-28", "2025-01-03", "Dec 28, 2024 – Jan 3, 2025"}}) {
        const auto d = NavigationDestination::destination(graphTab("t1", "1", c.start, c.end), QString("1"),
                                                          "2025-06-01");
        // Stops the test here when there is no destination, because the lines below dereference
        // it.
        ASSERT_TRUE(d);
        EXPECT_EQ(d->subtitle, QString::fromUtf8(c.subtitle));
        EXPECT_EQ(d->group, Group::graphs);
        EXPECT_EQ(d->symbol, "chart.xyaxis.line");
        EXPECT_TRUE(d->isCloseable);
    }
    const auto compare =
        NavigationDestination::destination(comparisonTab("t2", "1"), QString("1"), "2025-06-01");
    ASSERT_TRUE(compare);
    EXPECT_EQ(compare->subtitle, QString::fromUtf8("Dec 28, 2024 – Jan 3, 2025 vs Mar 3 – 9"));
    EXPECT_EQ(compare->symbol, "rectangle.split.2x1");
    // A today that does not read: every year shown.
    EXPECT_EQ(NavigationDestination::destination(graphTab("t1", "1", "2025-03-03", "2025-03-09"),
                                                 QString("1"), "bad")
                  ->subtitle,
              QString::fromUtf8("Mar 3 – 9, 2025"));
}

TEST(NavigationDestination, OrderAndOtherAppsTabs) {
    // The tabs are shuffled on purpose: pinned ones sit between graphs and comparisons of two
    // apps. The "nothing" tab is neither pinned nor restorable, so it appears in neither expected
    // list.
    const QList<Tab> tabs = {
        {"overview.sales", "Sales", QString("1"), Pinned::overviewSales, std::nullopt},
        graphTab("t1", "1", "2025-03-03", "2025-03-09"),
        {"insights", "Insights", std::nullopt, Pinned::insights, std::nullopt},
        comparisonTab("t2", "2"),
        {"territories", "Territories", std::nullopt, Pinned::territories, std::nullopt},
        graphTab("t3", "2", "2025-03-03", "2025-03-09"),
        {"reviews", "Reviews", std::nullopt, Pinned::reviews, std::nullopt},
        comparisonTab("t4", "1"),
        {"nothing", "Nothing", QString("1"), std::nullopt, std::nullopt},
    };
    EXPECT_EQ(ids(NavigationDestination::navigationOrder(tabs, QString("1"), "2025-06-01")),
              QStringList({"insights", "reviews", "overview.sales", "territories", "t1", "t4"}));
    // In the input t2, a comparison, comes before t3, a graph, yet t3 is listed first: graphs
    // precede comparisons whatever the tab order. overview.sales stays although its tab carries
    // app "1", since pinned tabs are not filtered by app.
    EXPECT_EQ(ids(NavigationDestination::navigationOrder(tabs, QString("2"), "2025-06-01")),
              QStringList({"insights", "reviews", "overview.sales", "territories", "t3", "t2"}));

    // App "9" owns none of these tabs, and the pinned one still gets its destination, without a
    // subtitle and not closeable.
    const auto pinned = NavigationDestination::destination(tabs[0], QString("9"), "2025-06-01");
    ASSERT_TRUE(pinned);
    EXPECT_EQ(*pinned, (NavigationDestination{"overview.sales", "Sales", Group::analytics, "creditcard",
                                              std::nullopt, false}));
    // Two destinations built separately from equal input must be equal: the comparison is by
    // value.
    EXPECT_EQ(NavigationDestination::destination(graphTab("t1", "1", "2025-03-03", "2025-03-09"),
                                                 QString("1"), "2025-06-01"),
              NavigationDestination::destination(graphTab("t1", "1", "2025-03-03", "2025-03-09"),
                                                 QString("1"), "2025-06-01"));
    // The lookup is case-sensitive, and text that matches no group gives an empty result.
    EXPECT_EQ(Group::fromRawValue("graphs"), Group::graphs);
    EXPECT_FALSE(Group::fromRawValue("Graphs"));
    EXPECT_EQ(Group(Group::comparisons).title(), "Comparisons");
}

TEST(NavigationDestination, EveryFixedTabHasItsOneRow) {
    const QList<NavigationDestination::PinnedSection>& rows = NavigationDestination::pinnedSections();
    // Must hold before the loop, which reads the list by index up to pinnedCount.
    ASSERT_EQ(rows.size(), NavigationDestination::pinnedCount);
    QSet<QString> ids;
    QSet<int> sections;
    for (int i = 0; i < NavigationDestination::pinnedCount; ++i) {
        // The cast walks the enum by number, so it relies on the pinned cases running from 0 to
        // pinnedCount - 1 without gaps.
        const auto pinned = Pinned(i);
        const NavigationDestination::PinnedSection row = NavigationDestination::pinnedSection(pinned);
        const std::string name = row.id.toStdString();
        // The row of a tab is its own, and the sidebar lists the tabs in their case order.
        EXPECT_EQ(row.pinned, pinned) << name;
        EXPECT_EQ(rows.at(i).id, row.id);
        EXPECT_FALSE(row.id.isEmpty());
        EXPECT_FALSE(ids.contains(row.id)) << name << " is the id of two tabs";
        ids.insert(row.id);
        EXPECT_FALSE(row.title.isEmpty()) << name;
        // Neither a null pointer nor an empty string will do; the null check has to come first.
        EXPECT_TRUE(row.symbol && *row.symbol) << name;
        // A tab either shows a dashboard section, which tells the chat itself, or has a view of its
        // own and tells the chat what it is.
        EXPECT_NE(row.section.has_value(), row.surface.has_value()) << name;
        if (row.section) {
            EXPECT_FALSE(sections.contains(int(*row.section))) << name << " shows another tab's section";
            sections.insert(int(*row.section));
            EXPECT_EQ(row.group, Group::analytics) << name;
        }
    }
    // The loop has already ruled out two tabs sharing a section, so the size of the set is the
    // number of sections that have a tab. If it equals the count, the match is one to one.
    EXPECT_EQ(sections.size(), TimelineSection::count) << "a dashboard section without its tab";
}
