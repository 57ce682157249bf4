/*
 * Turns mouse and keyboard input on the timeline table into signals, and paints the two runs its
 * host hands back. A press stores its row and button state first, selectionChanged then reads that
 * state to report a sweep, and the release clears it and reports a click if no sweep took place.
 * The host answers through setSelectionSpans, which keeps the runs for painting and, unless a
 * press is under way, has selectSpans copy them into the item selection. Runs are in model row
 * indexes while the signals carry table rows, so the model converts between the two.
 */
#include "app/Views/Dashboard/TimelineTableView.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

#include "app/Models/Dashboard/TimelineTableModel.h"
#include "app/Views/Common/ColorRoles.h"
#include "platform/DayMath.h"

namespace orv {

namespace {

// Both ends belong to the run, so a span of 4 to 4 holds one row. An empty span holds none.
bool contains(const std::optional<TimelineTableView::Span>& span, int row) {
    return span && span->first <= row && row <= span->second;
}

}  // namespace

TimelineTableView::TimelineTableView(QWidget* parent) : QTableView(parent) {
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setShowGrid(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Without this the header would raise small model heights to the style's minimum section size.
    verticalHeader()->setMinimumSectionSize(1);
    setAccessibleName(QStringLiteral("Timeline"));
    // The runs are painted as tints (paintEvent); the style's own highlight of the selected rows would
    // paint the item selection instead, which may cover both runs and the rows between them.
    QPalette palette = this->palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::Highlight, Qt::transparent);
    setPalette(palette);
}

TimelineTableModel* TimelineTableView::timelineModel() const {
    return qobject_cast<TimelineTableModel*>(model());
}

void TimelineTableView::setTimelineModel(TimelineTableModel* model) {
    setModel(model);
    // Connected after setModel, so on a reset the view's own handling runs first and the heights
    // land on the new sections.
    connect(model, &QAbstractItemModel::modelReset, this, &TimelineTableView::applyRowHeights);
    applyRowHeights();
}

void TimelineTableView::applyRowHeights() {
    const TimelineTableModel* m = timelineModel();
    if (!m) return;
    for (int r = 0; r < m->rowCount(); ++r) setRowHeight(r, m->rowHeight(r));
}

void TimelineTableView::setSelectionSpans(std::optional<Span> a, std::optional<Span> b) {
    m_spanA = a;
    m_spanB = b;
    // While the mouse is down the press is still selecting (a sweep reads the item selection); the
    // release brings the item selection in line.
    if (!m_pressed) selectSpans();
    viewport()->update();
}

// Builds up to two full-width ranges and replaces the whole item selection with them; with no runs
// the selection ends up empty.
void TimelineTableView::selectSpans() {
    const TimelineTableModel* m = timelineModel();
    if (!m || !selectionModel()) return;
    QItemSelection rows;
    for (const auto& span : {m_spanA, m_spanB}) {
        if (!span) continue;
        // Row indexes count from the oldest row; table rows from the newest.
        const int top = m->tableRow(std::min(span->second, m->rowCount() - 1));
        // Both ends are clamped to the rows that exist. With 10 rows, a span of 7 to 12 becomes
        // indexes 7 to 9, which are table rows 2 to 0, hence the min and max below.
        const int bottom = m->tableRow(std::max(span->first, 0));
        if (top < 0 || bottom < 0) continue;
        rows.select(m->index(std::min(top, bottom), 0),
                    m->index(std::max(top, bottom), m->columnCount() - 1));
    }
    if (rows == selectionModel()->selection()) return;
    // select() calls selectionChanged before it returns. With m_pressed off, that call stops early
    // and this change is not reported as a sweep.
    const bool pressed = std::exchange(m_pressed, false);
    selectionModel()->select(rows, QItemSelectionModel::ClearAndSelect);
    m_pressed = pressed;
}

// Empty when there is no model, when the table row maps to no model row, or when neither run holds
// it.
std::optional<QColor> TimelineTableView::tint(int tableRow) const {
    const TimelineTableModel* m = timelineModel();
    if (!m) return std::nullopt;
    const int index = m->rowIndex(tableRow);
    if (index < 0) return std::nullopt;
    const Appearance appearance = ColorRoles::appearanceOf(this);
    if (contains(m_spanA, index)) {
        QColor c = ColorRoles::color(setARole, appearance);
        c.setAlphaF(0.14f);
        return c;
    }
    if (contains(m_spanB, index)) {
        QColor c = ColorRoles::color(setBRole, appearance);
        c.setAlphaF(0.16f);
        return c;
    }
    return std::nullopt;
}

// Compares a row with the newer one above it, so the top row has no divider. In monthly mode,
// December 2023 under January 2024 gets one; November under December does not.
bool TimelineTableView::drawsDivider(int tableRow) const {
    const TimelineTableModel* m = timelineModel();
    if (!m || tableRow <= 0) return false;
    const PeriodRow* row = m->periodRow(tableRow);
    const PeriodRow* above = m->periodRow(tableRow - 1);
    if (!row || !above) return false;
    switch (m->mode()) {
        case TimelineMode::monthly:
            return DayMath::year(row->start) != DayMath::year(above->start);
        case TimelineMode::daily:
            return DayMath::month(row->start) != DayMath::month(above->start);
        default:
            return false;
    }
}

// The inner block ends its painter before the base class opens another on the same viewport.
void TimelineTableView::paintEvent(QPaintEvent* event) {
    {
        // Tints and dividers span the whole row, beyond the last column too; the cells paint over them.
        QPainter p(viewport());
        const Appearance appearance = ColorRoles::appearanceOf(this);
        const QColor divider = ColorRoles::color(ColorRole::separator, appearance);
        const int first = rowAt(event->rect().top());
        int last = rowAt(event->rect().bottom());
        // rowAt gives -1 below the last row, so the loop then runs to the end of the table. If the
        // exposed area starts below the rows, first is -1 and nothing is drawn.
        if (last < 0) last = model() ? model()->rowCount() - 1 : -1;
        for (int r = std::max(first, 0); first >= 0 && r <= last; ++r) {
            const QRect band(0, rowViewportPosition(r), viewport()->width(), rowHeight(r));
            if (const auto color = tint(r)) p.fillRect(band, *color);
            if (drawsDivider(r)) p.fillRect(QRect(band.left(), band.top(), band.width(), 2), divider);
        }
    }
    QTableView::paintEvent(event);
}

// The press state must be in place before the base call, which changes the selection and so runs
// selectionChanged.
void TimelineTableView::mousePressEvent(QMouseEvent* event) {
    const int row = rowAt(event->position().toPoint().y());
    m_pressRow = row >= 0 ? std::optional<int>(row) : std::nullopt;
    m_pressed = event->button() == Qt::LeftButton;
    m_dragging = false;
    const bool plain = !(event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::MetaModifier));
    // A press with Shift, Control or Meta gets no anchor, so it reports no sweep, but its release
    // still counts as a click.
    m_anchor = plain && m_pressed ? m_pressRow : std::nullopt;
    QTableView::mousePressEvent(event);
}

void TimelineTableView::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
    QTableView::selectionChanged(selected, deselected);
    if (!m_anchor || !m_pressed) return;
    const QModelIndexList rows = selectionModel()->selectedRows();
    if (rows.isEmpty()) return;
    int lowest = rows.first().row();
    int highest = lowest;
    for (const QModelIndex& i : rows) {
        lowest = std::min(lowest, i.row());
        highest = std::max(highest, i.row());
    }
    const int anchor = *m_anchor;
    // The end away from the anchor: with anchor 5, selected rows 3 to 5 give 3, and rows 5 to 8
    // give 8. Back on row 5 alone, a running sweep reports 5 and 5 so the host can shrink its run;
    // a press that has not moved reports nothing.
    const int other = lowest < anchor ? lowest : std::max(highest, anchor);
    if (other != anchor) {
        m_dragging = true;
    } else if (!m_dragging) {
        return;
    }
    Q_EMIT rowsDragged(anchor, other);
}

void TimelineTableView::mouseReleaseEvent(QMouseEvent* event) {
    QTableView::mouseReleaseEvent(event);
    const bool wasClick = m_pressed && event->button() == Qt::LeftButton && !m_dragging;
    const auto pressRow = m_pressRow;
    // Cleared before the signals go out, so a host calling setSelectionSpans from its slot gets
    // the item selection updated at once.
    m_anchor.reset();
    m_dragging = false;
    m_pressed = false;
    m_pressRow.reset();
    if (!wasClick) {
        selectSpans();
        return;
    }
    if (!pressRow) {
        // Letting go outside the viewport drops a click on blank space.
        if (viewport()->rect().contains(event->position().toPoint())) Q_EMIT blankClicked();
        return;
    }
    setFocus(Qt::MouseFocusReason);
    Q_EMIT rowClicked(*pressRow, event->modifiers());
    // Whatever the click did to the item selection, it shows the runs the host kept.
    selectSpans();
}

void TimelineTableView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) {
        // The base class moves the current row, so the two readings tell whether it moved. Up on
        // the top row leaves it in place and reports nothing.
        const int before = currentIndex().row();
        QTableView::keyPressEvent(event);
        const int after = currentIndex().row();
        if (after >= 0 && after != before) Q_EMIT keyboardSelectionChanged(after, event->modifiers());
        return;
    }
    QTableView::keyPressEvent(event);
}

void TimelineTableView::contextMenuEvent(QContextMenuEvent* event) {
    if (event->reason() == QContextMenuEvent::Keyboard) {
        Q_EMIT menuKeyPressed();
        return;
    }
    Q_EMIT bodyContextMenuRequested(rowAt(event->pos().y()), event->globalPos());
}

}  // namespace orv
