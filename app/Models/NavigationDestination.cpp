/*
 * Maps open tabs to navigation rows and puts the rows in display order. A pinned tab takes its
 * symbol and group from a fixed table, and other tabs get theirs from the graph or comparison they
 * describe, with a date range as detail. Tabs that belong to a different app, or have no
 * descriptor, yield no row.
 */
#include "app/Models/NavigationDestination.h"

#include "platform/ValueFormatting.h"

namespace orv {

namespace {

// A row without a group is listed ahead of all grouped rows by navigationOrder.
struct PinnedRow {
    std::optional<NavigationDestination::Group> group;
    const char* symbol;
};

PinnedRow pinnedRow(NavigationDestination::Pinned pinned) {
    using P = NavigationDestination::Pinned;
    using G = NavigationDestination::Group;
    switch (pinned) {
        case P::insights:
            return {std::nullopt, "lightbulb.max"};
        case P::listing:
            return {std::nullopt, "doc.text"};
        case P::reviews:
            return {std::nullopt, "star.bubble"};
        case P::overviewAppStore:
            return {G::analytics, "bag"};
        case P::overviewSales:
            return {G::analytics, "creditcard"};
        case P::overviewUsage:
            return {G::analytics, "person.2"};
        // Territories takes the return after the switch, which also gives the function a result on
        // every path.
        case P::territories:
            break;
    }
    return {G::analytics, "globe"};
}

std::optional<qint64> yearOf(const QString& today) {
    bool ok = false;
    // Only the first four characters count, so "2025-03-01" gives 2025. Text that is no number,
    // the empty string included, gives no year.
    const qint64 year = today.left(4).toLongLong(&ok);
    if (!ok) return std::nullopt;
    return year;
}

}  // namespace

QString NavigationDestination::Group::title() const {
    switch (m_value) {
        case analytics:
            return QStringLiteral("Analytics");
        case graphs:
            return QStringLiteral("Graphs");
        case comparisons:
            break;
    }
    return QStringLiteral("Comparisons");
}

std::optional<NavigationDestination> NavigationDestination::destination(
    const Tab& tab, const std::optional<QString>& currentAppID, const QString& today) {
    // Pinned tabs are handled before the app check, so they appear whichever app is current.
    if (tab.pinned) {
        const PinnedRow row = pinnedRow(*tab.pinned);
        return NavigationDestination{tab.id,       tab.title, row.group, QString::fromLatin1(row.symbol),
                                     std::nullopt, false};
    }
    // Both sides are compared as optionals, so a tab without an app matches when no app is
    // current.
    if (tab.appID != currentAppID || !tab.descriptor) return std::nullopt;
    const auto year = yearOf(today);
    if (const RestorableTab::Graph* graph = tab.descriptor->graph())
        return NavigationDestination{tab.id,
                                     tab.title,
                                     Group::graphs,
                                     QStringLiteral("chart.xyaxis.line"),
                                     dayRangeLabel(graph->start, graph->end, year),
                                     true};
    // A descriptor that is not a graph is taken to be a comparison, and the pointer is used
    // directly. A further kind of descriptor would need its own branch above this line.
    const ComparisonSnapshot* snapshot = tab.descriptor->comparison();
    return NavigationDestination{tab.id,
                                 tab.title,
                                 Group::comparisons,
                                 QStringLiteral("rectangle.split.2x1"),
                                 dayRangeLabel(snapshot->before.start, snapshot->before.end, year) +
                                     QStringLiteral(" vs ") +
                                     dayRangeLabel(snapshot->after.start, snapshot->after.end, year),
                                 true};
}

QList<NavigationDestination> NavigationDestination::navigationOrder(
    const QList<Tab>& tabs, const std::optional<QString>& currentAppID, const QString& today) {
    QList<NavigationDestination> all;
    for (const Tab& tab : tabs)
        if (auto d = destination(tab, currentAppID, today)) all.append(*d);
    // Repeated passes over the same list keep the tab order within each group. Tabs in the order
    // graph, reviews, sales come out with reviews first, since it has no group; the other two
    // follow in the order of their groups.
    QList<NavigationDestination> ordered;
    for (const NavigationDestination& d : all)
        if (!d.group) ordered.append(d);
    // The order of allCases() is the order of the sections, and a group absent from it would lose
    // its rows.
    for (Group group : Group::allCases())
        for (const NavigationDestination& d : all)
            if (d.group == group) ordered.append(d);
    return ordered;
}

}  // namespace orv
