/*
 * Joins the timeline's table, header, model and delegate, turns clicks, drags and menu picks into
 * signals, and manages column order, visibility and widths. Logical section 0 is the period column
 * and section i + 1 is catalogue entry i, whatever the visual order. Stored widths are applied
 * first, then fitColumns() raises them to what header and content need, and stretchLastColumn()
 * gives leftover room to the last shown column. The header reports moves and resizes made here
 * just like the user's, so m_adjustingColumns and m_applyingWidths mark them for the handlers to
 * ignore.
 */
#include "app/ViewControllers/Dashboard/TimelineTableController.h"

#include <QEvent>
#include <QMenu>
#include <QScrollBar>

#include "app/Models/Common/UIState.h"
#include "app/Models/Dashboard/EventsInTablesPreference.h"
#include "app/Models/Dashboard/TimelineColumnSpec.h"
#include "app/Models/Dashboard/TimelineTableModel.h"
#include "app/Views/Common/InfoPopoverWindow.h"
#include "app/Views/Common/TimelineHeaderView.h"
#include "app/Views/Common/Typography.h"
#include "app/Views/Dashboard/TimelineCellDelegate.h"
#include "app/Views/Dashboard/TimelineTableView.h"

namespace orv {

namespace {

// Qt menus take a single ampersand as the mark of a shortcut letter and hide it; a doubled one is
// shown literally, so "A & B" is passed as "A && B".
QString menuText(QString text) {
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// A disabled action serves as the heading, so it can be neither picked nor triggered.
QAction* heading(QMenu* menu, const QString& title) {
    QAction* action = menu->addAction(menuText(title));
    action->setEnabled(false);
    return action;
}

}  // namespace

TimelineTableController::TimelineTableController(qsw::UserDefaults& defaults, QObject* parent)
    : QObject(parent), m_defaults(defaults), m_availableColumns([] {
          // Every catalogue column starts as available; buildHeaderMenu() offers only the ids in
          // this list.
          QStringList ids;
          for (const TimelineColumnSpec& spec : TimelineColumnSpec::catalogue()) ids.append(spec.id);
          return ids;
      }()) {
    // The table has no parent until a host embeds it, which is why the destructor checks for one.
    m_table = new TimelineTableView();
    m_header = new TimelineHeaderView(m_table);
    m_table->setHorizontalHeader(m_header);
    m_model = new TimelineTableModel(this);
    // A column's measured content holds until the model's texts change: the model is reset for new
    // rows, a mode or the events shown, and says which columns changed for a currency.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { m_contentWidths.clear(); });
    // A change over columns 2 to 4 drops those three entries, and the next fitColumns() measures
    // only the dropped ones again.
    connect(m_model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                for (int column = topLeft.column(); column <= bottomRight.column(); ++column)
                    m_contentWidths.remove(column);
            });
    m_model->setShowsEvents(EventsInTablesPreference::showEventsInTables(m_defaults));
    m_table->setTimelineModel(m_model);
    m_delegate = new TimelineCellDelegate(this);
    m_table->setItemDelegate(m_delegate);

    // These are starting limits: fitColumns() later replaces them for shown columns with limits
    // that also respect header and content. The period column has no maximum.
    m_header->setSectionLimits(0, periodColumnMinimumWidth, std::nullopt);
    const auto& catalogue = TimelineColumnSpec::catalogue();
    for (qsizetype i = 0; i < catalogue.size(); ++i) {
        const auto& spec = catalogue[i];
        std::optional<int> maximum;
        if (spec.maxWidth) maximum = int(*spec.maxWidth);
        m_header->setSectionLimits(int(i) + 1, int(spec.minWidth), maximum);
    }

    QPointer<TimelineTableController> self(this);
    // An id without a catalogue spec gets no graph button, and the callback below gives it no help
    // text.
    m_header->isGraphable = [](const QString& id) { return TimelineColumnSpec::spec(id) != nullptr; };
    m_header->infoText = [](const QString& id) -> std::optional<QString> {
        const TimelineColumnSpec* spec = TimelineColumnSpec::spec(id);
        return spec ? spec->info : std::nullopt;
    };
    connect(m_header, &TimelineHeaderView::graphButtonPressed, this, [this](int logical) {
        if (const TimelineColumnSpec* spec = TimelineColumnSpec::spec(m_model->columnID(logical)))
            Q_EMIT graphRequested(spec->column);
    });
    connect(m_header, &TimelineHeaderView::infoButtonPressed, this, &TimelineTableController::showInfo);
    m_header->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_header, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // A position beyond the last section gives -1; the menu then has only the items that need
        // no column.
        const int logical = m_header->logicalIndexAt(pos);
        QMenu* menu = buildHeaderMenu(logical >= 0 ? std::optional<int>(logical) : std::nullopt, m_table);
        // popup() returns at once and a new menu is built for each request, so the menu must
        // delete itself on closing.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(m_header->viewport()->mapToGlobal(pos));
    });
    connect(m_table, &TimelineTableView::menuKeyPressed, this, [this] {
        // From the keyboard the current cell's column stands for the clicked one, so its graph and
        // card items are reachable without a mouse.
        const int column = m_table->currentIndex().column();
        // The test leaves out both -1, when there is no current cell, and 0, the period column.
        QMenu* menu = buildHeaderMenu(column > 0 ? std::optional<int>(column) : std::nullopt, m_table);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(m_header->mapToGlobal(QPoint(8, m_header->height())));
    });
    connect(m_table, &TimelineTableView::bodyContextMenuRequested, this,
            [this](int tableRow, const QPoint& globalPos) {
                QMenu* menu = buildBodyMenu(tableRow, m_table);
                // Outside daily mode with no graphable column shown there is nothing to offer.
                // Such a menu is never opened, so it would never close and delete itself.
                if (menu->isEmpty()) {
                    delete menu;
                    return;
                }
                menu->setAttribute(Qt::WA_DeleteOnClose);
                menu->popup(globalPos);
            });
    connect(m_table, &TimelineTableView::rowClicked, this, &TimelineTableController::rowClicked);
    connect(m_table, &TimelineTableView::keyboardSelectionChanged, this,
            &TimelineTableController::rowClicked);
    connect(m_table, &TimelineTableView::blankClicked, this, &TimelineTableController::blankClicked);
    connect(m_table, &TimelineTableView::rowsDragged, this, [this](int anchor, int other) {
        // Table rows and period rows are numbered separately, and a negative index means the table
        // row stands for no period. The drag is passed on only when both ends map to a period.
        const int a = m_model->rowIndex(anchor);
        const int b = m_model->rowIndex(other);
        if (a >= 0 && b >= 0) Q_EMIT rowsDragged(a, b);
    });
    connect(m_header, &QHeaderView::sectionMoved, this, [this] { columnMoved(); });
    m_table->viewport()->installEventFilter(this);
    m_viewport = m_table->viewport();
    connect(m_header, &QHeaderView::sectionResized, this,
            [this](int logical) { sectionResizedByUser(logical); });

    // Each resize restarts this single-shot timer, so a drag that reports many sizes leads to one
    // save, after the last of them.
    m_widthSave.setSingleShot(true);
    m_widthSave.setInterval(widthSaveDelayMs);
    connect(&m_widthSave, &QTimer::timeout, this, &TimelineTableController::saveColumnWidths);

    // All catalogue columns start hidden until ids are passed in. The stored widths are applied to
    // hidden sections too, so they are there when a column is shown.
    setVisibleColumns({});
    applyStoredWidths();
}

TimelineTableController::~TimelineTableController() {
    // The popover is created without a parent, so it does not go away with the controller by
    // itself.
    if (m_infoWindow) m_infoWindow->dismiss();
    // The host usually owns the table once embedded; an unembedded one goes with the controller.
    if (m_table && !m_table->parent()) delete m_table;
}

// ---- rows and settings ----

void TimelineTableController::setRows(QList<PeriodRow> rows, QList<QString> texts) {
    // QList shares its buffer between copies, so the same address and size mean the very rows
    // already shown, without comparing them one by one. A copy that was modified has its own
    // buffer and passes. An empty list always passes.
    const QList<PeriodRow>& shown = m_model->rows();
    if (!rows.isEmpty() && rows.constData() == shown.constData() && rows.size() == shown.size()) return;
    m_model->setRows(std::move(rows), std::move(texts));
    fitColumns();
}

const QList<PeriodRow>& TimelineTableController::rows() const {
    return m_model->rows();
}

void TimelineTableController::setMode(TimelineMode mode) {
    // The dashboard sets every part at each showing: an unchanged part leaves the widths as fitted.
    if (mode == m_model->mode()) return;
    m_model->setMode(mode);
    fitColumns();
}

TimelineMode TimelineTableController::mode() const {
    return m_model->mode();
}

void TimelineTableController::setCurrency(const QString& currency) {
    if (currency == m_model->currency()) return;
    m_model->setCurrency(currency);
    fitColumns();
}

void TimelineTableController::setShowsEvents(bool shows) {
    if (shows == m_model->showsEvents()) return;
    // Changing the setting resets the model, which clears the selection, so the selected rows must
    // be read first. Afterwards only their row numbers are used, and those beyond the new end are
    // dropped.
    const QModelIndexList selected = m_table->selectionModel()->selectedRows();
    m_model->setShowsEvents(shows);
    for (const QModelIndex& index : selected)
        if (index.row() < m_model->rowCount())
            m_table->selectionModel()->select(m_model->index(index.row(), 0),
                                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // The period column shows the event lines or no longer does.
    fitColumns();
}

void TimelineTableController::setSection(TimelineSection section) {
    if (section == m_section) return;
    // A pending save is made now, while m_section still names the old section; left to the timer,
    // it would store widths under the new one.
    m_widthSave.stop();
    saveColumnWidths();
    m_section = section;
    applyStoredWidths();
}

void TimelineTableController::setSelectionSpans(std::optional<Span> a, std::optional<Span> b) {
    m_spanA = a;
    m_spanB = b;
    refreshSelectionTint();
}

void TimelineTableController::refreshSelectionTint() {
    m_table->setSelectionSpans(m_spanA, m_spanB);
}

void TimelineTableController::reloadKeepingSelection() {
    const QModelIndexList selected = m_table->selectionModel()->selectedRows();
    // The model gets its own rows again to force a reset. setRows() of this class would return
    // early, since they are the rows already shown.
    m_model->setRows(m_model->rows());
    QItemSelection kept;
    for (const QModelIndex& index : selected)
        if (index.row() < m_model->rowCount())
            kept.select(m_model->index(index.row(), 0),
                        m_model->index(index.row(), m_model->columnCount() - 1));
    // The rows are gathered into one selection and set in a single step, so the selection model
    // goes from the old state to the kept one without passing through each row.
    if (!kept.isEmpty()) m_table->selectionModel()->select(kept, QItemSelectionModel::ClearAndSelect);
}

std::optional<QRect> TimelineTableController::rectOfRow(int rowIndex, const QWidget* in) const {
    const int tableRow = m_model->tableRow(rowIndex);
    // No rectangle is given for a row that is not in the table or is scrolled fully out of view. A
    // partly visible row gets its full rectangle, which may reach past the viewport.
    if (tableRow < 0 || !in) return std::nullopt;
    const QRect rect(0, m_table->rowViewportPosition(tableRow), m_table->viewport()->width(),
                     m_table->rowHeight(tableRow));
    if (!rect.intersects(m_table->viewport()->rect())) return std::nullopt;
    // Going through global coordinates lets the target be any widget, not only an ancestor of the
    // table.
    const QPoint topLeft = in->mapFromGlobal(m_table->viewport()->mapToGlobal(rect.topLeft()));
    return QRect(topLeft, rect.size());
}

void TimelineTableController::rowClicked(int tableRow, Qt::KeyboardModifiers modifiers) {
    const int index = m_model->rowIndex(tableRow);
    if (index < 0) return;
    // Control and Meta count alike, because Qt swaps the two on macOS.
    Q_EMIT rowToggled(index, modifiers & Qt::ShiftModifier,
                      bool(modifiers & (Qt::ControlModifier | Qt::MetaModifier)));
}

// ---- columns ----

QList<QPair<QString, GraphableColumn>> TimelineTableController::visibleGraphableColumns() const {
    // The result follows the order of m_visibleColumns, so graph menus list the columns as the
    // table shows them.
    QList<QPair<QString, GraphableColumn>> out;
    for (const QString& id : m_visibleColumns)
        if (const TimelineColumnSpec* spec = TimelineColumnSpec::spec(id))
            out.append({spec->title, spec->column});
    return out;
}

void TimelineTableController::setVisibleColumns(const QStringList& ids) {
    m_visibleColumns = ids;
    // Hiding a section makes the header emit sectionResized, and moving one emits sectionMoved;
    // the flag keeps both handlers from taking this for the user's doing.
    m_adjustingColumns = true;
    bool changed = false;
    const auto& catalogue = TimelineColumnSpec::catalogue();
    for (qsizetype i = 0; i < catalogue.size(); ++i) {
        const int logical = int(i) + 1;
        const bool shown = ids.contains(catalogue[i].id);
        if (shown != !m_header->isSectionHidden(logical)) {
            m_header->setSectionHidden(logical, !shown);
            changed = true;
        }
    }
    // The full visual order is the period column, the requested ids, then the remaining catalogue
    // columns, which are hidden. With a catalogue of A, B, C, D, the ids C, A give period, C, A,
    // B, D. Unknown and repeated ids are skipped.
    QStringList wanted = {TimelineTableModel::periodColumnID()};
    for (const QString& id : ids)
        if (m_model->columnOf(id) >= 0 && !wanted.contains(id)) wanted.append(id);
    for (const TimelineColumnSpec& spec : catalogue)
        if (!wanted.contains(spec.id)) wanted.append(spec.id);
    // Working from the left, every position before this one is already right, so a move shifts
    // only later sections. From period, A, B, C, D to the order above, moving C from 3 to 1 is
    // enough.
    for (qsizetype position = 0; position < wanted.size(); ++position) {
        const int logical = m_model->columnOf(wanted[position]);
        const int visual = m_header->visualIndex(logical);
        if (visual != position) {
            m_header->moveSection(visual, int(position));
            changed = true;
        }
    }
    m_adjustingColumns = false;
    // The same columns in the same order keep the widths the rows were fitted to.
    if (changed) fitColumns();
}

void TimelineTableController::fitColumns() {
    // Every shown column is at least as wide as its header (title, buttons) and its widest content;
    // a narrower stored width is raised, never saved back.
    const bool applying = std::exchange(m_applyingWidths, true);
    const auto& catalogue = TimelineColumnSpec::catalogue();
    for (int logical = 0; logical < m_model->columnCount(); ++logical) {
        if (m_header->isSectionHidden(logical)) continue;
        // Section 0 has no catalogue entry, so its floor comes from the constant and it stays
        // without a maximum.
        const TimelineColumnSpec* spec = logical > 0 ? &catalogue[logical - 1] : nullptr;
        const int floor = spec ? int(spec->minWidth) : periodColumnMinimumWidth;
        auto content = m_contentWidths.constFind(logical);
        if (content == m_contentWidths.cend())
            content = m_contentWidths.insert(logical, TimelineCellDelegate::contentWidth(*m_model, logical));
        // With a floor of 60, a header that needs 85 and content of 72, the column needs 85. A
        // maximum of 80 in the spec is then raised to 85, so the upper limit never falls below the
        // lower one.
        const int needed = std::max({floor, m_header->sectionWidthNeeded(logical), *content});
        std::optional<int> maximum;
        if (spec && spec->maxWidth) maximum = std::max(int(*spec->maxWidth), needed);
        m_header->setSectionLimits(logical, needed, maximum);
    }
    // The earlier value is put back and not simply false, so a caller that had already set the
    // flag keeps its protection.
    m_applyingWidths = applying;
    stretchLastColumn();
}

void TimelineTableController::unstretchLastColumn() {
    const bool applying = std::exchange(m_applyingWidths, true);
    // Takes back only the extra room: a column of 120 stretched by 80 to 200 returns to 120, or to
    // 130 if its minimum has risen to that.
    if (m_stretchedLogical >= 0 && m_stretchedLogical < m_header->count() &&
        !m_header->isSectionHidden(m_stretchedLogical))
        m_header->resizeSection(m_stretchedLogical,
                                std::max(m_header->sectionMinimum(m_stretchedLogical),
                                         m_header->sectionSize(m_stretchedLogical) - m_stretchExtra));
    m_stretchedLogical = -1;
    m_stretchExtra = 0;
    m_applyingWidths = applying;
}

void TimelineTableController::stretchLastColumn() {
    // The old stretch must go first, or its extra would count as the column's own width in the sum
    // below.
    unstretchLastColumn();
    const bool applying = std::exchange(m_applyingWidths, true);
    int last = -1;
    int used = 0;
    for (int visual = 0; visual < m_header->count(); ++visual) {
        const int logical = m_header->logicalIndex(visual);
        if (m_header->isSectionHidden(logical)) continue;
        last = logical;
        used += m_header->sectionSize(logical);
    }
    // With a viewport of 800 and 700 in use, a last column of 150 grows to 250. If the viewport
    // then shrinks to 760, it first returns to 150 and grows to 210. With no room left, nothing is
    // stretched.
    const int room = m_table->viewport()->width() - used;
    if (last >= 0 && room > 0) {
        // The stretched column may outgrow its own maximum while it fills the table.
        m_header->setSectionLimits(last, m_header->sectionMinimum(last), std::nullopt);
        const int before = m_header->sectionSize(last);
        m_header->resizeSection(last, before + room);
        m_stretchedLogical = last;
        // The extra is measured after the resize, so it holds what the header really granted and
        // can be taken back exactly.
        m_stretchExtra = m_header->sectionSize(last) - before;
    }
    m_applyingWidths = applying;
}

bool TimelineTableController::eventFilter(QObject* watched, QEvent* event) {
    // Compared with the viewport kept at installation: while the table is being destroyed its viewport
    // still sends events, and the table can no longer be asked for it.
    if (watched == m_viewport && event->type() == QEvent::Resize) stretchLastColumn();
    return QObject::eventFilter(watched, event);
}

void TimelineTableController::toggleColumn(const QString& id) {
    QStringList next = m_visibleColumns;
    if (next.contains(id)) {
        next.removeAll(id);
    } else {
        // A column switched on goes to the end of the shown ones.
        next.append(id);
    }
    setVisibleColumns(next);
    // setVisibleColumns() emits nothing itself, so only changes the user makes here or by dragging
    // are announced.
    Q_EMIT columnsChanged(m_visibleColumns);
}

void TimelineTableController::columnMoved() {
    if (m_adjustingColumns) return;
    // The period column always stays first. The flag is needed because moving it back emits
    // sectionMoved again and would re-enter this method.
    if (m_header->visualIndex(0) != 0) {
        m_adjustingColumns = true;
        m_header->moveSection(m_header->visualIndex(0), 0);
        m_adjustingColumns = false;
    }
    QStringList current;
    for (int visual = 0; visual < m_header->count(); ++visual) {
        const int logical = m_header->logicalIndex(visual);
        if (logical == 0 || m_header->isSectionHidden(logical)) continue;
        current.append(m_model->columnID(logical));
    }
    // Another column may be last now.
    stretchLastColumn();
    // If the period column was dragged behind A, moving it back restores the old order; the lists
    // are equal and no change is announced.
    if (current == m_visibleColumns) return;
    m_visibleColumns = current;
    Q_EMIT columnsChanged(m_visibleColumns);
}

// ---- widths ----

void TimelineTableController::applyStoredWidths() {
    // The extra belongs to the widths about to be replaced; taken back later, it would be
    // subtracted from a newly applied width.
    unstretchLastColumn();
    m_applyingWidths = true;
    const UIState::Widths stored = UIState::timelineColumnWidths(m_section, m_defaults);
    // A column without a stored width uses its default, rounded to whole pixels.
    const auto width = [&](const QString& id, double fallback) {
        const auto it = stored.find(id);
        return int(std::lround(it != stored.end() ? it->second : fallback));
    };
    m_header->resizeSection(0, std::max(width(TimelineTableModel::periodColumnID(), periodColumnDefaultWidth),
                                        m_header->sectionMinimum(0)));
    const auto& catalogue = TimelineColumnSpec::catalogue();
    for (qsizetype i = 0; i < catalogue.size(); ++i) {
        // Only the current section's columns have entries in the widths just read; the others keep
        // the size they have.
        if (catalogue[i].section != m_section) continue;
        const int logical = int(i) + 1;
        m_header->resizeSection(logical, std::max(width(catalogue[i].id, catalogue[i].defaultWidth),
                                                  m_header->sectionMinimum(logical)));
    }
    m_applyingWidths = false;
    fitColumns();
}

void TimelineTableController::sectionResizedByUser(int logical) {
    if (m_applyingWidths || m_adjustingColumns) return;
    // A drag of the stretched column gives it its own width; another column's drag changes the room
    // the stretched one fills.
    if (logical == m_stretchedLogical) {
        // Forgetting the extra makes the dragged width the column's own, so no later step
        // subtracts from it.
        m_stretchedLogical = -1;
        m_stretchExtra = 0;
    }
    // Run from the event loop, the stretch resizes sections only after the header has finished
    // reporting the current resize.
    QTimer::singleShot(0, this, [this] { stretchLastColumn(); });
    m_widthSave.start();
}

void TimelineTableController::saveColumnWidths() {
    // A hidden section keeps its width for when it is shown again; a resize while hidden stores it
    // there too, so sectionSize() alone would read 0 for it.
    const auto liveWidth = [&](int logical) {
        // The extra is left out, so a column of 150 stretched to 250 is saved as 150 and does not
        // grow with the window from one save to the next.
        if (!m_header->isSectionHidden(logical))
            return double(m_header->sectionSize(logical) -
                          (logical == m_stretchedLogical ? m_stretchExtra : 0));
        // Showing and hiding the section just to read its width emits resizes, which must not
        // start another save.
        m_applyingWidths = true;
        m_header->setSectionHidden(logical, false);
        const double w = m_header->sectionSize(logical);
        m_header->setSectionHidden(logical, true);
        m_applyingWidths = false;
        return w;
    };
    UIState::Widths widths;
    widths[TimelineTableModel::periodColumnID()] = liveWidth(0);
    const auto& catalogue = TimelineColumnSpec::catalogue();
    for (qsizetype i = 0; i < catalogue.size(); ++i)
        if (catalogue[i].section == m_section) widths[catalogue[i].id] = liveWidth(int(i) + 1);
    UIState::setTimelineColumnWidths(widths, m_section, m_defaults);
}

void TimelineTableController::resetColumnWidths() {
    // A pending save would write the present widths back soon after the reset.
    m_widthSave.stop();
    UIState::resetTimelineColumnWidths(m_section, m_defaults);
    applyStoredWidths();
}

// ---- menus ----

std::optional<int> TimelineTableController::combinedSelectionLength() const {
    // Without this return the limits below would keep their starting values and the subtraction
    // would overflow.
    if (!m_spanA && !m_spanB) return std::nullopt;
    int lo = INT_MAX;
    int hi = INT_MIN;
    for (const auto& span : {m_spanA, m_spanB}) {
        if (!span) continue;
        lo = std::min(lo, span->first);
        hi = std::max(hi, span->second);
    }
    // Both ends count, and so does a gap between the spans: 2 to 4 and 8 to 9 give 9 - 2 + 1 = 8.
    return hi - lo + 1;
}

QMenu* TimelineTableController::buildHeaderMenu(std::optional<int> clickedColumn, QWidget* parent) {
    auto* menu = new QMenu(parent);
    heading(menu, QStringLiteral("Show Columns"));
    for (const TimelineColumnSpec& spec : TimelineColumnSpec::catalogue()) {
        if (!m_availableColumns.contains(spec.id)) continue;
        QAction* action = menu->addAction(menuText(spec.title));
        action->setCheckable(true);
        action->setChecked(m_visibleColumns.contains(spec.id));
        action->setEnabled(true);
        const QString id = spec.id;
        connect(action, &QAction::triggered, this, [this, id] { toggleColumn(id); });
    }
    menu->addSeparator();
    QAction* reset = menu->addAction(QStringLiteral("Reset Column Widths"));
    // There is something to reset only once widths have been stored for this section.
    reset->setEnabled(!UIState::timelineColumnWidths(m_section, m_defaults).empty());
    connect(reset, &QAction::triggered, this, &TimelineTableController::resetColumnWidths);

    // Without a clicked column, or for one with no spec such as a click past the last section, the
    // graph and card items are left out.
    const TimelineColumnSpec* spec =
        clickedColumn ? TimelineColumnSpec::spec(m_model->columnID(*clickedColumn)) : nullptr;
    if (spec) {
        menu->addSeparator();
        // A single selected row is no range to graph, so from two rows on the wording changes to
        // the selection; no selection counts as 0.
        const bool overSelection = combinedSelectionLength().value_or(0) >= 2;
        QAction* graph = menu->addAction(menuText(
            QStringLiteral("Graph \u201C") + spec->title +
            (overSelection ? QStringLiteral("\u201D over selection") : QStringLiteral("\u201D (all data)"))));
        graph->setEnabled(true);
        const GraphableColumn column = spec->column;
        connect(graph, &QAction::triggered, this, [this, column] { Q_EMIT graphRequested(column); });
        QAction* pin = menu->addAction(QStringLiteral("Add as Card"));
        // The callback may be unset; the item then stays enabled.
        pin->setEnabled(!(isHighlightPinned && isHighlightPinned(spec->id)));
        const QString id = spec->id;
        connect(pin, &QAction::triggered, this, [this, id] { Q_EMIT pinHighlightRequested(id); });
    }
    return menu;
}

QMenu* TimelineTableController::buildBodyMenu(int tableRow, QWidget* parent) {
    auto* menu = new QMenu(parent);
    const PeriodRow* row = m_model->periodRow(tableRow);
    // An event needs one day, so the item appears only in daily mode and on a row that stands for
    // a period.
    if (m_model->mode() == TimelineMode::daily && row) {
        QAction* create = menu->addAction(QStringLiteral("Create a new event for this day"));
        create->setEnabled(true);
        // The day is copied because row points into the model, whose rows may be replaced while
        // the menu is open.
        const QString day = row->start;
        connect(create, &QAction::triggered, this, [this, day] { Q_EMIT createEventRequested(day); });
    }
    const auto columns = visibleGraphableColumns();
    if (!columns.isEmpty()) {
        // The separator is added only below the event item, so the menu never starts with one.
        if (!menu->isEmpty()) menu->addSeparator();
        heading(menu, combinedSelectionLength().value_or(0) >= 2 ? QStringLiteral("Graph Over Selection")
                                                                 : QStringLiteral("Graph All Data"));
        for (const auto& [title, column] : columns) {
            QAction* graph = menu->addAction(menuText(title));
            graph->setEnabled(true);
            const GraphableColumn graphed = column;
            connect(graph, &QAction::triggered, this, [this, graphed] { Q_EMIT graphRequested(graphed); });
        }
    }
    return menu;
}

// ---- help texts ----

void TimelineTableController::showInfo(const QString& columnID, const QRect& globalAnchor) {
    const TimelineColumnSpec* spec = TimelineColumnSpec::spec(columnID);
    if (!m_table->isVisible() || !spec || !spec->info) return;
    // A press on the open column's button reaches here only when the popover did not take it: close.
    if (m_infoWindow && m_infoColumnID == columnID) {
        m_infoWindow->dismiss();
        return;
    }
    if (m_infoWindow) m_infoWindow->dismiss();
    auto* popover = new InfoPopoverWindow(*spec->info);
    QPointer<TimelineHeaderView> header(m_header);
    // Lets the popover recognise a press on the button it was opened from. The guarded pointer
    // covers a header that is destroyed while the popover is still open.
    popover->isAnchorClick = [header, columnID](const QPoint& globalPos) {
        return header && header->infoButtonColumnID(globalPos) == columnID;
    };
    QPointer<InfoPopoverWindow> shown(popover);
    // When another column's help replaces this one, the old popover may report its closing after
    // the new one has been stored; the comparison keeps it from clearing the new one's state.
    connect(popover, &InfoPopoverWindow::closed, this, [this, shown] {
        if (m_infoWindow != shown) return;
        m_infoWindow.clear();
        m_infoColumnID.reset();
    });
    m_infoWindow = popover;
    m_infoColumnID = columnID;
    popover->show(m_table->window(), globalAnchor);
}

}  // namespace orv
