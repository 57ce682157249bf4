/*
 * Turns one app's stored figures into a shaded map, a sortable table and two lines of text. New
 * apps, new ranges and metric changes in the store all end in reload, which builds a source for
 * the loader; the report comes back through apply, which decides what is visible and which column
 * is sorted, then calls showReport to fill the model, header, map and labels. A header click skips
 * the load and redraws the report already held. Map and table keep one selection between them by
 * exchanging territory codes, not row numbers, since sorting moves the rows.
 */
#include "app/ViewControllers/Territories/TerritoriesViewController.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QVBoxLayout>
#include <cmath>

#include "Services/Storage/DataStore.h"
#include "Services/Storage/DataStoreChanges.h"
#include "app/Models/Common/UIState.h"
#include "app/Services/Demo/DemoTerritoryBreakdown.h"
#include "app/Services/Territories/TerritoryReportLoader.h"
#include "app/Views/Common/ColorRoles.h"
#include "app/Views/Common/ElidedLabel.h"
#include "app/Views/Common/ScrollAreaMemory.h"
#include "app/Views/Common/StripedTableView.h"
#include "app/Views/Common/TimelineHeaderView.h"
#include "app/Views/Common/ToneLabel.h"
#include "app/Views/Common/Typography.h"
#include "app/Views/Territories/TerritoryCellDelegate.h"
#include "app/Views/Territories/TerritoryMapView.h"
#include "utils/Dispatch.h"

namespace orv {

namespace {

using TerritoryColumn = TerritoryReport::Column;

const QString kEmptyText = QStringLiteral(
    "No territory data yet. Countries appear here once Apple\u2019s analytics reports arrive.");

// The outline set's width over its height, 2 without outlines.
double mapAspect() {
    const auto& shapes = TerritoryShapes::shared();
    // A height of zero cannot be divided by, so such bounds get the same 2 as a missing set.
    if (!shapes || shapes->bounds.height() <= 0) return 2;
    return shapes->bounds.width() / shapes->bounds.height();
}

}  // namespace

// The returned functions and pointers refer to the store and the notification centre, so both must
// outlive the result.
TerritoriesViewController::Sources TerritoriesViewController::Sources::of(DataStore& store,
                                                                          NotificationCenter& notifications) {
    Sources sources;
    sources.notifications = &notifications;
    sources.changes = &store.changes();
    sources.dailyMetrics = [&store](const QString& appID) -> std::function<DailyMetricsByDay()> {
        // The capture runs store.dailyRead at once, on the calling thread; the function handed to
        // the pool holds only the prepared read and not the store itself.
        return [read = store.dailyRead(appID)] { return read.read().daily; };
    };
    // The paths and digests are taken from the store here, so the function run on the pool has no
    // need to reach for the store.
    sources.reader = [paths = store.paths(), digests = store.fileDigests()](
                         const TrackedApp& app, const DailyMetricsByDay& daily) -> TerritoryReport::Reader {
        // An id that is not an app id gets a reader that answers every request with nothing, so it
        // is never combined with the store's paths.
        if (!DataPaths::isAppID(app.id))
            return [](auto&&...) { return std::optional<TerritoryReport::Read>(); };
        return TerritoryReportLoader::breakdownReader(paths, app.id, daily, digests);
    };
    // The daily map is copied into the reader, which is called after this function has returned
    // and its reference may be gone.
    sources.demoReader = [](const DailyMetricsByDay& daily) -> TerritoryReport::Reader {
        return
            [daily](const QString&, const QStringList& metrics, const QString& from, const QString& through) {
                DemoTerritoryBreakdown split = demoTerritoryBreakdown(metrics, from, through, daily);
                return std::optional(
                    TerritoryReport::Read{std::move(split.values), std::move(split.uncoveredDays)});
            };
    };
    return sources;
}

// Children made here without a parent get one when a layout or the table takes them in. `defaults`
// is kept by reference and must outlive the tab.
TerritoriesViewController::TerritoriesViewController(Sources sources, qsw::UserDefaults& defaults,
                                                     ScrollPositionTable& scrollPositions, QWidget* parent)
    : QWidget(parent),
      m_sources(std::move(sources)),
      m_defaults(defaults),
      m_model(new TerritoryTableModel(this)),
      m_loader(new TerritoryReportLoader(this)),
      m_content(new QWidget),
      m_rangePopup(new QComboBox),
      m_summary(new ElidedLabel(QString(), ColorRoles::dynamic(ColorRole::secondaryLabel))),
      m_map(new TerritoryMapView),
      m_caption(new ToneLabel(QString(), ColorRole::secondaryLabel)),
      m_table(new StripedTableView),
      m_header(new TimelineHeaderView),
      m_placeholder(new ToneLabel(QStringLiteral("Select an app in the sidebar"), ColorRole::secondaryLabel)),
      m_empty(new ToneLabel(QString(), ColorRole::secondaryLabel)) {
    // A saved range or column that is not recognised falls back to last30 or firstTimeDownloads.
    const UIState state = UIState::load(defaults);
    m_range = TerritoryReport::Range::fromRawValue(state.territoryRange.value_or(QString()))
                  .value_or(TerritoryReport::Range::last30);
    m_sort.column = TerritoryColumn::fromRawValue(state.territorySort.value_or(QString()))
                        .value_or(TerritoryColumn::firstTimeDownloads);
    // Only the column is saved, not the direction, so a new tab starts with the largest figures
    // first.
    m_sort.ascending = false;
    setAccessibleName(QStringLiteral("Territories"));
    setAutoFillBackground(true);

    // Header row: the range pop-up and the summary.
    for (TerritoryReport::Range range : TerritoryReport::Range::allCases())
        m_rangePopup->addItem(TerritoriesText::rangeTitle(range), range.rawValue());
    m_rangePopup->setAccessibleName(QStringLiteral("Range"));
    m_rangePopup->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // QComboBox emits activated only for the user's picks, so the setCurrentIndex calls in this
    // class start no load. It is emitted for the entry already chosen too, which therefore loads
    // again.
    connect(m_rangePopup, &QComboBox::activated, this, [this](int index) {
        if (const auto range = TerritoryReport::Range::fromRawValue(m_rangePopup->itemData(index).toString()))
            chooseRange(*range);
    });
    m_summary->setFont(uiFont(13));
    auto* headerRow = new QHBoxLayout;
    headerRow->setSpacing(12);
    headerRow->addWidget(m_rangePopup);
    headerRow->addWidget(m_summary, 1);

    // The map and its caption.
    connect(m_map, &TerritoryMapView::territorySelected, this, &TerritoriesViewController::mapSelected);
    m_map->tooltipProvider = [this](const QString& code) -> std::optional<TerritoryTooltip> {
        if (!m_app) return std::nullopt;
        return m_model->tooltip(code);
    };
    m_caption->setFont(uiFont(12));
    m_caption->setWordWrap(true);

    // The table.
    m_table->setModel(m_model);
    m_table->setHorizontalHeader(m_header);
    m_header->setModel(m_model);
    m_header->setReservesButtonSpace(false);
    // fitColumns gives the leftover width to the last shown section, which is the rightmost one
    // only while sections cannot be moved.
    m_header->setSectionsMovable(false);
    // A header that is not the table's own default starts out unclickable. With this and the
    // indicator shown, Qt flips the indicator on a click and emits sortIndicatorChanged.
    m_header->setSectionsClickable(true);
    m_header->setSortIndicatorShown(true);
    // fitColumns sizes the last column itself, and Qt's stretching would compete with it.
    m_header->setStretchLastSection(false);
    // Reads m_sort whenever the header asks, so the semibold title follows the sort without being
    // set again; the header only needs a repaint.
    m_header->sectionFont = [this](int section) {
        const auto column = TerritoryTableModel::metricColumn(section);
        return uiFont(12, column && *column == m_sort.column ? QFont::DemiBold : QFont::Normal);
    };
    // Starting widths and limits; fitColumns replaces both for the shown columns.
    for (int section = 0; section < TerritoryTableModel::sectionCount; ++section) {
        m_header->resizeSection(section, TerritoryTableModel::width(section));
        m_header->setSectionLimits(section, TerritoryTableModel::minimumWidth(section), std::nullopt);
    }
    m_header->setFixedHeight(m_header->sizeHint().height() + 3);
    // This signal also fires when code moves the indicator, which is why the setSortIndicator
    // calls below block the header's signals.
    connect(m_header, &QHeaderView::sortIndicatorChanged, this,
            [this](int section, Qt::SortOrder order) { headerClicked(section, order); });
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setDefaultSectionSize(24);
    m_table->setShowGrid(false);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_table->setFrameShape(QFrame::NoFrame);
    m_table->setItemDelegate(new TerritoryCellDelegate(m_table));
    m_table->setMinimumHeight(140);
    m_table->setAccessibleName(QStringLiteral("Territories table"));
    // The viewport, not the table, is watched because its width is what the columns can fill; it
    // also changes when a vertical scroll bar comes or goes.
    m_table->viewport()->installEventFilter(this);
    // Must come after setModel, which gives the table a new selection model.
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { tableSelectionChanged(); });
    // The restorer works on the target, so the target is made first; by their order in the class
    // it is also destroyed last.
    m_scrollTarget = std::make_unique<ScrollAreaTarget>(m_table);
    m_scrollRestorer = std::make_unique<ScrollRestorer>(scrollPositions, *m_scrollTarget);

    auto* stack = new QVBoxLayout(m_content);
    // layoutMap subtracts the left and right margins as 40; change the two together.
    stack->setContentsMargins(20, 12, 20, 20);
    stack->setSpacing(12);
    stack->addLayout(headerRow);
    stack->addWidget(m_map);
    stack->addWidget(m_caption);
    stack->addWidget(m_table, 1);

    for (ToneLabel* label : {m_placeholder, m_empty}) {
        label->setFont(uiFont(15));
        label->setAlignment(Qt::AlignCenter);
    }
    m_empty->setWordWrap(true);
    m_empty->setMaximumWidth(420);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(m_content, 1);
    root->addWidget(m_placeholder, 1, Qt::AlignCenter);
    root->addWidget(m_empty, 1, Qt::AlignCenter);

    m_loader->onReport = [this](const QString& appID, TerritoryReport::Range,
                                const std::optional<TerritoryReport>& report) {
        apply(report, appID, m_loaderGeneration);
    };
    if (m_sources.changes)
        connect(m_sources.changes, &DataStoreChanges::metricsChanged, this,
                [this](const std::optional<QString>& appID) {
                    // A change without an app id may concern any app, so it reloads too; one that
                    // names another app is ignored.
                    if (!m_app || (appID && *appID != m_app->id)) return;
                    reload();
                });

    m_rangePopup->setCurrentIndex(m_rangePopup->findData(m_range.rawValue()));
    m_content->hide();
    m_empty->hide();
    setApp(std::nullopt);
}

// Defined here because the unique_ptr members need the full type of ScrollAreaTarget, which the
// header only declares.
TerritoriesViewController::~TerritoriesViewController() {}

// Out of line, like the three accessors after it, because turning the pointer into a QLabel needs
// the label's full type.
QLabel* TerritoriesViewController::summaryLabel() const {
    return m_summary;
}

QLabel* TerritoriesViewController::captionLabel() const {
    return m_caption;
}

QLabel* TerritoriesViewController::placeholderLabel() const {
    return m_placeholder;
}

QLabel* TerritoriesViewController::emptyLabel() const {
    return m_empty;
}

bool TerritoriesViewController::isLoading() const {
    return m_loader->isLoading();
}

// Apps are compared by id. A fresh record of the same app keeps the figures and scroll position on
// screen while it reloads; another app clears them first.
void TerritoriesViewController::setApp(const std::optional<TrackedApp>& app) {
    const bool changed =
        (app ? std::optional(app->id) : std::nullopt) != (m_app ? std::optional(m_app->id) : std::nullopt);
    if (changed) {
        // The old position is stored while m_app still names the old app, under a key such as
        // "territories|123" for id 123. The new app's key only waits here: its rows do not exist
        // until apply has shown them.
        if (m_app) m_scrollRestorer->remember(QStringLiteral("territories|") + m_app->id);
        m_scrollRestorer->pendingKey =
            app ? std::optional(QStringLiteral("territories|") + app->id) : std::nullopt;
    }
    m_app = app;
    m_placeholder->setVisible(!app);
    if (!app) {
        m_content->hide();
        m_empty->hide();
        return;
    }
    // After m_app is set, because clearShown takes the currency from it.
    if (changed) clearShown();
    reload();
}

// Does nothing without an app. The report on screen stays until the new one arrives, unless setApp
// has cleared it.
void TerritoriesViewController::reload() {
    if (!m_app) return;
    const quint64 generation = ++m_generation;
    TerritoryReportLoader::Source source;
    if (m_sources.dailyMetrics) source.daily = m_sources.dailyMetrics(m_app->id);
    // The demo app uses its own reader when there is one and otherwise the stored breakdowns like
    // any app. That second reader copies the app, since it runs on the pool while m_app may change
    // on the main thread.
    if (m_app->isDemo.value_or(false) && m_sources.demoReader)
        source.reader = m_sources.demoReader;
    else if (m_sources.reader)
        source.reader = [reader = m_sources.reader, app = *m_app](const DailyMetricsByDay& daily) {
            return reader(app, daily);
        };
    m_loaderGeneration = generation;
    m_loader->load(m_app->id, m_range, std::move(source));
}

// A report for an app no longer shown is dropped. No report, or one without columns or rows, shows
// the empty text in place of the content.
void TerritoriesViewController::apply(const std::optional<TerritoryReport>& report, const QString& appID,
                                      quint64 generation) {
    if (generation != m_generation || !m_app || m_app->id != appID) return;
    m_report = report;
    const bool hasData = report && !report->columns.isEmpty() && !report->rows.isEmpty();
    m_content->setVisible(hasData);
    m_empty->setVisible(!hasData);
    m_empty->setText(kEmptyText);
    if (!hasData) {
        // Nothing to scroll, so the waiting position is given up and cannot move the table at some
        // later load.
        m_scrollRestorer->pendingKey.reset();
        return;
    }
    // The sorted column may be absent from this report. If firstTimeDownloads is there it takes
    // over, else the first column, which exists because hasData requires one. The replacement is
    // not saved, so the user's stored choice survives.
    if (!report->columns.contains(m_sort.column))
        m_sort.column = report->columns.contains(TerritoryColumn::firstTimeDownloads)
                            ? TerritoryColumn(TerritoryColumn::firstTimeDownloads)
                            : report->columns.first();
    for (TerritoryColumn column : TerritoryColumn::allCases())
        m_table->setColumnHidden(TerritoryTableModel::section(column), !report->columns.contains(column));
    // Without a previous period there is nothing to compare with, so the change column goes.
    m_table->setColumnHidden(TerritoryTableModel::changeSection, !report->previousPeriod);
    fitColumns();
    showReport();
    m_table->updateScrollRange();
    // Last, because a scroll bar limits its value to its range: the rows and the range must be in
    // place before an old offset can be reached.
    m_scrollRestorer->restoreIfPending();
}

// Keeps one app's figures from standing under another's name during a load. Clearing the map's
// code also stops showReport from carrying the old selection over.
void TerritoriesViewController::clearShown() {
    m_report.reset();
    m_model->setReport(std::nullopt, m_app ? m_app->currency : QStringLiteral("USD"));
    m_map->setSelectedCode(std::nullopt);
    m_map->setValues({});
    m_map->setScale(TerritoryMapScale::fromValues({}, m_sort.column.kind()));
    m_summary->setText(QString());
    m_caption->setText(QString());
}

void TerritoriesViewController::showReport() {
    if (!m_report || !m_app) return;
    // Read before the model is refilled: should that empty the table's selection,
    // tableSelectionChanged would clear the map's code as well.
    const std::optional<QString> selected = m_map->selectedCode();
    const QString currency = m_app->currency;
    m_model->setReport(m_report, currency);
    m_model->setSort(m_sort.column, m_sort.ascending);
    {
        // Unblocked, the new indicator would come back through headerClicked as if the user had
        // clicked, and that calls this method again.
        const QSignalBlocker blocker(m_header);
        m_header->setSortIndicator(TerritoryTableModel::section(m_sort.column),
                                   m_sort.ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    }
    // The titles' weight depends on m_sort, so they are redrawn.
    m_header->viewport()->update();

    QHash<QString, double> values;
    QList<double> figures;
    for (const TerritoryReport::Row& row : m_report->rows) {
        // A territory with no figure in the sorted column is left out rather than counted as 0.
        // Rows with 40, none and 0 give the map two values and the scale the figures 40 and 0.
        const auto it = row.current.constFind(m_sort.column);
        if (it == row.current.constEnd()) continue;
        values.insert(row.code, *it);
        figures.append(*it);
    }
    m_map->setCurrency(currency);
    m_map->setValues(values);
    m_map->setScale(TerritoryMapScale::fromValues(figures, m_sort.column.kind()));
    // Selects by code again, as the row may have moved; a code without a row leaves the table
    // unselected.
    mapSelected(selected);
    m_summary->setText(TerritoriesText::summary(*m_report, TerritoriesText::currentYear()));
    m_caption->setText(
        TerritoriesText::caption(m_sort.column, m_report->uncoveredDays.value(m_sort.column, 0)));
}

// Also brings the pop-up into line when the call did not come from it.
void TerritoriesViewController::chooseRange(TerritoryReport::Range range) {
    m_range = range;
    m_rangePopup->setCurrentIndex(m_rangePopup->findData(range.rawValue()));
    UIState::setTerritoryRange(range, m_defaults);
    reload();
}

void TerritoriesViewController::headerClicked(int section, Qt::SortOrder order) {
    const auto column = TerritoryTableModel::metricColumn(section);
    // Qt has already moved the indicator when this runs, so it has to be put back, again with
    // signals blocked.
    if (!column) {
        // Not a sortable column: the indicator stays on the sorted one.
        const QSignalBlocker blocker(m_header);
        m_header->setSortIndicator(TerritoryTableModel::section(m_sort.column),
                                   m_sort.ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
        return;
    }
    // m_sort settles the direction, which may differ from the one Qt asked for; showReport then
    // sets the indicator to match. The column is saved only when this returns true.
    if (m_sort.headerClicked(*column, order == Qt::AscendingOrder))
        UIState::setTerritorySort(*column, m_defaults);
    showReport();
    // The sorted column's title is set semibold: its column may need more room.
    fitColumns();
}

void TerritoriesViewController::mapSelected(const std::optional<QString>& code) {
    m_map->setSelectedCode(code);
    const auto row = code ? m_model->rowOf(*code) : std::nullopt;
    if (!row) {
        m_table->clearSelection();
        return;
    }
    // Rows widens the single index to its whole row, which selectedRows in tableSelectionChanged
    // needs: it lists only fully selected rows. That handler then sets the same code on the map.
    m_table->selectionModel()->select(m_model->index(*row, 0),
                                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_table->scrollTo(m_model->index(*row, 0));
}

void TerritoriesViewController::tableSelectionChanged() {
    const QModelIndexList rows = m_table->selectionModel()->selectedRows();
    std::optional<QString> code;
    // The bound check covers a selection that outlasts the rows it pointed to.
    if (!rows.isEmpty() && rows.first().row() < m_model->rows().size())
        code = m_model->rows()[rows.first().row()].code;
    m_map->setSelectedCode(code);
}

QString TerritoriesViewController::screenDescription() const {
    return TerritoriesText::screenDescription(m_report, m_range, m_sort.column);
}

void TerritoriesViewController::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutMap();
}

bool TerritoriesViewController::eventFilter(QObject* watched, QEvent* event) {
    // Only watches: the event is passed on, so the viewport still handles its own resize.
    if (watched == m_table->viewport() && event->type() == QEvent::Resize) fitColumns();
    return QWidget::eventFilter(watched, event);
}

// The shown columns share the table's width in proportion to their natural widths, never narrower
// than their natural width or than their header needs.
void TerritoriesViewController::fitColumns() {
    QList<int> shown;
    QList<int> widths;
    int natural = 0;
    for (int section = 0; section < TerritoryTableModel::sectionCount; ++section) {
        if (m_table->isColumnHidden(section)) continue;
        shown.append(section);
        // The needed width includes the header title, which grows when it turns semibold.
        widths.append(std::max(TerritoryTableModel::width(section), m_header->sectionWidthNeeded(section)));
        natural += widths.last();
    }
    if (shown.isEmpty() || natural <= 0) return;
    // Needs of 100, 80 and 60 make 240. A viewport of 500 gives a factor of about 2.08 and widths
    // of 208, 166 and 126; one of 200 keeps the factor at 1, and the table scrolls sideways.
    const double factor = std::max(1.0, double(m_table->viewport()->width()) / natural);
    int used = 0;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const int section = shown[i];
        // Rounding down leaves a few pixels over, and the last column takes them so that the row
        // ends at the edge.
        const int width = i + 1 < shown.size() ? int(std::floor(widths[i] * factor))
                                               : std::max(widths[i], m_table->viewport()->width() - used);
        // The column's need becomes its lower limit, so dragging cannot make it narrower.
        m_header->setSectionLimits(section, widths[i], std::nullopt);
        m_header->resizeSection(section, width);
        used += width;
    }
}

// The map follows the width, up to half the tab's height and never under 160. With an aspect of 2,
// a tab of 440 by 600 gives 400 / 2 + 30 = 230, while 840 by 600 wants 430 and gets 300.
void TerritoriesViewController::layoutMap() {
    const double width = std::max(0, this->width() - 40);
    const double wanted = width / mapAspect() + 30;
    // At least 160, since std::clamp is undefined when its upper bound is below its lower one, as
    // it would be in a tab under 320 high.
    const double ceiling = std::max(160.0, 0.5 * height());
    m_map->setFixedHeight(int(std::clamp(wanted, 160.0, ceiling)));
}

}  // namespace orv
