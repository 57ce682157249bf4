/*
 * Shows period rows as a table by mirroring row numbers and looking up each metric column in the
 * shared column catalogue. The setters change the rows, mode, currency or event display and tell
 * the view, dropping cached texts where these may no longer hold. data() turns a table position
 * into an index into m_rows and takes metric texts from m_texts, filling empty slots on the way.
 * Since cellTexts and cachedText share shownText, a text made ahead and one made on demand come
 * out the same for the same row and currency.
 */
#include "app/Models/Dashboard/TimelineTableModel.h"

#include <QSize>
#include <cmath>

#include "app/Models/Dashboard/TimelineColumnSpec.h"
#include "platform/DayMath.h"
#include "platform/ValueFormatting.h"

namespace orv {

namespace {

// Repacks a row's figures as the aggregate that GraphableColumn::value takes, so table cells use
// the column's own calculation. A figure a column starts to read must be copied here too.
MetricsAggregator::Aggregate aggregateOf(const PeriodRow& row) {
    MetricsAggregator::Aggregate a;
    a.numDays = row.numDays;
    a.daysWithData = row.daysWithData;
    a.metrics = row.metrics;
    a.unreportedDays = row.unreportedDays;
    return a;
}

}  // namespace

const QString& TimelineTableModel::placeholder() {
    static const QString text(QChar(0x2014));
    return text;
}

const QString& TimelineTableModel::periodColumnID() {
    static const QString id = QStringLiteral("date");
    return id;
}

TimelineTableModel::TimelineTableModel(QObject* parent) : QAbstractTableModel(parent) {}

void TimelineTableModel::setRows(QList<PeriodRow> rows, QList<QString> texts) {
    beginResetModel();
    m_rows = std::move(rows);
    // Only the length is checked. With 10 rows and 13 columns, 130 texts are taken as they are, so
    // the caller must have made them from these rows and the current currency. m_rows is assigned
    // first because both this test and dropCache measure it.
    if (texts.size() == m_rows.size() * columnCount())
        m_texts = std::move(texts);
    else
        dropCache();
    endResetModel();
}

void TimelineTableModel::setMode(TimelineMode mode) {
    if (mode == m_mode) return;
    // A full reset, because the mode changes the row heights, the second line and the period
    // column's title as well as the cells.
    beginResetModel();
    m_mode = mode;
    dropCache();
    endResetModel();
}

void TimelineTableModel::setCurrency(const QString& currency) {
    if (currency == m_currency) return;
    m_currency = currency;
    dropCache();
    // The cache is dropped before the signal, since views may read again as soon as it arrives.
    // Row heights do not depend on the currency, so no reset is needed, and the range starts at
    // column 1 because the period column shows no amounts. Without rows there is no valid index to
    // report.
    if (!m_rows.isEmpty()) Q_EMIT dataChanged(index(0, 1), index(rowCount() - 1, columnCount() - 1));
}

void TimelineTableModel::setShowsEvents(bool shows) {
    if (shows == m_showsEvents) return;
    // Row heights and the month and year ranges depend on this flag, hence the reset. Metric texts
    // do not, so the cache is kept.
    beginResetModel();
    m_showsEvents = shows;
    endResetModel();
}

void TimelineTableModel::dropCache() {
    // Fills the cache with null strings, the mark for a text not yet computed. The size follows
    // m_rows, so this must run after the rows have been replaced.
    m_texts = QList<QString>(m_rows.size() * columnCount());
}

int TimelineTableModel::rowIndex(int tableRow) const {
    // With 5 rows, table row 0 gives index 4 and table row 4 gives index 0. Table row 5 gives -1,
    // which the return below also uses for negative input.
    const int i = int(m_rows.size()) - 1 - tableRow;
    return tableRow >= 0 && i >= 0 ? i : -1;
}

int TimelineTableModel::tableRow(int rowIndex) const {
    if (rowIndex < 0 || rowIndex >= m_rows.size()) return -1;
    return int(m_rows.size()) - 1 - rowIndex;
}

// The pointer leads into m_rows and must not be kept past the next setRows. It is null outside the
// rows.
const PeriodRow* TimelineTableModel::periodRow(int tableRow) const {
    const int i = rowIndex(tableRow);
    return i < 0 ? nullptr : &m_rows[i];
}

int TimelineTableModel::columnOf(const QString& id) const {
    if (id == periodColumnID()) return 0;
    const auto& catalogue = TimelineColumnSpec::catalogue();
    // Catalogue entry i is table column i + 1, since the period column takes 0. columnID,
    // cachedText and headerData undo the same shift.
    for (qsizetype i = 0; i < catalogue.size(); ++i)
        if (catalogue[i].id == id) return int(i) + 1;
    return -1;
}

QString TimelineTableModel::columnID(int column) const {
    if (column == 0) return periodColumnID();
    const auto& catalogue = TimelineColumnSpec::catalogue();
    if (column < 1 || column > catalogue.size()) return {};
    return catalogue[column - 1].id;
}

int TimelineTableModel::rowHeight(int tableRow) const {
    const PeriodRow* row = periodRow(tableRow);
    if (!row) return 27;
    if (m_mode == TimelineMode::byEvent) return 44;
    int height = m_mode != TimelineMode::daily && row->partial ? 42 : 27;
    // A partial week with two events is 42 + 2 * 16 = 74 high. The events counted here must match
    // those eventLines returns, or the drawn lines would not fit the row.
    if (m_showsEvents) height += 16 * int(row->events.size());
    return height;
}

QString TimelineTableModel::secondaryText(const PeriodRow& row) const {
    switch (m_mode) {
        case TimelineMode::weekly:
            if (!row.partial) return {};
            return QStringLiteral("partial (%1/%2d)").arg(row.daysWithData).arg(row.numDays);
        case TimelineMode::monthly:
        case TimelineMode::yearly: {
            if (!row.partial) return {};
            QString end = row.end;
            // An event dated after the row's end stretches the shown range to include it, while
            // the day count still covers only days with data. Dates are compared as strings, so
            // this relies on a format whose text order is date order.
            if (m_showsEvents)
                for (const AppEvent& event : row.events) end = std::max(end, event.date);
            return dayRangeLabel(row.start, end, std::nullopt) +
                   QStringLiteral(" (partial, %1d)").arg(row.daysWithData);
        }
        case TimelineMode::byEvent: {
            // Both end days count, hence the + 1: the 3rd to the 9th is 9 - 3 + 1 = 7 days.
            const qint64 length = DayMath::dayNumber(row.end) - DayMath::dayNumber(row.start) + 1;
            return dayRangeLabel(row.start, row.end, std::nullopt) + QStringLiteral(" (") +
                   QString::number(length) + u'd' + (row.partial ? QStringLiteral(", ongoing") : QString()) +
                   u')';
        }
        case TimelineMode::daily:
            break;
    }
    return {};
}

QList<AppEvent> TimelineTableModel::eventLines(const PeriodRow& row) const {
    if (!m_showsEvents || m_mode == TimelineMode::byEvent) return {};
    return row.events;
}

QString TimelineTableModel::eventTagText(const PeriodRow& row) {
    if (!row.event) return QStringLiteral("baseline");
    switch (row.event->type) {
        case EventType::blog:
        case EventType::other:
            return QStringLiteral("other");
        default:
            return AppEvent::rawValue(row.event->type);
    }
}

std::optional<QString> TimelineTableModel::cellText(const GraphableColumn& column, const PeriodRow& row,
                                                    const QString& currency) {
    if (row.kind == RowKind::day) {
        switch (column.columnCase()) {
            case GraphableColumn::Case::ratingsPerThousand:
                // A day without a smoothed value shows as missing; it does not fall back to that
                // single day's own ratio.
                if (!row.smoothedRatingsPerThousand) return std::nullopt;
                return column.format(*row.smoothedRatingsPerThousand, currency);
            case GraphableColumn::Case::uniqueDevicesPerDay:
            case GraphableColumn::Case::crashingDevicesPerDay: {
                const auto value = column.value(aggregateOf(row));
                if (!value) return std::nullopt;
                // Rounds before formatting with no decimals, so 12.6 becomes 13. Longer periods
                // skip this branch and use the column's own format.
                return formatNumber(std::round(*value), 0);
            }
            default:
                break;
        }
    }
    const auto value = column.value(aggregateOf(row));
    if (!value) return std::nullopt;
    return column.format(*value, currency);
}

QString TimelineTableModel::shownText(const GraphableColumn& column, const PeriodRow& row,
                                      const QString& currency) {
    return cellText(column, row, currency).value_or(placeholder());
}

QList<QString> TimelineTableModel::cellTexts(const QList<PeriodRow>& rows, const QString& currency) {
    const auto& catalogue = TimelineColumnSpec::catalogue();
    QList<QString> texts;
    texts.reserve(rows.size() * (catalogue.size() + 1));
    for (const PeriodRow& row : rows) {
        // The null slot for the period column keeps each row columnCount() long, which the
        // position arithmetic in cachedText depends on.
        texts.append(QString());
        for (const TimelineColumnSpec& spec : catalogue) texts.append(shownText(spec.column, row, currency));
    }
    return texts;
}

// Takes an index into m_rows, not a table row, and a column of at least 1, as column 0 has no
// catalogue entry. With 13 columns, index 2 and column 4 lie at 2 * 13 + 4 = 30. The returned
// reference points into m_texts and lasts only until that list is replaced.
const QString& TimelineTableModel::cachedText(int rowIndex, int column) const {
    const qsizetype at = qsizetype(rowIndex) * columnCount() + column;
    // Texts that came with the rows are shared with the read: looked at, they are not copied.
    if (const QString& known = std::as_const(m_texts)[at]; !known.isNull()) return known;
    QString& slot = m_texts[at];
    slot = shownText(TimelineColumnSpec::catalogue()[column - 1].column, m_rows[rowIndex], m_currency);
    return slot;
}

int TimelineTableModel::rowCount(const QModelIndex& parent) const {
    // A flat table: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TimelineTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(TimelineColumnSpec::catalogue().size()) + 1;
}

QVariant TimelineTableModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
    const int i = rowIndex(index.row());
    if (i < 0) return {};
    const PeriodRow& row = m_rows[i];
    const int column = index.column();
    switch (role) {
        case Qt::DisplayRole:
            return column == 0 ? row.label : cachedText(i, column);
        case Qt::AccessibleTextRole: {
            if (column != 0) return cachedText(i, column);
            // The delegate draws the tag, second line and events itself, so they are joined here
            // for screen readers, for example the label, then "partial (3/7d)", then each event's
            // label.
            QStringList parts = {row.label};
            if (m_mode == TimelineMode::byEvent) parts.prepend(eventTagText(row));
            if (const QString second = secondaryText(row); !second.isEmpty()) parts.append(second);
            for (const AppEvent& event : eventLines(row)) parts.append(event.label);
            return parts.join(QStringLiteral(", "));
        }
        case Qt::TextAlignmentRole:
            return column == 0 ? QVariant(Qt::AlignLeft | Qt::AlignTop)
                               : QVariant(Qt::AlignRight | Qt::AlignTop);
        case Qt::SizeHintRole:
            return QSize(-1, rowHeight(index.row()));
        case RowIndexRole:
            return i;
        case ColumnIDRole:
            return columnID(column);
        case SecondaryTextRole:
            return column == 0 ? QVariant(secondaryText(row)) : QVariant();
        case EventTagRole:
            return column == 0 && m_mode == TimelineMode::byEvent ? QVariant(eventTagText(row)) : QVariant();
        case PlaceholderRole:
            // Missing figures are recognised by their text, so this also computes and caches the
            // cell's text if it was not yet known.
            return column != 0 && cachedText(i, column) == placeholder();
        default:
            return {};
    }
}

QVariant TimelineTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
    if (section == 0) {
        // The title follows the mode, and the reset in setMode makes views ask for it again.
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) return m_mode.periodTitle();
        if (role == ColumnIDRole) return periodColumnID();
        return {};
    }
    const TimelineColumnSpec& spec = TimelineColumnSpec::catalogue()[section - 1];
    switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return spec.title;
        case Qt::ToolTipRole:
            return spec.headerToolTip ? QVariant(*spec.headerToolTip) : QVariant();
        case ColumnIDRole:
            return spec.id;
        default:
            return {};
    }
}

}  // namespace orv
