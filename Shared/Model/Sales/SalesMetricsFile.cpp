#include "Model/Sales/SalesMetricsFile.h"

#include <QHash>
#include <algorithm>

#include "Catalog/MetricDescriptor.h"
#include "Catalog/ReportSpec.h"
#include "platform/JsonCoding.h"

namespace orv {

const QStringList& SalesMetricsFile::breakdownReports() {
    static const QStringList names = [] {
        QStringList out;
        for (const ReportSpec& spec : ReportSpec::all())
            if (!spec.dailyMetricKeys.isEmpty()) out.append(spec.name);
        return out;
    }();
    return names;
}

namespace {

// What reportCovers asks of a report, looked up once for it: its metric keys and whether they are all
// optional readings.
struct ReportKind {
    QStringList keys;
    bool optionalOnly = false;

    static ReportKind of(const QString& report) {
        ReportKind kind;
        kind.keys = ReportSpec::metricKeysByReportName().value(report);
        const auto& descriptors = MetricDescriptor::byKey();
        kind.optionalOnly =
            !kind.keys.isEmpty() && std::all_of(kind.keys.begin(), kind.keys.end(), [&](const QString& key) {
                const auto it = descriptors.constFind(key);
                return it != descriptors.cend() && it->availability == MetricAvailability::optionalReading;
            });
        return kind;
    }

    bool covers(const QString& report, const DailyMetrics& day) const {
        if (optionalOnly)
            return std::any_of(keys.begin(), keys.end(),
                               [&](const QString& key) { return day.optionalValue(key).has_value(); });
        if (day.pendingReports && day.pendingReports->contains(report)) return false;
        return !day.reportCoverage || day.reportCoverage->contains(report);
    }
};

}  // namespace

bool SalesMetricsFile::reportCovers(const QString& report, const DailyMetrics& day) {
    return ReportKind::of(report).covers(report, day);
}

SalesMetricsFile::Daily SalesMetricsFile::mergeDaily(Daily daily, const Days& sales) {
    if (sales.empty()) return daily;

    std::optional<QString> start;
    for (const auto& [day, salesDay] : sales)
        if (salesDay.hasSales()) {
            start = day;  // the map is ordered: the first one is the smallest
            break;
        }
    for (const auto& [day, metrics] : daily)
        if (metrics.hasReportData) {
            if (!start || day < *start) start = day;
            break;
        }
    return mergeDaily(std::move(daily), sales, start);
}

SalesMetricsFile::Daily SalesMetricsFile::mergeDaily(Daily daily, const Days& sales,
                                                     const std::optional<QString>& start) {
    QStringList pending = breakdownReports();
    pending.sort();

    // Each day is changed in place. On a day with report data a report's coverage is judged on the
    // day as it was before its sales figures went in (an optional-only report reads its values), so
    // every figure is decided first and set after.
    struct Decided {
        DailyMetric metric;
        double value;
        bool fromReport;
    };
    std::vector<Decided> decided;
    std::vector<std::pair<QString, bool>> covers;
    // Years of days ask the same few reports again and again.
    QHash<QString, ReportKind> kinds;
    for (const auto& [day, salesDay] : sales) {
        auto existing = daily.lower_bound(day);
        const bool found = existing != daily.end() && existing->first == day;
        const bool reportDay = found && existing->second.hasReportData;
        // Before anything was reported or sold the app did not exist yet in the store's eyes.
        if (!reportDay && (!start || day < *start)) continue;
        decided.clear();
        covers.clear();
        const DailyMetrics* before = reportDay ? &existing->second : nullptr;
        for (const auto& [metric, value] : salesDay.metrics) {
            const MetricDescriptor& descriptor = metric.descriptor();
            if (descriptor.source.kind() == MetricSource::Kind::salesReport) {
                decided.push_back({metric, value, false});
            } else if (descriptor.source.kind() == MetricSource::Kind::ascReport) {
                const std::optional<QString> report = descriptor.sourceReportName();
                if (!report) continue;
                if (before) {
                    auto known = std::find_if(covers.begin(), covers.end(),
                                              [&](const auto& entry) { return entry.first == *report; });
                    if (known == covers.end()) {
                        auto kind = kinds.constFind(*report);
                        if (kind == kinds.cend()) kind = kinds.insert(*report, ReportKind::of(*report));
                        known = covers.insert(covers.end(), {*report, kind->covers(*report, *before)});
                    }
                    if (known->second) continue;
                }
                decided.push_back({metric, value, true});
            }
        }
        const bool applies = std::any_of(decided.begin(), decided.end(),
                                         [](const Decided& figure) { return figure.fromReport; });
        if (reportDay && !applies && decided.empty()) continue;
        if (!found) existing = daily.emplace_hint(existing, day, DailyMetrics());
        DailyMetrics& m = existing->second;
        if (!reportDay) {
            m.hasReportData = true;
            m.pendingReports = pending;
            m.reportCoverage = QStringList();
        }
        QSet<QString> applied;
        for (const Decided& figure : decided) {
            m.setValue(figure.value, figure.metric);
            if (figure.fromReport) applied.insert(figure.metric.rawValue());
        }
        if (reportDay && !applies) continue;
        m.salesReportMetrics = applied;
    }
    return daily;
}

DayExtent SalesMetricsFile::extent(const Days& sales) {
    DayExtent extent;
    if (sales.empty()) return extent;
    extent.first = sales.begin()->first;
    extent.last = sales.rbegin()->first;
    for (const auto& [day, salesDay] : sales)
        if (salesDay.hasSales()) {
            extent.firstReportDay = day;
            break;
        }
    return extent;
}

DayExtent SalesMetricsFile::mergeExtent(const DayExtent& daily, const DayExtent& sales) {
    if (!sales.first) return daily;
    const auto earlier = [](const std::optional<QString>& a, const std::optional<QString>& b) {
        return !a || (b && *b < *a) ? b : a;
    };
    // mergeDaily's start: the first day with report data or with a sale. Every sales day from there on
    // is a day with report data in the merged map, and no earlier one is added.
    const std::optional<QString> start = earlier(daily.firstReportDay, sales.firstReportDay);
    if (!start) return daily;
    DayExtent merged = daily;
    // The first sales day from the start on: the first sale when that is the start; otherwise it
    // lies after the map's first day with report data, which stays first in either role.
    if (sales.firstReportDay) merged.include(*sales.firstReportDay);
    if (!(*sales.last < *start)) merged.include(*sales.last);
    merged.firstReportDay = start;
    return merged;
}

std::optional<BreakdownFile> SalesMetricsFile::mergeBreakdown(
    const std::optional<BreakdownFile>& base, const QString& report, const Daily& daily, const Days& sales,
    const std::optional<QString>& from, const std::optional<QString>& through, const QDateTime& now) {
    return mergeBreakdown(std::optional<BreakdownFile>(base), report, daily, sales, from, through, now);
}

std::optional<BreakdownFile> SalesMetricsFile::mergeBreakdown(
    std::optional<BreakdownFile>&& base, const QString& report, const Daily& daily, const Days& sales,
    const std::optional<QString>& from, const std::optional<QString>& through, const QDateTime& now) {
    const ReportSpec* spec = ReportSpec::byName().value(report);
    if (!spec) return std::move(base);
    const QSet<QString> metricKeys(spec->metricKeys.cbegin(), spec->metricKeys.cend());
    QList<BreakdownDimension> dims;
    for (BreakdownDimension d :
         {BreakdownDimension(BreakdownDimension::territory), BreakdownDimension(BreakdownDimension::device)})
        if (spec->breakdownDimensions.contains(d)) dims.append(d);
    if (dims.isEmpty()) return std::move(base);

    using DayRows = std::map<QString, std::map<QString, BreakdownFile::Categories>>;
    std::map<QString, DayRows> rows;
    std::map<QString, QStringList> keysByDay;
    for (const auto& [day, metrics] : daily) {
        if ((from && day < *from) || (through && day > *through)) continue;
        if (!metrics.salesReportMetrics) continue;
        const QSet<QString> keys = *metrics.salesReportMetrics & metricKeys;
        if (keys.isEmpty()) continue;
        const auto salesDay = sales.find(day);
        if (salesDay == sales.end()) continue;

        DayRows dayRows;
        for (const QString& key : keys) {
            const auto metric = DailyMetric::fromRawValue(key);
            if (!metric) continue;
            const auto byMetric = salesDay->second.breakdowns.find(*metric);
            auto& entry = dayRows[key];
            for (BreakdownDimension d : dims) {
                BreakdownFile::Categories values;
                if (byMetric != salesDay->second.breakdowns.end()) {
                    const auto byDimension = byMetric->second.find(d);
                    if (byDimension != byMetric->second.end()) values = byDimension->second;
                }
                entry[d.rawValue()] = values;
            }
        }
        rows[day] = dayRows;
        QStringList sortedKeys(keys.begin(), keys.end());
        sortedKeys.sort();
        keysByDay[day] = sortedKeys;
    }
    if (rows.empty()) return std::move(base);

    BreakdownFile file;
    if (base) {
        file = std::move(*base);
    } else {
        file.version = 1;
        file.generatedAt = now;
    }
    QStringList dimNames;
    for (BreakdownDimension d : dims) dimNames.append(d.rawValue());
    dimNames.sort();
    for (auto& [day, dayRows] : rows) {
        const BreakdownSchema schema{keysByDay[day], dimNames};
        qsizetype index = file.schemas.indexOf(schema);
        if (index < 0) {
            file.schemas.append(schema);
            index = file.schemas.size() - 1;
        }
        file.dateSchema[day] = index;
        file.rows[day] = std::move(dayRows);
    }
    for (const QString& name : dimNames)
        if (!file.dimensions.contains(name)) file.dimensions.append(name);
    file.dimensions.sort();
    return file;
}

std::optional<DailySplits> SalesMetricsFile::mergeSplits(std::optional<DailySplits> base,
                                                         const QString& report, BreakdownDimension dimension,
                                                         const QStringList& metrics, const Daily& daily,
                                                         const Days& sales) {
    const ReportSpec* spec = ReportSpec::byName().value(report);
    if (!spec) return base;
    const QSet<QString> metricKeys(spec->metricKeys.cbegin(), spec->metricKeys.cend());
    QSet<QString> dimNames;
    for (BreakdownDimension d :
         {BreakdownDimension(BreakdownDimension::territory), BreakdownDimension(BreakdownDimension::device)})
        if (spec->breakdownDimensions.contains(d)) dimNames.insert(d.rawValue());
    if (dimNames.isEmpty()) return base;

    // The days mergeBreakdown replaces, and whether each is covered for these metrics once replaced.
    const QStringList keys = BreakdownFile::distinctSorted(metrics);
    const bool carried = dimNames.contains(dimension.rawValue());
    std::map<QString, const SalesReportDay*> replaced;
    for (const auto& [day, figures] : daily) {
        if (!figures.salesReportMetrics) continue;
        const QSet<QString> taken = *figures.salesReportMetrics & metricKeys;
        if (taken.isEmpty()) continue;
        const auto salesDay = sales.find(day);
        if (salesDay == sales.end()) continue;
        const bool covered = carried && std::all_of(keys.begin(), keys.end(),
                                                    [&](const QString& key) { return taken.contains(key); });
        replaced.emplace(day, covered ? &salesDay->second : nullptr);
    }
    if (replaced.empty()) return base;

    DailySplits old = base ? std::move(*base) : DailySplits{};
    if (!base) old.holdsDimension = false;
    // The sales day's values of the dimension, summed over the metrics in text order.
    const auto salesEntries = [&](const SalesReportDay& day) {
        BreakdownFile::Categories sums;
        for (const QString& key : keys) {
            const auto metric = DailyMetric::fromRawValue(key);
            if (!metric) continue;
            const auto byMetric = day.breakdowns.find(*metric);
            if (byMetric == day.breakdowns.end()) continue;
            const auto values = byMetric->second.find(dimension);
            if (values == byMetric->second.end()) continue;
            for (const auto& [category, value] : values->second) sums[category] += value;
        }
        return sums;
    };
    // The merged days in order: each either a day of the old table or a replaced day.
    struct Row {
        QString day;
        qsizetype old = -1;  // the old table's row
        BreakdownFile::Categories entries;
    };
    std::vector<Row> rows;
    QSet<QString> names;
    auto next = replaced.begin();
    // The replaced days up to `until` (all of them without one), those covered as rows of their own.
    const auto takeReplaced = [&](const QString* until) {
        for (; next != replaced.end() && (!until || next->first <= *until); ++next)
            if (next->second) {
                Row row{next->first, -1, salesEntries(*next->second)};
                for (const auto& [category, value] : row.entries) names.insert(category);
                rows.push_back(std::move(row));
            }
    };
    for (qsizetype d = 0; d < old.days.size(); ++d) {
        takeReplaced(&old.days[d]);
        if (replaced.count(old.days[d])) continue;
        for (qsizetype c = 0; c < old.categories.size(); ++c)
            if (old.hasEntry(d, c)) names.insert(old.categories[c]);
        rows.push_back(Row{old.days[d], d, {}});
    }
    takeReplaced(nullptr);

    DailySplits merged;
    merged.holdsDimension = old.holdsDimension || carried;
    merged.categories = QStringList(names.begin(), names.end());
    std::sort(merged.categories.begin(), merged.categories.end());
    QHash<QString, qsizetype> column;
    for (qsizetype c = 0; c < merged.categories.size(); ++c) column.insert(merged.categories[c], c);
    const std::size_t width = std::size_t(merged.categories.size());
    merged.values.assign(rows.size() * width, 0.0);
    merged.entries.assign(rows.size() * width, 0);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const Row& row = rows[r];
        merged.days.append(row.day);
        merged.stamped.push_back(row.old < 0 ? 1 : old.stamped[std::size_t(row.old)]);
        const auto put = [&](const QString& category, double value) {
            const std::size_t at = r * width + std::size_t(column.value(category));
            merged.values[at] = value;
            merged.entries[at] = 1;
        };
        if (row.old < 0) {
            for (const auto& [category, value] : row.entries) put(category, value);
        } else {
            for (qsizetype c = 0; c < old.categories.size(); ++c)
                if (old.hasEntry(row.old, c)) put(old.categories[c], old.value(row.old, c));
        }
    }
    return merged;
}

QStringList SalesMetricsFile::salesSourcedDays(const QString& report, const Daily& daily) {
    const QStringList keys = ReportSpec::metricKeysByReportName().value(report);
    QStringList out;
    for (const auto& [day, metrics] : daily) {
        const auto& sales = metrics.salesReportMetrics;
        if (!sales) continue;
        if (std::any_of(keys.begin(), keys.end(), [&](const QString& key) { return sales->contains(key); }))
            out.append(day);
    }
    return out;  // the map keeps days in text order, which is day order
}

SalesMetricsFile SalesMetricsFile::fromJson(const json::Object& object) {
    SalesMetricsFile file;
    file.generatedAt = object.getDate(QStringLiteral("generatedAt"), json::DateForm::iso8601Lenient);
    file.days = object.get<Days>(QStringLiteral("days"));
    return file;
}

QByteArray SalesMetricsFile::writtenText(SalesMetricsFile file) {
    // The tree sorts its keys by their UTF-16 code units as the map does; a day's text is written the
    // same inside the whole tree as alone. Days that are not plain ASCII (never a canonical day) go
    // through the whole tree rather than rely on the two orders agreeing beyond ASCII.
    const bool ascii = std::all_of(file.days.begin(), file.days.end(), [](const auto& entry) {
        return std::all_of(entry.first.begin(), entry.first.end(),
                           [](QChar c) { return c.unicode() < 0x80; });
    });
    if (!ascii) return json::writeDocument(file.toJson(), false);

    // As toJson: the date first, so an invalid one fails before any day.
    const QByteArray generated = json::writeDocument(
        json::ObjectBuilder()
            .setDate(QStringLiteral("generatedAt"), file.generatedAt, json::DateForm::iso8601)
            .build(),
        false);
    // Each day as the tree's member of "days" would be written: {"days":{"<day>":{...}}} less the
    // brackets around it, the day's errors named as the whole tree names them.
    static const QByteArray opening = QByteArrayLiteral("{\"days\":{");
    QByteArray text = opening;
    bool first = true;
    while (!file.days.empty()) {
        Days one;
        one.insert(file.days.extract(file.days.begin()));
        const QByteArray member =
            json::writeDocument(json::ObjectBuilder().set(QStringLiteral("days"), one).build(), false);
        one.clear();
        if (!first) text += ',';
        first = false;
        text.append(member.constData() + opening.size(), member.size() - opening.size() - 2);
    }
    text += "},";
    text.append(generated.constData() + 1, generated.size() - 1);
    return text;
}

QJsonObject SalesMetricsFile::toJson() const {
    return json::ObjectBuilder()
        .setDate(QStringLiteral("generatedAt"), generatedAt, json::DateForm::iso8601)
        .set(QStringLiteral("days"), days);
}

}  // namespace orv
