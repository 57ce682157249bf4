#pragma once
// The item model of the dashboard's timeline table: one row per period (day, week, month, year or
// event interval) newest first, and one column per timeline column: the period column "date" first,
// then every catalogue column in catalogue order (the view hides the ones a section does not show).
//
// The rows come oldest first, as the aggregator builds them; table row r shows the row at index
// count - 1 - r, and rowIndex() / tableRow() convert between the two. Cells give their text for
// display and to accessibility; the period column also carries the secondary line (partial periods,
// an event interval's range) and the row's events, which the cell delegate draws. Row heights come
// from the model, per row, so the view never measures cells. Cell texts come with the rows (made
// on a worker) or are computed on first use, and are kept until the rows, the mode or the currency
// change.
//
// Main thread (an item model).
#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <optional>

#include "Services/Aggregation/PeriodRow.h"
#include "app/Models/Common/GraphableColumn.h"
#include "app/Models/Dashboard/TimelineMode.h"

namespace orv {

class TimelineTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // The text of a missing figure.
    static const QString& placeholder();
    static const QString& periodColumnID();

    enum Role {
        // The PeriodRow's index into rows() (an int), for any cell.
        RowIndexRole = Qt::UserRole + 1,
        // The column id (text).
        ColumnIDRole,
        // Period column: the secondary line, empty when none.
        SecondaryTextRole,
        // Period column of a by-event row: the tag text ("version", ..., "baseline").
        EventTagRole,
        // True for a cell showing the placeholder.
        PlaceholderRole,
    };

    explicit TimelineTableModel(QObject* parent = nullptr);

    // `texts` are the rows' cell texts as cellTexts made them for the currency set; any other list
    // leaves them to be made as they show.
    void setRows(QList<PeriodRow> rows, QList<QString> texts = {});
    const QList<PeriodRow>& rows() const { return m_rows; }
    void setMode(TimelineMode mode);
    TimelineMode mode() const { return m_mode; }
    void setCurrency(const QString& currency);
    const QString& currency() const { return m_currency; }
    void setShowsEvents(bool shows);
    bool showsEvents() const { return m_showsEvents; }

    // Table row <-> index into rows(); -1 outside the rows.
    int rowIndex(int tableRow) const;
    int tableRow(int rowIndex) const;
    const PeriodRow* periodRow(int tableRow) const;

    // The model column of a column id; -1 for an id the table has no column for.
    int columnOf(const QString& id) const;
    QString columnID(int column) const;

    // Logical pixels: by event 44; by day 27; else 42 for a partial period, 27 otherwise; plus 16 per
    // event while events are shown (not by event).
    int rowHeight(int tableRow) const;
    // The period column's second line: "partial (3/7d)", "Mar 1 – 5, 2025 (partial, 5d)",
    // "Mar 3 – 9, 2025 (7d, ongoing)"; empty when the row has none.
    QString secondaryText(const PeriodRow& row) const;
    // The events drawn under the period label (none by event, or while events are hidden).
    QList<AppEvent> eventLines(const PeriodRow& row) const;
    // A by-event row's tag: the opening event's type ("price-change", "app-store-feature", blog and
    // other read "other"), or "baseline" before the first event.
    static QString eventTagText(const PeriodRow& row);

    // A metric cell's text: the column's value over the row's figures, formatted with the currency;
    // on a day row, ratings velocity reads the week ending that day and devices per day read whole.
    static std::optional<QString> cellText(const GraphableColumn& column, const PeriodRow& row,
                                           const QString& currency);
    // Every metric cell's text of the rows, row-major in rows' order (the period column's slots null),
    // the placeholder where a figure is missing. Any thread.
    static QList<QString> cellTexts(const QList<PeriodRow>& rows, const QString& currency);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    // A metric cell's text as the table shows it: the placeholder for a missing figure.
    static QString shownText(const GraphableColumn& column, const PeriodRow& row, const QString& currency);
    const QString& cachedText(int rowIndex, int column) const;
    void dropCache();

    QList<PeriodRow> m_rows;
    TimelineMode m_mode = TimelineMode::weekly;
    QString m_currency = QStringLiteral("USD");
    bool m_showsEvents = true;
    // Row-major, rows() order; null strings not yet computed.
    mutable QList<QString> m_texts;
};

}  // namespace orv
