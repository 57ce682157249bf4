#pragma once
// The dashboard's row selection and what it leads to: the table's mouse input makes up to two runs
// (ComparisonSelection); while a run exists the small action bar sits in a margin right of the table
// (the table gives up that width), beside the newest selected row, and offers to graph the range or
// to compare two ranges. Escape, a click on blank space and a mode change clear the selection.
//
// Owned by the dashboard (its parent), whose view state holds the selection and its rows; the bar
// is a child widget of the dashboard. Reports the ranges to open by signals, once per request. Main
// thread.
#include <QObject>
#include <QString>
#include <optional>
#include <utility>

#include "app/Models/Charts/GraphGranularity.h"
#include "app/Models/Common/GraphableColumn.h"
#include "app/Models/Dashboard/ComparisonSelection.h"
#include "app/Models/Dashboard/ComparisonSnapshot.h"

class QMenu;
class QWidget;

namespace orv {

class DashboardViewController;
class SelectionActionPanel;
class TimelineTableController;

class DashboardSelection : public QObject {
    Q_OBJECT
public:
    // `timelineContainer` holds the table; its right margin is the bar's room.
    DashboardSelection(DashboardViewController& dashboard, TimelineTableController& timeline,
                       QWidget& timelineContainer);

    SelectionActionPanel* actionPanel() const { return m_panel; }
    // A run of the comparison selection as the table takes it.
    static std::optional<std::pair<int, int>> timelineSpan(
        const std::optional<ComparisonSelection::Span>& run);

    // The table's mouse input and the action bar's buttons.
    void toggleRow(int rowIndex, bool shift, bool command);
    void dragRows(int firstRowIndex, int currentRowIndex);
    void clear();
    void beginCompareMode();
    void cancelCompare();
    void compare();
    void openGraph(const GraphableColumn& column);
    // The graph menu over the selection: one item per visible column. The caller owns it.
    QMenu* graphMenu();

    // Tints the table's runs and places the bar; `reloadTable` reloads the rows keeping the item
    // selection (a sweep only retints).
    void changed(bool reloadTable);
    // Shows, places or hides the bar for the current selection and the dashboard's visibility.
    void updateActionPanel();
    // Hides the bar and gives the table its width back.
    void hideActionPanel();

Q_SIGNALS:
    // A graph of one column over start...end ("yyyy-MM-dd"); `fromSelection` says whether the range
    // came from the selected rows.
    void graphRequested(const GraphableColumn& column, const QString& start, const QString& end,
                        GraphGranularity granularity, bool fromSelection);
    void comparisonRequested(const ComparisonSnapshot& snapshot);
    // After every change of the selection (the dashboard refreshes its cards and tells its owner).
    void selectionChanged();

private:
    void showGraphMenu(QWidget* anchor);
    // The room right of the table that the action bar takes (0 while it is hidden).
    void setActionMargin(int width);

    DashboardViewController& m_dashboard;
    TimelineTableController& m_timeline;
    QWidget& m_timelineContainer;
    SelectionActionPanel* m_panel;
    int m_comparisonSeq = 0;
    bool m_panelDismissed = false;
};

}  // namespace orv
