/*
 * Turns the detail pane's tabs into sidebar rows and puts them in display order. Fixed tabs take
 * their group and symbol from a table written as a switch; graph and comparison tabs are described
 * by their restorable descriptor, with date ranges as the subtitle, and are dropped when they
 * belong to another app. The ordering function converts the tabs first and then sorts the results
 * by group. Nothing is kept between calls except the list of fixed rows, built on first use.
 */
#include "app/Models/Sidebar/NavigationDestination.h"

#include "platform/ValueFormatting.h"
#include "utils/Check.h"

namespace orv {

namespace {

// Reads the first four characters, so "2025-03-05" gives 2025. An empty or non-numeric start gives
// nothing, and the subtitles are then made without a current year.
std::optional<qint64> yearOf(const QString& today) {
    bool ok = false;
    const qint64 year = today.left(4).toLongLong(&ok);
    if (!ok) return std::nullopt;
    return year;
}

}  // namespace

// Every case answers, so a new tab does not build without its row.
NavigationDestination::PinnedSection NavigationDestination::pinnedSection(Pinned pinned) {
    using P = Pinned;
    using G = Group;
    using K = AISurface::Kind;
    // The three dashboard tabs differ only in section and symbol. Their id is derived from the
    // section's raw value, so renaming a raw value changes the tab's id as well. The surface stays
    // empty, unlike in the other rows.
    const auto overview = [pinned](TimelineSection::Value section, const char* symbol) {
        return PinnedSection{pinned,
                             QStringLiteral("overview.") + TimelineSection(section).rawValue(),
                             TimelineSection(section).title(),
                             G::analytics,
                             symbol,
                             section,
                             std::nullopt};
    };
    switch (pinned) {
        case P::insights:
            return {pinned,
                    QStringLiteral("insights"),
                    QStringLiteral("Insights"),
                    std::nullopt,
                    "lightbulb.max",
                    std::nullopt,
                    K::insights};
        case P::listing:
            return {pinned,
                    QStringLiteral("listing"),
                    QStringLiteral("Listing"),
                    std::nullopt,
                    "doc.text",
                    std::nullopt,
                    K::listing};
        case P::reviews:
            return {pinned,
                    QStringLiteral("reviews"),
                    QStringLiteral("Reviews"),
                    std::nullopt,
                    "star.bubble",
                    std::nullopt,
                    K::reviews};
        case P::overviewAppStore:
            return overview(TimelineSection::appStore, "bag");
        case P::overviewSales:
            return overview(TimelineSection::sales, "creditcard");
        case P::overviewUsage:
            return overview(TimelineSection::usage, "person.2");
        case P::territories:
            return {pinned,
                    QStringLiteral("territories"),
                    QStringLiteral("Territories"),
                    G::analytics,
                    "globe",
                    std::nullopt,
                    K::territories};
    }
    // Only a value outside the cases gets here.
    qsw::checkFailed("a fixed tab has its row", __FILE__, __LINE__);
    // Reached only if the failed check returns. Insights is a case of the switch, so this call
    // cannot recurse again.
    return pinnedSection(P::insights);
}

const QList<NavigationDestination::PinnedSection>& NavigationDestination::pinnedSections() {
    // Built once, on the first call, and shared by reference afterwards. The loop turns 0 to
    // pinnedCount - 1 into enum values, which works because the enum has no gaps: pinnedTabCount()
    // stops counting at the first number that is not a case.
    static const QList<PinnedSection> sections = [] {
        QList<PinnedSection> list;
        for (int i = 0; i < pinnedCount; ++i) list.append(pinnedSection(Pinned(i)));
        return list;
    }();
    return sections;
}

QString NavigationDestination::Group::title() const {
    switch (m_value) {
        case analytics:
            return QStringLiteral("Analytics");
        case graphs:
            return QStringLiteral("Graphs");
        // Leaves the switch for the return below, so that the function also returns a text for a
        // value outside the cases.
        case comparisons:
            break;
    }
    return QStringLiteral("Comparisons");
}

std::optional<NavigationDestination> NavigationDestination::destination(
    const Tab& tab, const std::optional<QString>& currentAppID, const QString& today) {
    // Comes before the app check, so a fixed tab gets its row whichever app is selected. Id and
    // title are taken from the tab itself; the table row gives only group and symbol.
    if (tab.pinned) {
        const PinnedSection& row = pinnedSection(*tab.pinned);
        return NavigationDestination{tab.id,       tab.title, row.group, QString::fromLatin1(row.symbol),
                                     std::nullopt, false};
    }
    // Both sides are optionals: a tab without an app id matches only when no app is selected
    // either. The descriptor test guards the dereferences below.
    if (tab.appID != currentAppID || !tab.descriptor) return std::nullopt;
    const auto year = yearOf(today);
    if (const RestorableTab::Graph* graph = tab.descriptor->graph())
        return NavigationDestination{tab.id,
                                     tab.title,
                                     Group::graphs,
                                     QStringLiteral("chart.xyaxis.line"),
                                     dayRangeLabel(graph->start, graph->end, year),
                                     true};
    // Not null: the descriptor exists and is not a graph, and a comparison is the only other
    // alternative.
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
    // Each tab is converted once; the passes below only pick from this list. Tabs in the order
    // graph A, insights, comparison, graph B, territories come out as insights, territories, graph
    // A, graph B, comparison.
    QList<NavigationDestination> all;
    for (const Tab& tab : tabs)
        if (auto d = destination(tab, currentAppID, today)) all.append(*d);
    QList<NavigationDestination> ordered;
    for (const NavigationDestination& d : all)
        if (!d.group) ordered.append(d);
    // The group order comes from allCases(), and the inner loop keeps tab order within a group. An
    // empty group is unequal to every value, so the rows added above are not added twice.
    for (Group group : Group::allCases())
        for (const NavigationDestination& d : all)
            if (d.group == group) ordered.append(d);
    return ordered;
}

}  // namespace orv
