#pragma once
// The timeline table's view: a QTableView over a TimelineTableModel, newest row on top, with the
// table's own selection highlight off. The table only reports gestures; its host keeps the comparison
// selection and hands the two runs back (setSelectionSpans), which the view tints: set A blue, set B
// pink (a row in both is blue). Once a gesture ends, the item selection holds exactly the runs' rows,
// so what is painted, what is selected and what the host compares are one selection. In monthly mode a row
// whose year differs from the newer row above it, and in daily mode one whose month differs, draws a 2-pixel
// divider band along its top edge.
//
// Gestures, in table rows (0 = top, the newest row): a click on a row (with the click's modifiers); a
// click on empty space below the rows; a plain press swept over other rows (anchor and current end,
// reported on every change; the click that ends a sweep reports nothing); the up and down arrows,
// reported only when the current row really changed; the Menu key, reported as a request for the
// column menu.
//
// Row heights come from the model for every row (never measured from the cells). Main thread.
#include <QTableView>
#include <optional>

#include "app/Views/Common/ColorRoles.h"

namespace orv {

class TimelineTableModel;

class TimelineTableView : public QTableView {
    Q_OBJECT
public:
    explicit TimelineTableView(QWidget* parent = nullptr);

    // The colours of the two runs, wherever a run is shown (the comparison it opens too).
    static constexpr ColorRole setARole = ColorRole::systemBlue;
    static constexpr ColorRole setBRole = ColorRole::systemPink;

    TimelineTableModel* timelineModel() const;
    void setTimelineModel(TimelineTableModel* model);

    // Runs of row indexes (into the model's rows, oldest first), inclusive.
    using Span = std::pair<int, int>;
    void setSelectionSpans(std::optional<Span> a, std::optional<Span> b);
    // The tint of a table row: set A, set B, or none.
    std::optional<QColor> tint(int tableRow) const;
    // Whether the row draws the year (monthly) or month (daily) divider at its top.
    bool drawsDivider(int tableRow) const;

    // Sets every row's height from the model; called after each reset.
    void applyRowHeights();
    // Brings the scroll bars' ranges up to the current rows now rather than at the next layout (a
    // restored position is clamped to them).
    void updateScrollRange() { updateGeometries(); }

    // The row where a plain press began, and whether it has swept over other rows.
    std::optional<int> mouseSelectionAnchor() const { return m_anchor; }
    bool isDraggingRowSelection() const { return m_dragging; }

Q_SIGNALS:
    void rowClicked(int tableRow, Qt::KeyboardModifiers modifiers);
    void blankClicked();
    void rowsDragged(int anchorTableRow, int otherTableRow);
    void keyboardSelectionChanged(int tableRow, Qt::KeyboardModifiers modifiers);
    void menuKeyPressed();
    // A right click on the body: the table row under it (-1 for none) and the global position.
    void bodyContextMenuRequested(int tableRow, const QPoint& globalPos);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;

private:
    // Makes the item selection the rows of the two runs, nothing more.
    void selectSpans();

    std::optional<int> m_anchor;
    bool m_dragging = false;
    std::optional<int> m_pressRow;
    bool m_pressed = false;
    std::optional<Span> m_spanA;
    std::optional<Span> m_spanB;
};

}  // namespace orv
