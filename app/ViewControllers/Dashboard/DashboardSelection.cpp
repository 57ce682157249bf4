/*
 * Turns clicks and drags on the timeline's rows into selected runs and places a small action bar
 * beside them. The runs live in the dashboard's view state, and each edit made here ends in
 * changed(), which tints the table, places the bar and tells the dashboard. Graph and compare
 * requests read the same state through DashboardModel, which may answer that there is nothing to
 * open. The bar's room comes from the right margin of the table's container, so the layout is
 * changed first and the rows are measured afterwards.
 */
#include "app/ViewControllers/Dashboard/DashboardSelection.h"

#include <QGuiApplication>
#include <QMenu>
#include <QVBoxLayout>
#include <climits>

#include "app/ViewControllers/Dashboard/DashboardViewController.h"
#include "app/ViewControllers/Dashboard/TimelineTableController.h"
#include "app/Views/Common/MenuActions.h"
#include "app/Views/Dashboard/SelectionActionPanel.h"
#include "app/Views/Dashboard/TimelineTableView.h"

namespace orv {

namespace {

// Between the table and the action bar, and between the bar and the dashboard's edge.
constexpr int actionPanelGap = 12;

}  // namespace

DashboardSelection::DashboardSelection(DashboardViewController& dashboard, TimelineTableController& timeline,
                                       QWidget& timelineContainer)
    : QObject(&dashboard),
      m_dashboard(dashboard),
      m_timeline(timeline),
      m_timelineContainer(timelineContainer),
      m_panel(new SelectionActionPanel(&dashboard)) {
    m_panel->setObjectName(QStringLiteral("dashboard.actionPanel"));
    m_panel->hide();
    connect(m_panel, &SelectionActionPanel::compareWithRequested, this,
            &DashboardSelection::beginCompareMode);
    connect(m_panel, &SelectionActionPanel::cancelCompareRequested, this, &DashboardSelection::cancelCompare);
    connect(m_panel, &SelectionActionPanel::compareRequested, this, &DashboardSelection::compare);
    connect(m_panel, &SelectionActionPanel::graphRequested, this, &DashboardSelection::showGraphMenu);
    connect(m_panel, &SelectionActionPanel::dismissRequested, this, [this] {
        m_panelDismissed = true;
        hideActionPanel();
    });
}

std::optional<std::pair<int, int>> DashboardSelection::timelineSpan(
    const std::optional<ComparisonSelection::Span>& run) {
    return run ? std::optional<std::pair<int, int>>({run->lo, run->hi}) : std::nullopt;
}

// ---- the table's input ----

void DashboardSelection::toggleRow(int rowIndex, bool shift, bool command) {
    ComparisonSelection& selection = m_dashboard.m_state->selection;
    // Command is tested first, so with both keys held the row is removed and not used to extend a
    // run.
    if (command)
        selection.remove(rowIndex);
    else if (shift)
        selection.extend(rowIndex);
    else
        selection.begin(rowIndex);
    changed(true);
}

void DashboardSelection::dragRows(int firstRowIndex, int currentRowIndex) {
    ComparisonSelection& selection = m_dashboard.m_state->selection;
    // Each move starts again from the drag's first row, so a pointer that turns back isn't left
    // with the rows it has passed: after a drag from 5 to 8, a move to 6 replays begin(5) and
    // extend(6).
    selection.begin(firstRowIndex);
    selection.extend(currentRowIndex);
    changed(false);
}

void DashboardSelection::clear() {
    ComparisonSelection& selection = m_dashboard.m_state->selection;
    // With no run there is nothing to reload or announce. Otherwise the fresh value drops the
    // anchors and the compare mode along with both runs.
    if (!selection.setA && !selection.setB) return;
    selection = ComparisonSelection();
    m_timeline.tableView()->clearSelection();
    changed(true);
}

void DashboardSelection::beginCompareMode() {
    ComparisonSelection& selection = m_dashboard.m_state->selection;
    if (selection.setA) selection.comparing = true;
    changed(true);
}

void DashboardSelection::cancelCompare() {
    ComparisonSelection& selection = m_dashboard.m_state->selection;
    // The first run is left standing, so the bar goes back to offering a comparison.
    selection.setB.reset();
    selection.anchorB.reset();
    selection.comparing = false;
    changed(true);
}

void DashboardSelection::changed(bool reloadTable) {
    const ComparisonSelection& selection = m_dashboard.m_state->selection;
    // The table gets the spans before it redraws its rows. Further down the dismissed flag is
    // cleared before updateActionPanel() looks at it, so a bar that was dismissed may show again
    // after any change of the selection.
    m_timeline.setSelectionSpans(timelineSpan(selection.setA), timelineSpan(selection.setB));
    if (reloadTable)
        m_timeline.reloadKeepingSelection();
    else
        m_timeline.refreshSelectionTint();
    m_panelDismissed = false;
    updateActionPanel();
    Q_EMIT selectionChanged();
}

// ---- graph and compare ----

QMenu* DashboardSelection::graphMenu() {
    auto* menu = new QMenu(&m_dashboard);
    for (const auto& [title, column] : m_timeline.visibleGraphableColumns()) {
        const GraphableColumn graphed = column;
        addMenuAction(menu, title, this, [this, graphed] { openGraph(graphed); });
    }
    return menu;
}

void DashboardSelection::showGraphMenu(QWidget* anchor) {
    QMenu* menu = graphMenu();
    if (menu->isEmpty()) {
        delete menu;
        return;
    }
    // popup() returns at once, so the menu has to see to its own deletion. aboutToHide is emitted
    // while the menu is still closing, and the queued connection puts the deletion off until
    // control is back in the event loop.
    connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater, Qt::QueuedConnection);
    menu->popup(anchor->mapToGlobal(QPoint(0, anchor->height() + 4)));
}

void DashboardSelection::openGraph(const GraphableColumn& column) {
    if (!m_dashboard.currentApp()) return;
    const DashboardViewState& state = *m_dashboard.m_state;
    const std::optional<DashboardModel::GraphRange> range =
        DashboardModel::graphRange(m_dashboard.mode(), state.selection, state.rows);
    if (!range) return;
    Q_EMIT graphRequested(column, range->start, range->end, range->granularity, range->fromSelection);
}

void DashboardSelection::compare() {
    const std::optional<TrackedApp>& app = m_dashboard.currentApp();
    if (!app) return;
    DashboardViewState& state = *m_dashboard.m_state;
    // The next number is tried here and taken up below once a snapshot has come back, so a refused
    // comparison leaves no gap in the sequence.
    const std::optional<ComparisonSnapshot> snapshot = DashboardModel::comparison(
        m_comparisonSeq + 1, m_dashboard.mode(), *app, state.selection, state.rows);
    if (!snapshot) return;
    ++m_comparisonSeq;
    Q_EMIT comparisonRequested(*snapshot);
    state.selection = ComparisonSelection();
    m_timeline.tableView()->clearSelection();
    changed(true);
}

// ---- the action bar ----

void DashboardSelection::hideActionPanel() {
    m_panel->hide();
    setActionMargin(0);
}

void DashboardSelection::setActionMargin(int width) {
    auto* layout = static_cast<QVBoxLayout*>(m_timelineContainer.layout());
    const QMargins margins = layout->contentsMargins();
    // Scrolling the table ends up here too; an equal width returns early and spares a layout pass
    // at each step.
    if (margins.right() == width) return;
    layout->setContentsMargins(margins.left(), margins.top(), width, margins.bottom());
    // The table takes its new width now, so the bar is placed against the rows where they are.
    layout->activate();
}

void DashboardSelection::updateActionPanel() {
    const ComparisonSelection& selection = m_dashboard.m_state->selection;
    const bool hasRun = selection.setA || selection.setB;
    QWidget* table = m_timeline.tableView();
    const bool active = QGuiApplication::applicationState() == Qt::ApplicationActive ||
                        QGuiApplication::platformName() == QLatin1String("offscreen");
    if (!hasRun || m_panelDismissed || !table->isVisibleTo(&m_dashboard) || !m_dashboard.isVisible()) {
        hideActionPanel();
        return;
    }
    // At least one run exists at this point, so both seeds get replaced. With runs 2 to 4 and 7 to
    // 9, lo is 2 and hi is 9; the rows between the runs count too, which makes a span of 8.
    int lo = INT_MAX;
    int hi = -1;
    for (const auto& run : {selection.setA, selection.setB}) {
        if (!run) continue;
        lo = std::min(lo, run->lo);
        hi = std::max(hi, run->hi);
    }
    SelectionActionPanel::Mode mode = SelectionActionPanel::Mode::chooseCompare;
    if (selection.setA && selection.setB)
        mode = SelectionActionPanel::Mode::ready;
    else if (selection.comparing)
        mode = SelectionActionPanel::Mode::awaitingSecond;
    m_panel->configure(mode, hi - lo + 1 > 1);
    const QSize size = m_panel->sizeHint();
    // The bar has a margin of its own right of the table, so it never covers the rows it acts on: the
    // table gives up that width while the bar shows.
    setActionMargin(size.width() + 2 * actionPanelGap);
    // While another application is active the bar goes, its margin stays: the table keeps its width.
    const std::optional<QRect> anchor = m_timeline.rectOfRow(hi, &m_dashboard);
    if (!anchor || !active) {
        m_panel->hide();
        return;
    }
    // Centred on the anchor row, kept within the table's height.
    const QRect tableRect(table->mapTo(&m_dashboard, QPoint(0, 0)), table->size());
    // QRect::right() lies one pixel inside the edge: a table 600 wide starting at 0 gives 599 + 1
    // + 12 = 612.
    const int x = tableRect.right() + 1 + actionPanelGap;
    // For a table from 100 to 500 and a bar 80 high, a row centred at 480 asks for 440 and gets
    // 420. The inner max keeps the upper bound from falling below the lower one when the bar is
    // taller than the table, which std::clamp doesn't allow.
    const int y = std::clamp(anchor->center().y() - size.height() / 2, tableRect.top(),
                             std::max(tableRect.top(), tableRect.bottom() + 1 - size.height()));
    m_panel->setGeometry(QRect(QPoint(x, y), size));
    m_panel->show();
    m_panel->raise();
}

}  // namespace orv
