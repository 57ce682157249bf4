#pragma once
// The Territories tab's table of countries and the texts around it. TerritoryTableModel lists one row
// per territory of the shown report in the order of the sorted column: the territory (flag and name),
// each metric column's figure, the sorted column's change against the earlier period and its share of
// the total. TerritorySort is the header's sort state: a second click on the sorted column reverses
// it, a newly chosen column always starts largest first. TerritoriesText holds the summary, caption,
// tooltip and screen-description texts.
//
// Main thread for the model (an item model); the rest is pure.
#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "app/Models/Territories/TerritoryReport.h"

namespace orv {

// The colour a cell's text is drawn in.
enum class TextTone { primary, secondary, positive, negative };

// What the map shows beside the pointer for a territory.
struct TerritoryTooltip {
    QString title;
    QStringList lines;
    bool operator==(const TerritoryTooltip&) const = default;
};

struct TerritorySort {
    TerritoryReport::Column column = TerritoryReport::Column::firstTimeDownloads;
    bool ascending = false;

    // A click on a sortable header that asks for `askedAscending`. Returns true when the sorted
    // column changed (the caller stores it); the order then starts descending whatever was asked.
    bool headerClicked(TerritoryReport::Column clicked, bool askedAscending);
};

class TerritoryTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // Sections: 0 territory, 1...6 the metric columns in Column order, 7 change, 8 share.
    static constexpr int territorySection = 0;
    static constexpr int changeSection = 7;
    static constexpr int shareSection = 8;
    static constexpr int sectionCount = 9;
    enum Role { ToneRole = Qt::UserRole + 1, CodeRole };

    explicit TerritoryTableModel(QObject* parent = nullptr);

    static int section(TerritoryReport::Column column) {
        return int(TerritoryReport::Column::Value(column)) + 1;
    }
    static std::optional<TerritoryReport::Column> metricColumn(int section);
    // "territory", "impressions", ..., "sales", "change", "share".
    static QString identifier(int section);
    static QString title(int section);
    static std::optional<QString> headerToolTip(int section);
    static int width(int section);
    static int minimumWidth(int section);

    // Replaces the report (none clears the table) and the currency; the rows are re-sorted.
    void setReport(const std::optional<TerritoryReport>& report, const QString& currency);
    // Re-sorts the shown rows.
    void setSort(TerritoryReport::Column column, bool ascending);
    const std::optional<TerritoryReport>& report() const { return m_report; }
    TerritoryReport::Column sortColumn() const { return m_sort; }
    const QList<TerritoryReport::Row>& rows() const { return m_rows; }
    std::optional<int> rowOf(const QString& code) const;
    // The tooltip of a territory on the map; nothing without a report.
    std::optional<TerritoryTooltip> tooltip(const QString& code) const;

    // "12,345" for counts, "3.25%" for rates, "$1,234.50" for money; "—" without a figure.
    static QString valueText(std::optional<double> value, TerritoryReport::Column column,
                             const QString& currency);
    // The flag, a space and the name; the name alone for a code without a flag; "Unknown" for "".
    static QString territoryText(const QString& code);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    using Cell = std::pair<QString, TextTone>;
    Cell cell(const TerritoryReport::Row& row, int section) const;
    // The row's cells, formatted when the row is first asked for and kept until the report, the
    // currency or the order changes: a paint asks for every shown cell's text and tone, and a table on
    // a large window is painted again at each hover, selection and scroll.
    const QList<Cell>& cells(int row) const;
    void sortRows();

    std::optional<TerritoryReport> m_report;
    QString m_currency = QStringLiteral("USD");
    TerritoryReport::Column m_sort = TerritoryReport::Column::firstTimeDownloads;
    bool m_ascending = false;
    QList<TerritoryReport::Row> m_rows;
    mutable QList<QList<Cell>> m_cells;
};

class TerritoriesText {
public:
    TerritoriesText() = delete;

    // "Last 7 days", "Last 30 days", "Last 90 days", "Last 12 months", "All time".
    static QString rangeTitle(TerritoryReport::Range range);
    // "Mar 3 – Apr 1, 57 territories" (the year left out when it is the current one).
    static QString summary(const TerritoryReport& report, std::optional<qint64> currentYear);
    // "Showing first-time downloads. Click a column header to map a different one." and, for days
    // without figures by country, " 3 days in this range have no ... by country, so the figures cover
    // the rest."
    static QString caption(TerritoryReport::Column column, int uncoveredDays);
    // What the AI chat is told the tab shows.
    static QString screenDescription(const std::optional<TerritoryReport>& report,
                                     TerritoryReport::Range range, TerritoryReport::Column column);
    // The year of today's UTC day.
    static std::optional<qint64> currentYear();
};

}  // namespace orv
