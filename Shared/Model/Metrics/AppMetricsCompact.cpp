/*
 * Packs a metrics file into a binary body and reads it back. encode walks the days first, into a
 * buffer of their own, because that walk fills the tables of texts and lists that must come before
 * them. The body then holds the version, the JSON head without days, the column keys, the two
 * tables and the days. decode reads in exactly that order and returns nothing at the first
 * version, key, count, index or day order that does not fit, so the two functions have to change
 * together.
 */
#include "Model/Metrics/AppMetricsCompact.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <vector>

#include "platform/ByteReader.h"
#include "platform/ByteWriter.h"
#include "platform/Error.h"
#include "platform/JsonCoding.h"

namespace orv {

namespace {

// decode refuses a body with any other number, so a change of layout needs a new one here.
constexpr std::uint32_t bodyVersion = 1;
constexpr std::uint32_t none = 0xffffffff;

// One bit each in a day's flag byte. hasReportData is the value itself; each other bit says that a
// list index follows, which keeps an absent list distinct from an empty one. decode refuses bytes
// above 31, the sum of all five, so a new flag needs that limit raised.
enum Flag : std::uint8_t {
    hasReportData = 1,
    pending = 2,
    core = 4,
    coverage = 8,
    salesFilled = 16,
};

// Each distinct text, and each distinct list of them, once.
class Lists {
public:
    // Returns the list's index, storing it on first sight. Adding {a, b} to empty tables stores
    // texts 0 and 1 and returns 0; then {b} reuses text 1 and returns 1; {a, b} again returns 0.
    // Order counts, so {b, a} would be a list of its own.
    std::uint32_t add(const QStringList& list) {
        const auto found = m_index.constFind(list);
        if (found != m_index.cend()) return *found;
        QList<std::uint32_t> texts;
        for (const QString& text : list) {
            auto known = m_textIndex.constFind(text);
            if (known == m_textIndex.cend()) {
                known = m_textIndex.insert(text, std::uint32_t(m_texts.size()));
                m_texts.append(text);
            }
            texts.append(*known);
        }
        const auto index = std::uint32_t(m_lists.size());
        m_lists.append(texts);
        m_index.insert(list, index);
        return index;
    }
    void write(ByteWriter& out) const {
        out.u32(std::uint32_t(m_texts.size()));
        for (const QString& text : m_texts) out.text(text);
        out.u32(std::uint32_t(m_lists.size()));
        for (const QList<std::uint32_t>& list : m_lists) {
            out.u32(std::uint32_t(list.size()));
            for (std::uint32_t text : list) out.u32(text);
        }
    }

private:
    QStringList m_texts;
    QHash<QString, std::uint32_t> m_textIndex;
    QList<QList<std::uint32_t>> m_lists;
    QHash<QStringList, std::uint32_t> m_index;
};

// A QSet has no fixed iteration order. Sorting makes equal sets give equal lists, so that Lists
// stores them once.
QStringList sorted(const QSet<QString>& set) {
    QStringList list(set.begin(), set.end());
    list.sort();
    return list;
}

}  // namespace

const QByteArray& AppMetricsCompact::kind() {
    static const QByteArray name = QByteArrayLiteral("ORVMETR1");
    return name;
}

QByteArray AppMetricsCompact::encode(AppMetricsFile file) {
    // The days are taken out so that the JSON head is written without them; decode refuses a head
    // that has any. A moved-from map is left in an unspecified state, hence the clear.
    const DailyMetricsByDay daily = std::move(file.daily);
    file.daily.clear();
    Lists lists;
    ByteWriter days;
    days.u32(std::uint32_t(daily.size()));
    for (const auto& [date, day] : daily) {
        days.text(date);
        std::uint8_t flags = day.hasReportData ? hasReportData : 0;
        if (day.pendingReports) flags |= pending;
        if (day.coreReportCoverage) flags |= core;
        if (day.reportCoverage) flags |= coverage;
        if (day.salesReportMetrics) flags |= salesFilled;
        days.u8(flags);
        if (day.pendingReports) days.u32(lists.add(*day.pendingReports));
        if (day.coreReportCoverage) days.u32(lists.add(*day.coreReportCoverage));
        if (day.reportCoverage) days.u32(lists.add(*day.reportCoverage));
        if (day.salesReportMetrics) days.u32(lists.add(sorted(*day.salesReportMetrics)));
        // Gathered before writing because their count goes first. A metric without a value is left
        // out, and decode then leaves it as a new DailyMetrics has it.
        std::vector<std::pair<std::uint16_t, double>> values;
        for (int column = 0; column < DailyMetric::count; ++column)
            if (const auto value = day.optionalValue(DailyMetric(DailyMetric::Value(column))))
                values.emplace_back(std::uint16_t(column), *value);
        days.u16(std::uint16_t(values.size()));
        for (const auto& [column, value] : values) {
            days.u16(column);
            days.f64(value);
        }
    }
    ByteWriter out;
    out.u32(bodyVersion);
    out.sized(json::writeDocument(file.toJson(), false));
    out.u16(std::uint16_t(DailyMetric::count));
    for (int column = 0; column < DailyMetric::count; ++column)
        out.text(DailyMetric(DailyMetric::Value(column)).rawValue());
    lists.write(out);
    out.raw(days.bytes());
    return out.take();
}

std::optional<AppMetricsFile> AppMetricsCompact::decode(const QByteArray& body, const DayFilter& only) {
    ByteReader in(body);
    if (in.u32() != bodyVersion) return std::nullopt;
    const QByteArrayView head = in.sized();
    if (!in.ok()) return std::nullopt;
    AppMetricsFile file;
    try {
        file = json::decodeDocument<AppMetricsFile>(head.toByteArray());
    } catch (const Error&) {
        return std::nullopt;
    }
    if (!file.daily.empty()) return std::nullopt;
    // The copy's columns by this build's metrics.
    std::vector<DailyMetric> columns;
    // The body's column numbers are positions in this list of keys. Looking the keys up by name
    // lets a copy with its columns in another order still read correctly, while a key this build
    // lacks ends the read.
    const std::uint16_t columnCount = in.u16();
    for (std::uint16_t i = 0; i < columnCount && in.ok(); ++i) {
        const auto metric = DailyMetric::fromRawValue(in.text());
        if (!metric) return std::nullopt;
        columns.push_back(*metric);
    }
    const std::uint32_t textCount = in.u32();
    // Checked before reserving, so that a damaged count cannot ask for memory far beyond the
    // body's size. At four bytes an entry, 40 remaining bytes allow 10 entries and a count of 11
    // is refused.
    if (qsizetype(textCount) > in.remaining() / 4) return std::nullopt;
    QStringList texts;
    texts.reserve(textCount);
    for (std::uint32_t i = 0; i < textCount && in.ok(); ++i) texts.append(in.text());
    const std::uint32_t listCount = in.u32();
    if (qsizetype(listCount) > in.remaining() / 4) return std::nullopt;
    QList<QStringList> lists;
    lists.reserve(listCount);
    for (std::uint32_t i = 0; i < listCount && in.ok(); ++i) {
        const std::uint32_t size = in.u32();
        if (qsizetype(size) > in.remaining() / 4) return std::nullopt;
        QStringList list;
        list.reserve(size);
        for (std::uint32_t j = 0; j < size; ++j) {
            const std::uint32_t text = in.u32();
            if (text >= std::uint32_t(texts.size())) return std::nullopt;
            list.append(texts[qsizetype(text)]);
        }
        lists.append(list);
    }
    const auto list = [&](std::uint32_t index) -> std::optional<QStringList> {
        if (index >= std::uint32_t(lists.size())) return std::nullopt;
        return lists[qsizetype(index)];
    };
    // Each list's set made once and shared by the days that have it.
    std::vector<std::optional<QSet<QString>>> sets(size_t(lists.size()));
    const std::uint32_t dayCount = in.u32();
    // Seven bytes is the least a day takes: four for the date text, one for the flags and two for
    // the value count.
    if (qsizetype(dayCount) > in.remaining() / 7) return std::nullopt;
    QString previous;
    for (std::uint32_t i = 0; i < dayCount && in.ok(); ++i) {
        QString date = in.text();
        // Days must strictly ascend, which rules out duplicates and makes the insertion hint at
        // the map's end right. Days the filter passes over are checked as well.
        if (i > 0 && !(previous < date)) return std::nullopt;
        previous = date;
        const std::uint8_t flags = in.u8();
        if (flags > 31) return std::nullopt;
        DailyMetrics day;
        day.hasReportData = flags & hasReportData;
        // An unset flag counts as success and reads nothing, since no index was written. The calls
        // below must keep encode's order, because each one moves the reader on.
        const auto take = [&](std::uint8_t flag, std::optional<QStringList>& into) {
            if (!(flags & flag)) return true;
            into = list(in.u32());
            return into.has_value();
        };
        if (!take(pending, day.pendingReports) || !take(core, day.coreReportCoverage) ||
            !take(coverage, day.reportCoverage))
            return std::nullopt;
        if (flags & salesFilled) {
            const std::uint32_t index = in.u32();
            if (index >= std::uint32_t(lists.size())) return std::nullopt;
            std::optional<QSet<QString>>& set = sets[index];
            if (!set) set = QSet<QString>(lists[qsizetype(index)].begin(), lists[qsizetype(index)].end());
            day.salesReportMetrics = set;
        }
        const std::uint16_t valueCount = in.u16();
        // The filter is asked only now because the day's lists and count have to be read anyway to
        // find where the next day starts. Three values, for example, are skipped as 30 bytes.
        if (only && !only(date)) {
            // A column's index and value each.
            in.raw(qsizetype(valueCount) * 10);
            continue;
        }
        for (std::uint16_t j = 0; j < valueCount && in.ok(); ++j) {
            const std::uint16_t column = in.u16();
            const double value = in.f64();
            if (column >= columns.size()) return std::nullopt;
            day.setValue(value, columns[column]);
        }
        file.daily.emplace_hint(file.daily.end(), std::move(date), std::move(day));
    }
    // Running out of bytes ends the loops early rather than returning at once, so the result
    // counts only if every read succeeded and nothing is left over.
    if (!in.ok() || !in.atEnd()) return std::nullopt;
    return file;
}

}  // namespace orv
