#include "Services/Sync/BreakdownBuilder.h"

#include <QCryptographicHash>
#include <QList>
#include <vector>
#include <utility>

#include "Services/Analytics/ReportMetricExtractors.h"
#include "Services/Formats/GzipFileReader.h"
#include "Services/Sync/InstanceCache.h"
#include "Services/Sync/LineState.h"

namespace orv {

namespace {

const QString dateColumn = QStringLiteral("Date");

QStringList columnsOf(BreakdownDimension dimension) {
    switch (dimension) {
    case BreakdownDimension::source: return {QStringLiteral("Source Type")};
    case BreakdownDimension::pageType: return {QStringLiteral("Page Type")};
    case BreakdownDimension::territory: return {QStringLiteral("Territory")};
    case BreakdownDimension::device: return {QStringLiteral("Device")};
    case BreakdownDimension::product: return {QStringLiteral("Content Name"), QStringLiteral("Subscription Name")};
    case BreakdownDimension::sourceInfo: return {QStringLiteral("Source Info")};
    case BreakdownDimension::appVersion: return {QStringLiteral("App Version")};
    }
    return {};
}

class Scanner {
public:
    Scanner(const ReportSpec& spec, const std::optional<QSet<QString>>& dates)
        : m_spec(spec), m_dates(dates), m_extractors(ReportMetricExtractors::forReport(spec.name)) {
        // Catalogue order keeps the sums' order of addition stable from run to run.
        for (const QString& key : spec.metricKeys) {
            const auto found = m_extractors.constFind(key);
            if (found != m_extractors.constEnd()) m_ordered.append({key, *found});
        }
    }

    void line(const QString& text) {
        if (text.isEmpty()) return;
        QStringList cells = text.split(QLatin1Char('\t'));
        if (!m_hasHeader)
            header(cells);
        else
            row(std::move(cells));
    }

    BreakdownBuilder::InstanceScan result;

private:
    void header(const QStringList& cells) {
        m_hasHeader = true;
        m_columnCount = cells.size();
        for (int i = 0; i < cells.size(); ++i) m_columnIndex.insert(cells[i], i);
        result.columns = QSet<QString>(cells.begin(), cells.end());
        result.isValidForPruning = m_columnIndex.contains(dateColumn) && result.columns.size() == cells.size() &&
                                   !result.columns.contains(QString());
        m_datePosition = m_columnIndex.value(dateColumn, -1);
        // A set has no order of its own; the catalogue's dimension order keeps this deterministic.
        for (const BreakdownDimension dimension : {BreakdownDimension::source, BreakdownDimension::pageType,
                                                   BreakdownDimension::territory, BreakdownDimension::device,
                                                   BreakdownDimension::product, BreakdownDimension::sourceInfo,
                                                   BreakdownDimension::appVersion}) {
            if (!m_spec.breakdownDimensions.contains(dimension)) continue;
            for (const QString& column : columnsOf(dimension)) {
                if (!m_columnIndex.contains(column)) continue;
                m_dimensionColumns.append({dimension.rawValue(), m_columnIndex.value(column)});
                result.dimensions.insert(dimension);
                break;
            }
        }
    }

    void row(QStringList cells) {
        const bool hasDate = m_datePosition >= 0 && m_datePosition < cells.size() && !cells[m_datePosition].isEmpty();
        if (cells.size() != m_columnCount || !hasDate) result.isValidForPruning = false;
        if (!hasDate) return;
        const QString day = cells[m_datePosition];
        if (m_dates && !m_dates->contains(day)) return;
        DayCache& cache = dayCache(day);
        const TSVTableRow tableRow(std::move(cells), m_columnIndex);
        for (qsizetype m = 0; m < m_ordered.size(); ++m) {
            const std::optional<double> value = m_ordered[m].second(tableRow);
            if (!value) continue;
            const QString& key = m_ordered[m].first;
            if (!cache.sums[m]) cache.sums[m] = &(*cache.day)[key];
            *cache.sums[m] += *value;
            for (qsizetype d = 0; d < m_dimensionColumns.size(); ++d) {
                auto& categories = cache.categories[size_t(m * m_dimensionColumns.size() + d)];
                if (!categories) categories = &(*cache.split)[key][m_dimensionColumns[d].first];
                const int position = m_dimensionColumns[d].second;
                const QString& category = position < tableRow.cells.size() ? tableRow.cells[position] : m_empty;
                (*categories)[category] += *value;
            }
        }
    }

    // Where one day's sums live, found once per day rather than by name on every row (map nodes
    // never move, so the pointers stay good while the scan runs).
    struct DayCache {
        std::map<QString, double>* day = nullptr;
        std::map<QString, std::map<QString, BreakdownFile::Categories>>* split = nullptr;
        std::vector<double*> sums;                                 // per metric
        std::vector<BreakdownFile::Categories*> categories;       // per metric and dimension
    };

    DayCache& dayCache(const QString& day) {
        if (m_lastDay && *m_lastDay == day) return *m_lastCache;
        auto found = m_days.find(day);
        if (found == m_days.end()) {
            DayCache cache;
            cache.day = &result.metrics[day];
            cache.split = &result.dimensional[day];
            cache.sums.assign(size_t(m_ordered.size()), nullptr);
            cache.categories.assign(size_t(m_ordered.size() * m_dimensionColumns.size()), nullptr);
            found = m_days.emplace(day, std::move(cache)).first;
        }
        m_lastDay = &found->first;
        m_lastCache = &found->second;
        return found->second;
    }

    std::map<QString, DayCache> m_days;
    const QString m_empty;
    const QString* m_lastDay = nullptr;
    DayCache* m_lastCache = nullptr;

    const ReportSpec& m_spec;
    const std::optional<QSet<QString>>& m_dates;
    QHash<QString, ReportMetricExtractors::Extractor> m_extractors;
    QList<std::pair<QString, ReportMetricExtractors::Extractor>> m_ordered;
    QHash<QString, int> m_columnIndex;
    QList<std::pair<QString, int>> m_dimensionColumns;
    bool m_hasHeader = false;
    qsizetype m_columnCount = 0;
    int m_datePosition = -1;
};

}  // namespace

BreakdownBuilder::InstanceScan BreakdownBuilder::InstanceScan::fromLedgerEntry(const AnalyticsStore::LedgerEntry& entry) {
    InstanceScan scan;
    for (const QString& day : entry.dates) scan.metrics[day];
    scan.columns = entry.columns;
    scan.digest = entry.digest;
    scan.isValidForPruning = entry.isValidForPruning;
    return scan;
}

BreakdownBuilder::InstanceScan BreakdownBuilder::scan(const QString& path, const ReportSpec& spec,
                                                      const std::optional<QSet<QString>>& dates) {
    Scanner scanner(spec, dates);
    LineState lines;
    QCryptographicHash sha(QCryptographicHash::Sha256);
    const auto onLine = [&](const QString& line) { scanner.line(line); };
    readChunks(path, std::nullopt, kReportReadSize, kReportReadSize, [&](const QByteArray& chunk) {
        sha.addData(chunk);
        LineState::forEachLine(chunk, lines, onLine);
    });
    if (!lines.buffer.isEmpty()) scanner.line(LineState::decode(lines.buffer));
    scanner.result.digest = QString::fromLatin1(sha.result().toHex());
    return std::move(scanner.result);
}

std::optional<BreakdownBuilder::InstanceScan> BreakdownBuilder::scanCached(const QString& path, const ReportSpec& spec) {
    for (const QString& candidate : InstanceCache::instanceFileCandidates(path)) {
        try {
            return scan(candidate, spec);
        } catch (const std::exception&) {
        }
    }
    return std::nullopt;
}

void BreakdownBuilder::merge(Selection& selection, const InstanceScan& scan, const QString& owner, const QString& winner) {
    selection.dimensions.unite(scan.dimensions);
    for (const auto& [day, metrics] : scan.metrics) {
        const auto current = selection.owner.find(day);
        if (current != selection.owner.end() && owner <= current->second) continue;
        selection.owner[day] = owner;
        selection.winner[day] = winner;
        selection.metrics[day] = metrics;
        const auto split = scan.dimensional.find(day);
        selection.breakdown[day] = split == scan.dimensional.end() ? BreakdownFile::Rows::mapped_type() : split->second;
    }
}

}  // namespace orv
