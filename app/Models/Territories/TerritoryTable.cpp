/*
 * Presents a territory report as a sorted table and words the texts around it. The model keeps the
 * report as given plus its own sorted copy of the rows; setReport() and setSort() both end in
 * sortRows(), which also empties the cache of formatted cells. data() fills that cache row by row
 * through cells() and cell(), where the change and share cells follow the sorted column instead of
 * a fixed one. tooltip() reads the report itself, and the TerritoriesText functions keep no state.
 */
#include "app/Models/Territories/TerritoryTable.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>

#include "Catalog/BreakdownDimension.h"
#include "Catalog/Territories.h"
#include "platform/DayMath.h"
#include "platform/ValueFormatting.h"

namespace orv {

namespace {

using ReportColumn = TerritoryReport::Column;

const QString& dash() {
    static const QString text = QStringLiteral("\u2014");
    return text;
}

// Takes a fraction, not a percentage: 0.0325 becomes "3.25%".
QString percentText(double fraction) {
    return QString::asprintf("%.2f%%", fraction * 100);
}

// The strings are null for the metric sections, so identifier() and title() ask metricColumn()
// first and come here only for the other sections.
struct SectionSpec {
    const char* identifier;
    const char* title;
    int width;
    int minimumWidth;
};

// The non-metric sections; the metric sections take their titles from ReportColumn::title().
SectionSpec sectionSpec(int section) {
    if (section == TerritoryTableModel::territorySection) return {"territory", "Territory", 170, 120};
    if (section == TerritoryTableModel::changeSection) return {"change", "Change", 76, 56};
    if (section == TerritoryTableModel::shareSection) return {"share", "Share", 76, 56};
    return {nullptr, nullptr, 96, 60};
}

}  // namespace

// A repeated click takes over the direction the header asks for and returns false, since the
// column is still the same.
bool TerritorySort::headerClicked(ReportColumn clicked, bool askedAscending) {
    if (clicked == column) {
        ascending = askedAscending;
        return false;
    }
    column = clicked;
    ascending = false;
    return true;
}

TerritoryTableModel::TerritoryTableModel(QObject* parent) : QAbstractTableModel(parent) {}

std::optional<ReportColumn> TerritoryTableModel::metricColumn(int section) {
    // The inverse of section(): section 1 is Column value 0 and section 6 is value 5. Sections 7
    // and 8 stay free for change and share only while Column has six values; with a seventh,
    // section 7 would be taken for a metric here, so the section constants have to move along with
    // the enum.
    if (section < 1 || section > ReportColumn::count) return std::nullopt;
    return ReportColumn(ReportColumn::Value(section - 1));
}

QString TerritoryTableModel::identifier(int section) {
    if (const auto column = metricColumn(section)) return column->rawValue();
    return QString::fromLatin1(sectionSpec(section).identifier);
}

QString TerritoryTableModel::title(int section) {
    if (const auto column = metricColumn(section)) return column->title();
    return QString::fromLatin1(sectionSpec(section).title);
}

std::optional<QString> TerritoryTableModel::headerToolTip(int section) {
    if (const auto column = metricColumn(section)) return column->title();
    if (section == changeSection)
        return QStringLiteral("The sorted column against the same number of days just before");
    if (section == shareSection)
        return QStringLiteral("The country\u2019s share of the sorted column\u2019s total");
    return std::nullopt;
}

int TerritoryTableModel::width(int section) {
    return sectionSpec(section).width;
}

int TerritoryTableModel::minimumWidth(int section) {
    return sectionSpec(section).minimumWidth;
}

QString TerritoryTableModel::valueText(std::optional<double> value, ReportColumn column,
                                       const QString& currency) {
    // Counts are rounded to whole numbers first, halves away from zero, so 2.5 shows as 3. For the
    // other kinds the formatter may return nothing, which also ends as a dash.
    if (column.kind() == MetricKind::count) return value ? formatNumber(std::round(*value), 0) : dash();
    return column.kind().format(value, currency).value_or(dash());
}

QString TerritoryTableModel::territoryText(const QString& code) {
    const QString name = BreakdownDimension(BreakdownDimension::territory).displayValue(code);
    if (const auto flag = territoryFlag(code)) return *flag + u' ' + name;
    return name;
}

// m_rows is a copy, so sorting it leaves the order inside m_report alone. The rows have to be in
// place before sortRows() runs, because it sizes the cell cache from them, and all of it happens
// between the reset calls so that a view never sees rows and cache out of step.
void TerritoryTableModel::setReport(const std::optional<TerritoryReport>& report, const QString& currency) {
    beginResetModel();
    m_report = report;
    m_currency = currency;
    m_rows = report ? report->rows : QList<TerritoryReport::Row>();
    sortRows();
    endResetModel();
}

// This is a full model reset, even when column and direction stay the same: indexes held from
// before become invalid, and a view drops its selection. rowOf() finds a territory's new row
// afterwards.
void TerritoryTableModel::setSort(ReportColumn column, bool ascending) {
    beginResetModel();
    m_sort = column;
    m_ascending = ascending;
    sortRows();
    endResetModel();
}

void TerritoryTableModel::sortRows() {
    // The comparison must remain a strict weak order, or the sort has undefined behaviour. Rows it
    // holds equal keep the order they had before.
    std::stable_sort(m_rows.begin(), m_rows.end(), [this](const auto& a, const auto& b) {
        return TerritoryReport::rowPrecedes(a, b, m_sort, m_ascending);
    });
    // The change and share cells follow the sorted column, and every row may have moved.
    m_cells = QList<QList<Cell>>(m_rows.size());
}

const QList<TerritoryTableModel::Cell>& TerritoryTableModel::cells(int row) const {
    // An empty list marks a row not formatted yet; a formatted one has sectionCount entries, so
    // the two cannot be confused. The returned reference lasts only until the next sortRows(),
    // which replaces the whole cache. The row is not range-checked here; data() does that
    // beforehand.
    QList<Cell>& cells = m_cells[row];
    if (cells.isEmpty()) {
        cells.reserve(sectionCount);
        for (int section = 0; section < sectionCount; ++section) cells.append(cell(m_rows[row], section));
    }
    return cells;
}

// The answer is a position in the current sort order, so it goes stale with the next setReport()
// or setSort().
std::optional<int> TerritoryTableModel::rowOf(const QString& code) const {
    for (qsizetype i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].code == code) return int(i);
    return std::nullopt;
}

TerritoryTableModel::Cell TerritoryTableModel::cell(const TerritoryReport::Row& row, int section) const {
    if (section == territorySection) return {territoryText(row.code), TextTone::primary};
    if (section == changeSection) {
        // Compares the figures of m_sort, whichever column that is, which is why a new sort column
        // has to discard the formatted cells.
        const auto change = TerritoryReport::change(m_sort, m_currency, row.current, row.previous);
        if (!change) return {dash(), TextTone::secondary};
        switch (change->direction) {
            case MetricsAggregator::ChangeDirection::up:
                // The arrow repeats what the tone says, so the direction can be read without the
                // colour.
                return {QStringLiteral("\u25B2 ") + change->delta, TextTone::positive};
            case MetricsAggregator::ChangeDirection::down:
                return {QStringLiteral("\u25BC ") + change->delta, TextTone::negative};
            case MetricsAggregator::ChangeDirection::unchanged:
                return {change->delta, TextTone::secondary};
        }
    }
    if (section == shareSection) {
        const auto share = m_report ? m_report->share(row.current, m_sort) : std::nullopt;
        return {share ? percentText(*share) : dash(), TextTone::secondary};
    }
    const auto column = metricColumn(section);
    if (!column) return {};
    // Looks the entry up instead of calling value(), which would return 0 for a missing column and
    // show a number where a dash belongs.
    const auto it = row.current.constFind(*column);
    return {valueText(it == row.current.constEnd() ? std::nullopt : std::optional(*it), *column, m_currency),
            TextTone::primary};
}

int TerritoryTableModel::rowCount(const QModelIndex& parent) const {
    // A flat table: cells have no children, so any valid parent gets 0, as Qt expects of table
    // models.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TerritoryTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : sectionCount;
}

QVariant TerritoryTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_rows.size() || !m_report) return {};
    if (index.column() < 0 || index.column() >= sectionCount) return {};
    switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return cells(index.row())[index.column()].first;
        case ToneRole:
            // The tone goes out as the enum's integer, so reordering TextTone changes what this
            // role returns.
            return int(cells(index.row())[index.column()].second);
        case CodeRole:
            return m_rows[index.row()].code;
        case Qt::TextAlignmentRole:
            return int((index.column() == territorySection ? Qt::AlignLeft : Qt::AlignRight) |
                       Qt::AlignVCenter);
        default:
            return {};
    }
}

QVariant TerritoryTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= sectionCount) return {};
    switch (role) {
        case Qt::DisplayRole:
            return title(section);
        case Qt::ToolTipRole:
            if (const auto tip = headerToolTip(section)) return *tip;
            return {};
        case Qt::TextAlignmentRole:
            return int((section == territorySection ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
        // Qt's header view asks for this when a section is first clicked.
        // TerritorySort::headerClicked() applies the same rule on its own, so the two need to
        // agree.
        case Qt::InitialSortOrderRole:
            // A newly chosen column starts largest first.
            if (metricColumn(section)) return int(Qt::DescendingOrder);
            return {};
        default:
            return {};
    }
}

std::optional<TerritoryTooltip> TerritoryTableModel::tooltip(const QString& code) const {
    if (!m_report) return std::nullopt;
    // Searches the report's own rows, as the sort order does not matter for a single territory.
    const auto row = std::find_if(m_report->rows.begin(), m_report->rows.end(),
                                  [&](const auto& r) { return r.code == code; });
    const bool found = row != m_report->rows.end();
    TerritoryTooltip tip;
    tip.title = territoryText(code);
    std::optional<double> figure;
    // A row may exist without a figure for the sorted column. Then, as for a territory with no
    // row, the first line still appears, with a dash as its value.
    if (found && row->current.contains(m_sort)) figure = row->current.value(m_sort);
    tip.lines.append(m_sort.title() + QStringLiteral(": ") + valueText(figure, m_sort, m_currency));
    if (found) {
        if (const auto share = m_report->share(row->current, m_sort))
            tip.lines.append(percentText(*share) + QStringLiteral(" of the total"));
        if (const auto change = TerritoryReport::change(m_sort, m_currency, row->current, row->previous))
            tip.lines.append(QStringLiteral("Change: ") + change->delta);
    }
    return tip;
}

QString TerritoriesText::rangeTitle(TerritoryReport::Range range) {
    switch (TerritoryReport::Range::Value(range)) {
        case TerritoryReport::Range::last7:
            return QStringLiteral("Last 7 days");
        case TerritoryReport::Range::last30:
            return QStringLiteral("Last 30 days");
        case TerritoryReport::Range::last90:
            return QStringLiteral("Last 90 days");
        case TerritoryReport::Range::last365:
            return QStringLiteral("Last 12 months");
        case TerritoryReport::Range::allTime:
            return QStringLiteral("All time");
    }
    return {};
}

QString TerritoriesText::summary(const TerritoryReport& report, std::optional<qint64> currentYear) {
    const qsizetype n = report.rows.size();
    return dayRangeLabel(report.period.start, report.period.end, currentYear) + QStringLiteral(", ") +
           QString::number(n) + (n == 1 ? QStringLiteral(" territory") : QStringLiteral(" territories"));
}

// The name goes into the middle of sentences, hence the lower case. Counts of 0 or below add no
// second sentence; 1 gives "1 day in this range has no ...", 2 gives "2 days in this range have no
// ...".
QString TerritoriesText::caption(TerritoryReport::Column column, int uncoveredDays) {
    const QString name = column.title().toLower();
    QString text =
        QStringLiteral("Showing ") + name + QStringLiteral(". Click a column header to map a different one.");
    if (uncoveredDays >= 1) {
        const bool one = uncoveredDays == 1;
        // The number fills %1 first, then the three strings fill %2 to %4 in a single call, so
        // text that has been inserted is not searched for place markers again.
        text += QStringLiteral(" %1 %2 in this range %3 no %4 by country, so the figures cover the rest.")
                    .arg(uncoveredDays)
                    .arg(one ? QStringLiteral("day") : QStringLiteral("days"),
                         one ? QStringLiteral("has") : QStringLiteral("have"), name);
    }
    return text;
}

QString TerritoriesText::screenDescription(const std::optional<TerritoryReport>& report,
                                           TerritoryReport::Range range, TerritoryReport::Column column) {
    if (!report) return QStringLiteral("Territories tab: each country's figures and a world map");
    QList<TerritoryReport::Row> rows = report->rows;
    // Sorts a copy and always largest first, even if the table is ascending, so that the first
    // five names are the top countries. With fewer than five rows, mid() returns those there are.
    std::stable_sort(rows.begin(), rows.end(), [&](const auto& a, const auto& b) {
        return TerritoryReport::rowPrecedes(a, b, column, false);
    });
    QStringList names;
    const BreakdownDimension territory(BreakdownDimension::territory);
    for (const auto& row : rows.mid(0, 5)) names.append(territory.displayValue(row.code));
    return QStringLiteral("Territories tab, %1 (%2 to %3), map and table sorted by %4; top countries: %5")
        .arg(rangeTitle(range).toLower(), report->period.start, report->period.end, column.title().toLower(),
             names.join(QStringLiteral(", ")));
}

std::optional<qint64> TerritoriesText::currentYear() {
    // Whole days since the Unix epoch: the integer division drops the time of day, so 86,399
    // seconds is still day 0 and 86,400 is day 1. The year is then read from the first four
    // characters of the day text.
    const QString today = DayMath::dayString(QDateTime::currentSecsSinceEpoch() / 86400);
    bool ok = false;
    const qint64 year = today.left(4).toLongLong(&ok);
    if (!ok) return std::nullopt;
    return year;
}

}  // namespace orv
