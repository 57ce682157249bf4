#include "Services/Sync/BreakdownBuilder.h"

#include <openssl/evp.h>

#include <QList>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Services/Analytics/ReportMetricExtractors.h"
#include "Services/Formats/GzipFileReader.h"
#include "Services/Sync/InstanceCache.h"
#include "Services/Sync/LineState.h"
#include "utils/Error.h"

namespace orv {

namespace {

const QString dateColumn = QStringLiteral("Date");

struct ScanBytesHash {
    using is_transparent = void;
    size_t operator()(std::string_view bytes) const { return std::hash<std::string_view>()(bytes); }
};
// Byte texts of one column -> a value, looked up without building a key per row.
template <typename Value>
using ScanBytesMap = std::unordered_map<std::string, Value, ScanBytesHash, std::equal_to<>>;

QString scanText(std::string_view bytes, bool ascii) {
    return ascii ? QString::fromLatin1(bytes.data(), qsizetype(bytes.size()))
                 : QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
}

// The cells of the row being scanned, as byte ranges into its line; a cell becomes text only when
// a rule reads it. Texts of a column repeat across rows (event names, page types, small counts), so
// each column keeps its texts for reuse up to a bound that keeps memory flat on a column of
// distinct numbers.
class ScanRowCells final : public TSVTableRow::CellSource {
public:
    static constexpr size_t keptTextsPerColumn = 4096;

    void setColumnCount(qsizetype count) { m_kept.resize(size_t(count)); }

    void load(std::string_view line, bool ascii) {
        m_cells.clear();
        m_ascii = ascii;
        size_t start = 0;
        for (;;) {
            const size_t tab = line.find('\t', start);
            if (tab == std::string_view::npos) {
                m_cells.push_back(line.substr(start));
                break;
            }
            m_cells.push_back(line.substr(start, tab - start));
            start = tab + 1;
        }
    }

    qsizetype cellCount() const override { return qsizetype(m_cells.size()); }
    std::string_view bytes(qsizetype column) const { return m_cells[size_t(column)]; }
    bool isASCII() const { return m_ascii; }

    QString cell(qsizetype column) const override {
        const std::string_view bytes = m_cells[size_t(column)];
        if (size_t(column) >= m_kept.size()) return scanText(bytes, m_ascii);
        auto& kept = m_kept[size_t(column)];
        if (const auto found = kept.find(bytes); found != kept.end()) return found->second;
        QString text = scanText(bytes, m_ascii);
        if (kept.size() < keptTextsPerColumn) kept.emplace(std::string(bytes), text);
        return text;
    }

private:
    std::vector<std::string_view> m_cells;
    bool m_ascii = true;
    mutable std::vector<ScanBytesMap<QString>> m_kept;
};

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

    void line(std::string_view bytes) {
        const bool ascii = LineState::isASCII(bytes);
        if (!ascii) LineState::decode(QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size())));
        if (bytes.empty()) return;
        if (!m_hasHeader)
            header(scanText(bytes, ascii).split(QLatin1Char('\t')));
        else
            row(bytes, ascii);
    }

    BreakdownBuilder::InstanceScan finish() {
        // Sums were kept per category number; the result names the categories.
        for (auto& [key, day] : m_days) {
            if (!day.split) continue;
            for (qsizetype m = 0; m < m_ordered.size(); ++m) {
                if (!day.metricSeen[size_t(m)]) continue;
                auto& byDimension = (*day.split)[m_ordered[m].first];
                for (qsizetype d = 0; d < m_dimensionColumns.size(); ++d) {
                    auto& categories = byDimension[m_dimensionColumns[d].rawValue];
                    const CategorySums& sums = day.categories[size_t(m * m_dimensionColumns.size() + d)];
                    const QStringList& names = m_dimensionColumns[d].names;
                    for (size_t c = 0; c < sums.seen.size(); ++c)
                        if (sums.seen[c]) categories[names[qsizetype(c)]] = sums.values[c];
                }
            }
        }
        return std::move(result);
    }

    BreakdownBuilder::InstanceScan result;

private:
    struct DimensionColumn {
        QString rawValue;
        int position = -1;
        ScanBytesMap<int> numbers;  // category bytes -> category number
        QStringList names;          // category number -> text
    };
    struct CategorySums {
        std::vector<double> values;
        std::vector<char> seen;
    };
    // Where one day's sums live, found once per day rather than by name on every row (map nodes
    // never move, so the pointers stay good while the scan runs). `split` is null for a day the
    // date filter leaves out.
    struct DayEntry {
        std::map<QString, double>* day = nullptr;
        BreakdownFile::Rows::mapped_type* split = nullptr;
        std::vector<double*> sums;                // per metric
        std::vector<char> metricSeen;             // per metric
        std::vector<CategorySums> categories;     // per metric and dimension
    };

    void header(const QStringList& cells) {
        m_hasHeader = true;
        m_columnCount = cells.size();
        m_cells.setColumnCount(m_columnCount);
        for (int i = 0; i < cells.size(); ++i) m_columnIndex.insert(cells[i], i);
        m_row = TSVTableRow(&m_cells, m_columnIndex);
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
            for (const QString& column : dimension.reportColumns()) {
                if (!m_columnIndex.contains(column)) continue;
                m_dimensionColumns.push_back({dimension.rawValue(), m_columnIndex.value(column), {}, {}});
                result.dimensions.insert(dimension);
                break;
            }
        }
    }

    void row(std::string_view bytes, bool ascii) {
        m_cells.load(bytes, ascii);
        const qsizetype count = m_cells.cellCount();
        const bool hasDate = m_datePosition >= 0 && m_datePosition < count && !m_cells.bytes(m_datePosition).empty();
        if (count != m_columnCount || !hasDate) result.isValidForPruning = false;
        if (!hasDate) return;
        DayEntry* day = dayEntry(m_cells.bytes(m_datePosition), ascii);
        if (!day) return;
        for (qsizetype m = 0; m < m_ordered.size(); ++m) {
            const std::optional<double> value = m_ordered[m].second(m_row);
            if (!value) continue;
            if (!day->sums[size_t(m)]) day->sums[size_t(m)] = &(*day->day)[m_ordered[m].first];
            *day->sums[size_t(m)] += *value;
            day->metricSeen[size_t(m)] = 1;
            for (size_t d = 0; d < m_dimensionColumns.size(); ++d) {
                const int number = category(m_dimensionColumns[d], count);
                CategorySums& sums = day->categories[size_t(m) * m_dimensionColumns.size() + d];
                if (sums.values.size() <= size_t(number)) {
                    sums.values.resize(size_t(number) + 1, 0.0);
                    sums.seen.resize(size_t(number) + 1, 0);
                }
                sums.values[size_t(number)] += *value;
                sums.seen[size_t(number)] = 1;
            }
        }
    }

    int category(DimensionColumn& column, qsizetype count) {
        const std::string_view bytes = column.position < count ? m_cells.bytes(column.position) : std::string_view();
        if (const auto found = column.numbers.find(bytes); found != column.numbers.end()) return found->second;
        const int number = int(column.names.size());
        column.names.append(scanText(bytes, m_cells.isASCII()));
        column.numbers.emplace(std::string(bytes), number);
        return number;
    }

    DayEntry* dayEntry(std::string_view date, bool ascii) {
        if (m_lastDay && m_lastDayKey == date) return m_lastDay;
        auto found = m_days.find(date);
        if (found == m_days.end()) {
            DayEntry entry;
            const QString day = scanText(date, ascii);
            if (!m_dates || m_dates->contains(day)) {
                entry.day = &result.metrics[day];
                entry.split = &result.dimensional[day];
                entry.sums.assign(size_t(m_ordered.size()), nullptr);
                entry.metricSeen.assign(size_t(m_ordered.size()), 0);
                entry.categories.resize(size_t(m_ordered.size()) * m_dimensionColumns.size());
            }
            found = m_days.emplace(std::string(date), std::move(entry)).first;
        }
        m_lastDayKey = found->first;
        m_lastDay = found->second.split ? &found->second : nullptr;
        if (!m_lastDay) m_lastDayKey = {};
        return m_lastDay;
    }

    ScanBytesMap<DayEntry> m_days;
    std::string_view m_lastDayKey;
    DayEntry* m_lastDay = nullptr;

    const ReportSpec& m_spec;
    const std::optional<QSet<QString>>& m_dates;
    QHash<QString, ReportMetricExtractors::Extractor> m_extractors;
    QList<std::pair<QString, ReportMetricExtractors::Extractor>> m_ordered;
    QHash<QString, int> m_columnIndex;
    std::vector<DimensionColumn> m_dimensionColumns;
    ScanRowCells m_cells;
    TSVTableRow m_row;
    bool m_hasHeader = false;
    qsizetype m_columnCount = 0;
    int m_datePosition = -1;
};

// The digest of the text as it is read, through OpenSSL (several times faster than Qt's own).
class ScanDigest {
public:
    ScanDigest() : m_context(EVP_MD_CTX_new()) {
        if (!m_context || EVP_DigestInit_ex(m_context, EVP_sha256(), nullptr) != 1)
            throw qsw::Error(QStringLiteral("The report’s digest couldn’t be computed."));
    }
    ~ScanDigest() { EVP_MD_CTX_free(m_context); }
    ScanDigest(const ScanDigest&) = delete;
    ScanDigest& operator=(const ScanDigest&) = delete;

    void add(const QByteArray& bytes) { EVP_DigestUpdate(m_context, bytes.constData(), size_t(bytes.size())); }
    QString hex() {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int size = 0;
        EVP_DigestFinal_ex(m_context, digest, &size);
        return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), int(size)).toHex());
    }

private:
    EVP_MD_CTX* m_context;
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
    ScanDigest sha;
    readChunks(path, std::nullopt, kReportReadSize, kReportReadSize, [&](const QByteArray& chunk) {
        sha.add(chunk);
        LineState::forEachLineBytes(chunk, lines, [&](std::string_view line) { scanner.line(line); });
    });
    if (!lines.buffer.isEmpty()) scanner.line(std::string_view(lines.buffer.constData(), size_t(lines.buffer.size())));
    scanner.result.digest = sha.hex();
    return scanner.finish();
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
