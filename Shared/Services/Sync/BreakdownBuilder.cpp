/*
 * Turns one tab-separated report into per-day metric sums and their splits by dimension category,
 * and merges such scans into a selection. `scan` pushes file chunks through the digest and the
 * line splitter into a `Scanner`, whose first non-empty line fixes the columns and whose later
 * lines add to the sums. While rows are read, categories are plain numbers and sums are reached
 * through cached pointers; `finish` then swaps the numbers for names, so it must run once, after
 * the last line and after the digest is set. `merge` decides day by day which scan supplies the
 * data, and the ledger functions carry a scan's facts to and from the store.
 */
#include "Services/Sync/BreakdownBuilder.h"

#include <QList>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Services/Analytics/ReportMetricExtractors.h"
#include "Services/Formats/GzipFileReader.h"
#include "Services/Sync/InstanceCache.h"
#include "Services/Sync/LineState.h"
#include "platform/DayMath.h"
#include "platform/Digest.h"
#include "utils/Error.h"

namespace orv {

namespace {

const QString dateColumn = QStringLiteral("Date");

// Keys are short cell texts (dates, category names) looked up several times per row: a hash that
// takes eight bytes a step and stays inline.
struct ScanBytesHash {
    using is_transparent = void;
    // Mixes the length first, then whole eight-byte words, then the zero-padded rest. A date such
    // as "2024-01-15" has 10 bytes: one step takes "2024-01-" and the tail holds "15". Because the
    // length is mixed in, a short text and the same text followed by zero bytes start from
    // different values. The result depends on the machine's byte order, so it must stay in memory
    // and not be stored.
    size_t operator()(std::string_view bytes) const {
        constexpr quint64 multiplier = 0x9E3779B97F4A7C15ULL;
        quint64 hash = quint64(bytes.size()) * multiplier;
        size_t at = 0;
        for (; at + 8 <= bytes.size(); at += 8) {
            quint64 word;
            std::memcpy(&word, bytes.data() + at, 8);
            hash = (hash ^ word) * multiplier;
            hash ^= hash >> 29;
        }
        quint64 tail = 0;
        // An empty view may have no data pointer at all, which memcpy must not be given.
        if (at < bytes.size()) std::memcpy(&tail, bytes.data() + at, bytes.size() - at);
        hash = (hash ^ tail) * multiplier;
        return size_t(hash ^ (hash >> 32));
    }
};
// Byte texts of one column -> a value, looked up without building a key per row.
template <typename Value>
using ScanBytesMap = std::unordered_map<std::string, Value, ScanBytesHash, std::equal_to<>>;

// `ascii` must be true only if every byte is below 0x80; for such bytes Latin-1 and UTF-8 give the
// same text, and the Latin-1 path needs no decoding of sequences.
QString scanText(std::string_view bytes, bool ascii) {
    return ascii ? QString::fromLatin1(bytes.data(), qsizetype(bytes.size()))
                 : QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
}

// Splits a line at every tab into byte ranges of the line (no quoting, nothing trimmed).
void splitCells(std::string_view line, std::vector<std::string_view>& cells) {
    // A line with n tabs gives n + 1 cells, empty ones included: "a\tb\t" gives "a", "b" and "".
    // That exact count is what `row` compares with the header. The views point into `line` and are
    // valid only as long as its bytes are.
    cells.clear();
    const char* at = line.data();
    const char* const end = at + line.size();
    for (;;) {
        const auto* tab = static_cast<const char*>(std::memchr(at, '\t', size_t(end - at)));
        if (!tab) {
            cells.emplace_back(at, size_t(end - at));
            return;
        }
        cells.emplace_back(at, size_t(tab - at));
        at = tab + 1;
    }
}

class Scanner {
public:
    // The scanner keeps references to `spec` and `dates`, so both must outlive it.
    Scanner(const ReportSpec& spec, const std::optional<QSet<QString>>& dates)
        : m_spec(spec), m_dates(dates), m_rules(ReportMetricExtractors::forReport(spec.name)) {}

    void line(std::string_view bytes, bool ascii) {
        // The decoded text is dropped; the call is there for the error it raises on text that is
        // not UTF-8. Without it `QString::fromUtf8` would quietly put replacement characters in
        // place of bad bytes, and different broken names could fall into one category. It runs
        // before anything else, so a bad line stops the scan even if its row would not be counted.
        if (!ascii) LineState::decode(QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size())));
        // Empty lines are passed over before the header test, so a blank line at the top is not
        // taken for the header and one among the rows does not count as a malformed row.
        if (bytes.empty()) return;
        if (!m_hasHeader)
            header(scanText(bytes, ascii).split(QLatin1Char('\t')));
        else
            row(bytes, ascii);
    }

    // Moves the result out, so the scanner is spent afterwards. Days without a split (filtered out
    // or no calendar day) have no sums to name and are skipped.
    BreakdownBuilder::InstanceScan finish() {
        // Sums were kept per category number; the result names the categories.
        for (auto& [key, day] : m_days) {
            if (!day.split) continue;
            for (size_t m = 0; m < m_metrics.size(); ++m) {
                // The test comes before the map access below, which would otherwise create an
                // empty split for a metric that had no value on this day.
                if (!day.metricSeen[m]) continue;
                auto& byDimension = (*day.split)[m_metrics[m].key];
                for (size_t d = 0; d < m_dimensionColumns.size(); ++d) {
                    auto& categories = byDimension[m_dimensionColumns[d].rawValue];
                    // The sums lie in one flat list, metric by metric: with 3 dimension columns,
                    // metric 2 and dimension 1 are at 2 * 3 + 1 = 7. `row` and `dayEntry` rely on
                    // the same layout.
                    const CategorySums& sums = day.categories[m * m_dimensionColumns.size() + d];
                    const QStringList& names = m_dimensionColumns[d].names;
                    // `seen` tells a category whose values add up to 0 from one that merely got a
                    // slot because a higher number was used on this day. The first is reported,
                    // the second is not.
                    for (size_t c = 0; c < sums.seen.size(); ++c)
                        if (sums.seen[c]) categories[names[qsizetype(c)]] = sums.values[c];
                }
            }
        }
        return std::move(result);
    }

    BreakdownBuilder::InstanceScan result;

private:
    struct Metric {
        QString key;
        ReportMetricExtractors::Extractor extractor;
    };
    struct DimensionColumn {
        QString rawValue;
        int position = -1;
        // Numbers are handed out in order of first appearance and shared by the whole file, so the
        // same category has the same number on each day. `names` grows in step with this map, and
        // a number is its index there.
        ScanBytesMap<int> numbers;  // category bytes -> category number
        QStringList names;          // category number -> text
    };
    struct CategorySums {
        std::vector<double> values;
        std::vector<char> seen;
    };
    // Where one day's sums live, found once per day rather than by name on every row (map nodes
    // never move, so the pointers stay good while the scan runs). `split` is null for a day the
    // date filter leaves out, and for a date that is no calendar day.
    struct DayEntry {
        bool isDay = true;
        std::map<QString, double>* day = nullptr;
        BreakdownFile::Rows::mapped_type* split = nullptr;
        std::vector<double*> sums;             // per metric
        std::vector<char> metricSeen;          // per metric
        std::vector<CategorySums> categories;  // per metric and dimension
    };

    // Runs once, for the first non-empty line, and must come before any row: the size of each
    // day's sums follows from the metrics and dimension columns found here.
    void header(const QStringList& cells) {
        m_hasHeader = true;
        m_columnCount = cells.size();
        QHash<QString, int> columnIndex;
        // If a name occurs twice, the later position replaces the earlier one; the check below
        // then rules the table out for pruning.
        for (int i = 0; i < cells.size(); ++i) columnIndex.insert(cells[i], i);
        result.columns = QSet<QString>(cells.begin(), cells.end());
        // Needs a date column, no repeated name and no empty name. "Date\tCounts\tCounts" has 3
        // cells but 2 distinct names and fails; so does a header ending in a tab, whose last name
        // is empty. This is the one place that can set the flag; rows can only take it away.
        result.isValidForPruning = columnIndex.contains(dateColumn) &&
                                   result.columns.size() == cells.size() &&
                                   !result.columns.contains(QString());
        m_datePosition = columnIndex.value(dateColumn, -1);
        // Catalogue order keeps the sums' order of addition stable from run to run.
        for (const QString& key : m_spec.metricKeys) {
            const auto found = m_rules.constFind(key);
            // The rule is applied to this header once and yields the extractor that is then used
            // on each row. A metric key without a rule is left out of the scan.
            if (found != m_rules.constEnd()) m_metrics.push_back({key, (*found)(columnIndex)});
        }
        // A set has no order of its own; the catalogue's dimension order keeps this deterministic.
        for (const BreakdownDimension dimension :
             {BreakdownDimension::source, BreakdownDimension::pageType, BreakdownDimension::territory,
              BreakdownDimension::device, BreakdownDimension::product, BreakdownDimension::sourceInfo,
              BreakdownDimension::appVersion}) {
            if (!m_spec.breakdownDimensions.contains(dimension)) continue;
            // A dimension may list several column names; the first one the header has is used and
            // the `break` stops there, so that the same value is not split twice under one
            // dimension.
            for (const QString& column : dimension.reportColumns()) {
                if (!columnIndex.contains(column)) continue;
                m_dimensionColumns.push_back({dimension.rawValue(), columnIndex.value(column), {}, {}});
                result.dimensions.insert(dimension);
                break;
            }
        }
        // One slot per dimension column, overwritten for each row that gives a value.
        m_rowCategories.resize(m_dimensionColumns.size());
    }

    void row(std::string_view bytes, bool ascii) {
        // `m_cells` is a member so that its storage is reused from row to row. Its views refer to
        // the current line and mean nothing after this call.
        splitCells(bytes, m_cells);
        const qsizetype count = qsizetype(m_cells.size());
        const ReportRow row(m_cells.data(), count);
        const auto date = row[m_datePosition];
        const bool hasDate = date && !date->empty();
        // A wrong number of cells spoils the table for pruning, but the row is still counted as
        // long as it has a date. One such row is enough, since nothing sets the flag back.
        if (count != m_columnCount || !hasDate) result.isValidForPruning = false;
        if (!hasDate) return;
        DayEntry& day = dayEntry(*date, ascii);
        if (!day.isDay) result.isValidForPruning = false;
        // Reached by rows of days the filter leaves out too; these do not affect the pruning flag,
        // only their values are ignored.
        if (!day.split) return;
        // A row's categories are looked up once, by the first metric that takes a value from it.
        bool categoriesKnown = false;
        for (size_t m = 0; m < m_metrics.size(); ++m) {
            const std::optional<double> value = m_metrics[m].extractor(row);
            if (!value) continue;
            // The entry in the day's map is made with the first value, so a metric that never had
            // one is absent instead of 0. The pointer is kept, and later rows of the day add to it
            // without a lookup by name.
            if (!day.sums[m]) day.sums[m] = &(*day.day)[m_metrics[m].key];
            *day.sums[m] += *value;
            day.metricSeen[m] = 1;
            // Waiting for the first value means a row that gives none does not add its category
            // texts to the columns' tables.
            if (!categoriesKnown) {
                for (size_t d = 0; d < m_dimensionColumns.size(); ++d)
                    m_rowCategories[d] = category(m_dimensionColumns[d], row, ascii);
                categoriesKnown = true;
            }
            for (size_t d = 0; d < m_dimensionColumns.size(); ++d) {
                const size_t number = size_t(m_rowCategories[d]);
                CategorySums& sums = day.categories[m * m_dimensionColumns.size() + d];
                // Grown on demand, because a day may meet a high number first. If its first
                // category has number 5, both lists get 6 places and places 0 to 4 stay unseen.
                if (sums.values.size() <= number) {
                    sums.values.resize(number + 1, 0.0);
                    sums.seen.resize(number + 1, 0);
                }
                sums.values[number] += *value;
                sums.seen[number] = 1;
            }
        }
    }

    // The category's number in its column; a row too short to reach the column is in the empty
    // category.
    static int category(DimensionColumn& column, const ReportRow& row, bool ascii) {
        // A missing cell and an empty cell both become the empty text and so share one category.
        const std::string_view bytes = row[column.position].value_or(std::string_view());
        if (const auto found = column.numbers.find(bytes); found != column.numbers.end())
            return found->second;
        // The next free number is the current length of `names`; the name and the number must be
        // added together or later numbers would point to wrong names.
        const int number = int(column.names.size());
        column.names.append(scanText(bytes, ascii));
        column.numbers.emplace(std::string(bytes), number);
        return number;
    }

    DayEntry& dayEntry(std::string_view date, bool ascii) {
        // Consecutive rows of the same date skip the hash lookup. The test for `m_lastDay` covers
        // the first row, when there is no previous day.
        if (m_lastDay && m_lastDayKey == date) return *m_lastDay;
        auto found = m_days.find(date);
        if (found == m_days.end()) {
            DayEntry entry;
            const QString day = scanText(date, ascii);
            // A date that is no calendar day is a malformed row: it would become a day that no
            // other part of the store can read or order.
            entry.isDay = DayMath::isCanonicalDay(day);
            // A day that fails either test is still stored below, with null pointers, so its text
            // is checked once and not on each of its rows.
            if (entry.isDay && (!m_dates || m_dates->contains(day))) {
                // Both maps get the day now, before any value is known. A day whose rows give no
                // values therefore still appears in the result, with an empty map, and counts
                // among the scan's dates.
                entry.day = &result.metrics[day];
                entry.split = &result.dimensional[day];
                entry.sums.assign(m_metrics.size(), nullptr);
                entry.metricSeen.assign(m_metrics.size(), 0);
                entry.categories.resize(m_metrics.size() * m_dimensionColumns.size());
            }
            found = m_days.emplace(std::string(date), std::move(entry)).first;
        }
        // The key is taken from the map node and not from `date`, which points into a line that
        // will soon be gone. Nodes of an unordered map stay in place when it grows, so the view
        // and the pointer remain valid.
        m_lastDayKey = found->first;
        m_lastDay = &found->second;
        return found->second;
    }

    ScanBytesMap<DayEntry> m_days;
    std::string_view m_lastDayKey;
    DayEntry* m_lastDay = nullptr;

    const ReportSpec& m_spec;
    const std::optional<QSet<QString>>& m_dates;
    QHash<QString, ReportMetricExtractors::Rule> m_rules;
    std::vector<Metric> m_metrics;
    std::vector<DimensionColumn> m_dimensionColumns;
    std::vector<int> m_rowCategories;
    std::vector<std::string_view> m_cells;
    bool m_hasHeader = false;
    qsizetype m_columnCount = 0;
    int m_datePosition = -1;
};

}  // namespace

BreakdownBuilder::InstanceScan BreakdownBuilder::InstanceScan::fromLedgerEntry(
    const AnalyticsStore::LedgerEntry& entry) {
    InstanceScan scan;
    // Indexing is enough to create the day with an empty metric map. `dimensional` and
    // `dimensions` stay empty, a case `merge` handles.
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
    Digest sha;
    // The digest takes each chunk as it was delivered, line ends included, while the scanner sees
    // lines without regard to where a chunk ends: `lines` carries an unfinished line over to the
    // next chunk.
    readChunks(path, std::nullopt, kReportReadSize, kReportReadSize, [&](const QByteArray& chunk) {
        sha.add(chunk);
        LineState::forEachLineBytes(chunk, lines,
                                    [&](std::string_view line, bool ascii) { scanner.line(line, ascii); });
    });
    // A last line without a line end is still in the buffer after the final chunk. Without this
    // step its row would be lost.
    if (!lines.buffer.isEmpty()) {
        const std::string_view rest(lines.buffer.constData(), size_t(lines.buffer.size()));
        scanner.line(rest, LineState::isASCII(rest));
    }
    // Must come before `finish`, which moves `result` out.
    scanner.result.digest = sha.hex();
    return scanner.finish();
}

std::optional<BreakdownBuilder::InstanceScan> BreakdownBuilder::scanCached(const QString& path,
                                                                           const ReportSpec& spec) {
    for (const QString& candidate : InstanceCache::instanceFileCandidates(path)) {
        try {
            // Any exception, a missing file included, leads on to the next candidate, so a damaged
            // gzip file can be replaced by a readable plain one. The reason for a failure is not
            // passed on; the caller only sees that no candidate could be scanned.
            return scan(candidate, spec);
        } catch (const std::exception&) {
        }
    }
    return std::nullopt;
}

void BreakdownBuilder::merge(Selection& selection, const InstanceScan& scan, const QString& owner,
                             const QString& winner) {
    // Copies the scan and lets the moving form consume the copy, so the caller's scan stays whole
    // and both forms follow the same rules.
    merge(selection, InstanceScan(scan), owner, winner);
}

void BreakdownBuilder::merge(Selection& selection, InstanceScan&& scan, const QString& owner,
                             const QString& winner) {
    // The dimensions are added even if this scan ends up supplying no day.
    selection.dimensions.unite(scan.dimensions);
    // Each day's maps move into the selection and leave the scan as they go, so a long report is
    // never held twice.
    for (auto day = scan.metrics.begin(); day != scan.metrics.end(); day = scan.metrics.erase(day)) {
        const auto split = scan.dimensional.find(day->first);
        const auto current = selection.owner.find(day->first);
        // Compares the dates as text, which is their order in time for the form 2024-01-15. If a
        // day belongs to 2024-01-08, a scan of 2024-01-09 takes it over, while a second scan of
        // 2024-01-08 does not. The result for equal dates therefore depends on the order of the
        // calls.
        if (current != selection.owner.end() && owner <= current->second) {
            if (split != scan.dimensional.end()) scan.dimensional.erase(split);
            continue;
        }
        selection.owner[day->first] = owner;
        selection.winner[day->first] = winner;
        selection.metrics[day->first] = std::move(day->second);
        auto& target = selection.breakdown[day->first];
        // A scan built from a ledger entry has days but no splits. The day's breakdown must still
        // be replaced, or the previous owner's split would stay beside the new owner's metrics.
        if (split == scan.dimensional.end()) {
            target = BreakdownFile::Rows::mapped_type();
        } else {
            target = std::move(split->second);
            scan.dimensional.erase(split);
        }
    }
    scan.dimensional.clear();
}

AnalyticsStore::LedgerEntry BreakdownBuilder::ledgerEntry(const InstanceScan& scan, const QString& instanceID,
                                                          const QString& procDate, const ReportSpec& spec,
                                                          const BreakdownSchema& vocabulary) {
    AnalyticsStore::LedgerEntry entry;
    entry.instanceID = instanceID;
    entry.procDate = procDate;
    entry.digest = scan.digest;
    entry.columns = scan.columns;
    // Takes each day the scan saw, including those without any value, so that `fromLedgerEntry`
    // can bring back the same set of days.
    for (const auto& day : scan.metrics) entry.dates.insert(day.first);
    entry.isValidForPruning = scan.isValidForPruning;
    entry.calculationVersion = spec.calculationVersion;
    entry.scannerVersion = scannerVersion;
    entry.vocabulary = vocabulary;
    return entry;
}

AnalyticsStore::InstanceFacts BreakdownBuilder::facts(const Selection& selection, const ReportSpec& spec,
                                                      const BreakdownSchema& vocabulary) {
    AnalyticsStore::InstanceFacts facts;
    // Each selected day gets the same vocabulary, whichever instance supplied it.
    for (const auto& day : selection.metrics) facts.vocabularies.emplace(day.first, vocabulary);
    facts.versions = std::pair<qint64, qint64>(spec.calculationVersion, scannerVersion);
    return facts;
}

}  // namespace orv
