#pragma once
// What the sidebar lists for one view of the selected app: the fixed views (Insights, Listing,
// Reviews, the three dashboard sections, Territories) and the graph and comparison tabs the user
// opened. A destination carries display data and its tab's id only; the sidebar hands the id back
// when the user selects, closes or moves a row. The detail pane derives one per tab (destination())
// and orders them (navigationOrder()): ungrouped rows first, then the groups analytics, graphs,
// comparisons, each in tab order. Pure values.
#include <QList>
#include <QString>
#include <optional>

#include "Model/Notices/TimelineSection.h"
#include "app/Models/AI/AISurface.h"
#include "app/Models/Shell/RestorableTab.h"
#include "platform/TextEnum.h"

namespace orv {

// The detail pane's fixed tabs, in the sidebar's order. A new one is a case here and in
// isPinnedTab(), its row in NavigationDestination::pinnedSection() (the build asks for both) and its
// view in the detail pane (a test asks for it).
enum class PinnedTab {
    insights,
    listing,
    reviews,
    overviewAppStore,
    overviewSales,
    overviewUsage,
    territories
};

// Whether `value` is a case of PinnedTab. Every case answers, so that a new case is counted wherever
// it is added.
constexpr bool isPinnedTab(int value) {
    switch (PinnedTab(value)) {
        case PinnedTab::insights:
        case PinnedTab::listing:
        case PinnedTab::reviews:
        case PinnedTab::overviewAppStore:
        case PinnedTab::overviewSales:
        case PinnedTab::overviewUsage:
        case PinnedTab::territories:
            return true;
    }
    return false;
}

constexpr int pinnedTabCount() {
    int count = 0;
    while (isPinnedTab(count)) ++count;
    return count;
}

struct NavigationDestination {
    // The header a row sits under; the raw value also keys the sidebar's collapsed groups.
    class Group : public TextEnum<Group> {
    public:
        enum Value { analytics, graphs, comparisons };
        static constexpr int count = comparisons + 1;
        static constexpr auto kRawValues = enumTexts<count>(u"analytics", u"graphs", u"comparisons");

        constexpr Group() = default;
        constexpr Group(Value value) : m_value(value) {}
        constexpr operator Value() const { return m_value; }

        // "Analytics", "Graphs", "Comparisons".
        QString title() const;

    private:
        Value m_value = analytics;
    };

    using Pinned = PinnedTab;
    static constexpr int pinnedCount = pinnedTabCount();

    // One fixed tab: everything the sidebar, the detail pane and the chat know of it, in one row.
    struct PinnedSection {
        Pinned pinned;
        // The tab's id ("insights", "overview.appStore", ...) and its row's title.
        QString id;
        QString title;
        // The header its row sits under; none for the rows above every header.
        std::optional<Group> group;
        // The row's system symbol.
        const char* symbol;
        // The dashboard section it shows; none for a tab with a view of its own.
        std::optional<TimelineSection> section;
        // What the chat is told the user looks at; none for a dashboard section (the dashboard tells).
        std::optional<AISurface::Kind> surface;
    };
    // The fixed tabs in the sidebar's order, one row each.
    static const QList<PinnedSection>& pinnedSections();
    // The tab's one row.
    static PinnedSection pinnedSection(Pinned pinned);

    // What destination() reads of one tab of the detail pane.
    struct Tab {
        QString id;
        QString title;
        std::optional<QString> appID;
        std::optional<Pinned> pinned;
        // Graph and comparison tabs.
        std::optional<RestorableTab> descriptor;
    };

    QString id;
    QString title;
    std::optional<Group> group;
    // The name of a system symbol ("lightbulb.max", "chart.xyaxis.line", ...).
    QString symbol;
    // A graph's or comparison's date ranges.
    std::optional<QString> subtitle;
    bool isCloseable = false;

    bool operator==(const NavigationDestination&) const = default;

    // Nothing for a graph or comparison tab of another app than the current one (two missing ids are
    // equal), or a tab that is neither pinned nor has a descriptor. `today` is a day text; its year is
    // left out of subtitles whose ranges lie in it.
    static std::optional<NavigationDestination> destination(const Tab& tab,
                                                            const std::optional<QString>& currentAppID,
                                                            const QString& today);
    static QList<NavigationDestination> navigationOrder(const QList<Tab>& tabs,
                                                        const std::optional<QString>& currentAppID,
                                                        const QString& today);
};

}  // namespace orv
