#pragma once
// The dashboard's timeline table: one row per period (day, week, month, year or the span between two
// timeline events), newest first, and one column per metric of the column catalogue, the period
// column pinned first. The dashboard creates one controller, embeds tableView(), feeds it rows and
// settings, and hears the user's actions through its signals; it never touches the table directly.
//
// Row indexes in every signal and span count from the oldest row (0); the table shows row index i
// at table row count - 1 - i.
//
// Columns: the model has every catalogue column; the controller hides, shows and orders them to match
// the visible list (setVisibleColumns), keeps "date" first when the user drags it, and reports the
// user's changes (menu toggles, drags) through columnsChanged. Widths persist per section in the UI
// state: a user resize is saved 0.25 s after the last one of a burst; switching the section saves the
// old section's widths at once and applies the new section's. Every shown column is at least as wide
// as its header and its widest value need; the last one fills the room the others leave (that extra
// width is never saved).
//
// Menus are built in code each time they open, with their items' enabled states set explicitly; an
// item carries what it acts on as its data. The header's about buttons open the column's help text,
// a second press closes it.
//
// Main thread.
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <optional>

#include "Model/Notices/TimelineSection.h"
#include "Services/Aggregation/PeriodRow.h"
#include "app/Models/Common/GraphableColumn.h"
#include "app/Models/Dashboard/TimelineMode.h"
#include "platform/AppEnvironment.h"

class QMenu;
class QWidget;

namespace qsw {
class UserDefaults;
}

namespace orv {

class InfoPopoverWindow;
class TimelineCellDelegate;
class TimelineHeaderView;
class TimelineTableModel;
class TimelineTableView;

class TimelineTableController : public QObject {
    Q_OBJECT
public:
    using Span = std::pair<int, int>;

    // `defaults` holds the UI state with the stored widths; it must outlive the controller.
    explicit TimelineTableController(qsw::UserDefaults& defaults = AppEnvironment::defaults(),
                                     QObject* parent = nullptr);
    ~TimelineTableController() override;

    static constexpr int periodColumnDefaultWidth = 230;
    static constexpr int periodColumnMinimumWidth = 90;
    static constexpr int widthSaveDelayMs = 250;

    // The table, also its scroll area; the host embeds it. Owned by the controller until reparented.
    TimelineTableView* tableView() const { return m_table; }
    TimelineHeaderView* headerView() const { return m_header; }
    TimelineTableModel* model() const { return m_model; }

    // ---- what the host sets on every refresh ----
    // `texts`: the rows' cell texts when made with them (TimelineTableModel::setRows). The rows shown
    // already (the same list, as another section of the same read shows them) change nothing: their
    // texts and fitted widths stay.
    void setRows(QList<PeriodRow> rows, QList<QString> texts = {});
    const QList<PeriodRow>& rows() const;
    void setMode(TimelineMode mode);
    TimelineMode mode() const;
    void setCurrency(const QString& currency);
    void setShowsEvents(bool shows);
    // Switching sections saves the old section's widths at once and applies the new one's.
    void setSection(TimelineSection section);
    TimelineSection section() const { return m_section; }
    void setAvailableColumns(const QStringList& ids) { m_availableColumns = ids; }
    const QStringList& availableColumns() const { return m_availableColumns; }
    void setSelectionSpans(std::optional<Span> a, std::optional<Span> b);
    std::optional<Span> selectionSpanA() const { return m_spanA; }
    std::optional<Span> selectionSpanB() const { return m_spanB; }

    // Whether a column already has a card (its "Add as Card" item is then off); none: never.
    std::function<bool(const QString& columnID)> isHighlightPinned;

    // ---- columns ----
    const QStringList& visibleColumns() const { return m_visibleColumns; }
    // For each visible id the catalogue knows, in order: its title and graphable column.
    QList<QPair<QString, GraphableColumn>> visibleGraphableColumns() const;
    // Shows exactly these columns in this order after the period column; reports nothing.
    void setVisibleColumns(const QStringList& ids);
    // Hides a visible column or appends a hidden one, then reports the new list.
    void toggleColumn(const QString& id);

    // ---- widths ----
    bool isApplyingWidths() const { return m_applyingWidths; }
    void applyStoredWidths();
    void saveColumnWidths();
    bool hasPendingWidthSave() const { return m_widthSave.isActive(); }
    void cancelPendingWidthSave() { m_widthSave.stop(); }
    void resetColumnWidths();

    // ---- menus (built fresh; the caller owns and shows them) ----
    // The header's menu; `clickedColumn` is the logical column under the click, if any.
    QMenu* buildHeaderMenu(std::optional<int> clickedColumn, QWidget* parent = nullptr);
    // The body's menu for a click on a table row (-1 for none).
    QMenu* buildBodyMenu(int tableRow, QWidget* parent = nullptr);

    // ---- help texts ----
    // Opens the column's help text next to the anchor, or closes it when it is the one open.
    void showInfo(const QString& columnID, const QRect& globalAnchor);
    std::optional<QString> infoColumnID() const { return m_infoColumnID; }

    // ---- rows ----
    void refreshSelectionTint();
    // Reloads the rows, keeping the table's selected rows that still exist.
    void reloadKeepingSelection();
    // The row's rectangle in `in`'s coordinates while the row is on screen; nothing otherwise.
    std::optional<QRect> rectOfRow(int rowIndex, const QWidget* in) const;

Q_SIGNALS:
    // Gestures, in row indexes (into rows(), oldest first).
    void rowToggled(int rowIndex, bool shift, bool command);
    void blankClicked();
    void rowsDragged(int anchorRowIndex, int otherRowIndex);
    // From the header's graph button and the menus.
    void graphRequested(const GraphableColumn& column);
    void pinHighlightRequested(const QString& columnID);
    // The visible columns changed by the user (toggled in the menu or dragged), in order.
    void columnsChanged(const QStringList& columnIDs);
    void createEventRequested(const QString& day);

private:
    // Raises each shown column's minimum to what its header and its content need, then stretches.
    void fitColumns();
    // Widens the last shown column by the room the columns leave in the table (never saved), after
    // taking back an earlier widening.
    void stretchLastColumn();
    void unstretchLastColumn();
    bool eventFilter(QObject* watched, QEvent* event) override;
    void columnMoved();
    void sectionResizedByUser(int logical);
    void periodTitleChanged();
    std::optional<int> combinedSelectionLength() const;
    void rowClicked(int tableRow, Qt::KeyboardModifiers modifiers);

    qsw::UserDefaults& m_defaults;
    TimelineTableView* m_table = nullptr;
    // The table's viewport, whose resizes refit the last column; only compared, never called.
    const QObject* m_viewport = nullptr;
    TimelineHeaderView* m_header = nullptr;
    TimelineTableModel* m_model = nullptr;
    // Each column's widest content (TimelineCellDelegate::contentWidth), by logical index, measured
    // once per change of the model's texts.
    QHash<int, int> m_contentWidths;
    TimelineCellDelegate* m_delegate = nullptr;
    TimelineSection m_section = TimelineSection::appStore;
    QStringList m_visibleColumns;
    QStringList m_availableColumns;
    std::optional<Span> m_spanA;
    std::optional<Span> m_spanB;
    bool m_applyingWidths = false;
    bool m_adjustingColumns = false;
    // The last shown column, widened by `m_stretchExtra` to fill the table (-1: none is).
    int m_stretchedLogical = -1;
    int m_stretchExtra = 0;
    QTimer m_widthSave;
    QPointer<InfoPopoverWindow> m_infoWindow;
    std::optional<QString> m_infoColumnID;
};

}  // namespace orv
