// The metric tools over one tracked app's day map and analytics database: "daily_metrics",
// "aggregate", "compare" and "breakdown".
#include <QJsonArray>
#include <algorithm>

#include "Catalog/BreakdownDimension.h"
#include "Catalog/ReportSpec.h"
#include "Services/Aggregation/PeriodBody.h"
#include "Services/Analytics/BreakdownKeeper.h"
#include "Services/Analytics/BreakdownSource.h"
#include "Services/Analytics/BreakdownTotals.h"
#include "Services/Storage/DataStore.h"
#include "mcp/MCPQueries.h"
#include "mcp/MCPToolCatalog.h"
#include "mcp/MCPToolError.h"
#include "platform/DayMath.h"

namespace orv::mcp {

namespace {

// A breakdown range longer than this many days is answered from the app's whole stored history, kept
// across calls; a quarter or less is cheaper read on its own.
constexpr qint64 keptBreakdownDays = 92;

// Each insert replaces whatever already sits under the same key, so callers that add the app after
// filling their answer let the app's own id, name and currency win.
void addApp(QJsonObject& object, const TrackedApp& app) {
    object.insert(QStringLiteral("appId"), app.id);
    object.insert(QStringLiteral("name"), app.name);
    object.insert(QStringLiteral("currency"), app.currency);
}

// The texts differ in what they tell the client to do next: a busy store is worth asking again in
// a moment, a store not written yet after the next refresh, and the other failures won't be cured
// by refreshing. The switch has no default, so a compiler that warns about unhandled enumerators
// can point here when a new one is added.
QString noStoreReason(BreakdownSource::Availability availability, const QString& report) {
    using A = BreakdownSource::Availability;
    switch (availability) {
        case A::unreadable:
            return QStringLiteral("The stored analytics couldn\u2019t be read, so the ") + report +
                   QStringLiteral(
                       " report is unavailable. This isn\u2019t data that hasn\u2019t arrived yet \u2014 "
                       "another "
                       "refresh will not resolve it.");
        case A::unsupportedVersion:
            return QStringLiteral(
                       "The stored analytics were written by a newer version of Orvenna and can\u2019t be "
                       "read "
                       "by this one, so the ") +
                   report +
                   QStringLiteral(
                       " report is unavailable. A refresh will not resolve it; updating the app will.");
        case A::busy:
            return QStringLiteral(
                       "The stored analytics were being written just now and couldn\u2019t be read, so "
                       "the ") +
                   report +
                   QStringLiteral(" report is unavailable. This one is worth asking again in a moment.");
        case A::corrupt:
            return QStringLiteral("The stored analytics are damaged, so the ") + report +
                   QStringLiteral(
                       " report can\u2019t be read. This isn\u2019t data that hasn\u2019t arrived yet, and "
                       "refreshing will not repair it.");
        // Neither value is a read failure. Both leave the switch for the text below, which
        // therefore also answers a caller whose availability was never set to a failure.
        case A::ready:
        case A::noStoreYet:
            break;
    }
    return QStringLiteral("No stored breakdown for the ") + report +
           QStringLiteral(
               " report yet. The background agent writes it during a sync; ask again after the next "
               "refresh.");
}

// Both keys are written even without an extent, as JSON null, so a client sees that nothing is
// stored instead of having to notice a missing key.
void setExtent(QJsonObject& object, const std::optional<BreakdownTotals::Extent>& extent) {
    object.insert(QStringLiteral("storeStart"),
                  extent ? QJsonValue(extent->first) : QJsonValue(QJsonValue::Null));
    object.insert(QStringLiteral("storeEnd"),
                  extent ? QJsonValue(extent->last) : QJsonValue(QJsonValue::Null));
}

// What a "breakdown" call asks for, checked.
struct BreakdownAsk {
    TrackedApp app;
    // The days are compared as text in breakdownDays, so both ends must keep a form whose text
    // order is the order of the dates. Both ends belong to the range.
    QString start;
    QString end;
    BreakdownDimension dimension;
    QString metricName;
    MCPToolCatalog::BreakdownMetric metric;
    // Stands when the argument is missing or isn't a whole number. It caps the categories listed,
    // not the total, which still counts them all.
    qint64 limit = 20;
    bool includeDaily = false;

    // A snapshot is a reading at one point in time, so its days can't be added up. That is why
    // readBreakdownTotals passes this on with the metric and never uses month sums for one.
    bool snapshot() const { return metric.kind == MCPToolCatalog::MetricKind::snapshot; }
    QString kindName() const { return snapshot() ? QStringLiteral("snapshot") : QStringLiteral("additive"); }
};

BreakdownDimension breakdownDimension(const QJsonObject& arguments) {
    const QString dimensionName = MCPQueries::requiredString(arguments, QStringLiteral("dimension"));
    const auto dimension = BreakdownDimension::fromRawValue(dimensionName);
    // The accepted names are written out in the message by hand, so a dimension added to
    // BreakdownDimension has to be added to this sentence too.
    if (!dimension)
        throw ToolError::badRequest(
            QStringLiteral("Unknown dimension ") + quoted(dimensionName) +
            QStringLiteral(". Use one of: source, pageType, territory, device, product"));
    return *dimension;
}

// Ends in one of three ways: the metric's columns, report and kind, a refusal for a known metric
// that can't be split, or a refusal for a name that no report supplies. Both refusals list the
// names that do work, so a client can correct itself in the next call.
MCPToolCatalog::BreakdownMetric breakdownMetric(const QString& metricName) {
    const auto metric = MCPToolCatalog::breakdownMetric(metricName);
    if (metric) return *metric;
    const QString names = MCPToolCatalog::breakdownMetricNames().join(QStringLiteral(", "));
    // Reached only for names without a breakdown. A name that a report does supply gets its own
    // explanation here, since calling it unknown would send the client looking for a spelling
    // mistake.
    if (ReportSpec::reportNameByMetricKey().contains(metricName))
        throw ToolError::badRequest(
            quoted(metricName) +
            QStringLiteral(
                " has no breakdown that would add up. Apple deduplicates it within each dimension row "
                "and no further, so its categories count the same person once per segment. Quote it "
                "whole from `daily_metrics` or `aggregate` instead, and say it can\u2019t be split. "
                "Splittable metrics: ") +
            names);
    throw ToolError::badRequest(QStringLiteral("No report supplies ") + quoted(metricName) +
                                QStringLiteral(". Use one of: ") + names);
}

// The app is already resolved when this body starts, and the range, the dimension and the metric
// follow in that order, so a call with several mistakes is told of the first one only.
BreakdownAsk breakdownAsk(const QJsonObject& arguments, TrackedApp app) {
    const auto [start, end] =
        MCPQueries::dateRange(arguments, QStringLiteral("start"), QStringLiteral("end"));
    const BreakdownDimension dimension = breakdownDimension(arguments);
    const QString metricName = MCPQueries::requiredString(arguments, QStringLiteral("metric"));
    // The braces fill the fields by position, so this list has to follow the order in which
    // BreakdownAsk declares them. The limit and the daily flag are left at their defaults and set
    // below.
    BreakdownAsk ask{std::move(app), start, end, dimension, metricName, breakdownMetric(metricName)};
    const QJsonValue limitValue = arguments.value(QStringLiteral("limit"));
    // A limit of 15 is taken as it is, 0 or -3 becomes 1, and 2.5 or the text "15" is ignored and
    // leaves 20. The bound of 9e15 lies just under 2^53, so the doubles let through are exact
    // whole numbers and the cast to qint64 can't overflow.
    if (limitValue.isDouble() && limitValue.toDouble() == std::floor(limitValue.toDouble()) &&
        std::fabs(limitValue.toDouble()) < 9e15)
        ask.limit = std::max<qint64>(1, static_cast<qint64>(limitValue.toDouble()));
    // Only a JSON true switches the daily rows on; the number 1 or the text "true" leaves them off
    // without an error.
    const QJsonValue dailyValue = arguments.value(QStringLiteral("includeDaily"));
    ask.includeDaily = dailyValue.isBool() && dailyValue.toBool();
    return ask;
}

// The app's days a breakdown of `ask` lays over its stored days. A short range takes the days of its
// range and those outside the store's extent of the report: the others of the range lie within that
// extent, which the answer's extent holds already, and no other day counts. Any other range takes
// them all.
DailyMetricsByDay breakdownDays(DataStore& store, BreakdownKeeper& breakdowns, const DataPath& cacheFolder,
                                const BreakdownAsk& ask, bool longRange) {
    // A long range may be answered from the whole stored history, so the app's days aren't
    // narrowed for it either.
    if (longRange) return store.dailyMetrics(ask.app.id, true);
    const auto extent = breakdowns.extent(cacheFolder, ask.metric.reportName);
    // The extent can be missing on two levels: the lookup gave nothing, or it gave an answer that
    // holds no extent. Either way there are no bounds to filter by, so all days are taken. The
    // check also has to come before the double dereference below.
    if (!extent || !*extent) return store.dailyMetrics(ask.app.id, true);
    // The filter holds its own copies of the range and the extent, so it doesn't depend on the
    // locals of this function.
    return store.dailyMetricsOfDays(
        ask.app.id, [from = ask.start, through = ask.end, stored = **extent](const QString& day) {
            // With days 10 to 50 stored and a range of 40 to 60, this takes 40 to 60, everything
            // before 10 and everything after 50, and leaves out 10 to 39. Both ends of the range
            // are included, while the first and last stored days count as stored.
            return (day >= from && day <= through) || day < stored.first || day > stored.last;
        });
}

// Tries the cheapest source first: the database's summaries, then a kept history, then a read of
// its own. The sales days have to be worked out before any of these, because each of them lays
// those days over the stored ones. The outcome is either a result or the reason there is none.
BreakdownKeeper::Outcome readBreakdownTotals(DataStore& store, BreakdownKeeper& breakdowns,
                                             const DataPath& cacheFolder, const BreakdownAsk& ask) {
    // The 1 counts both ends of the range. Ends 91 day numbers apart make 92 days, which is still
    // short; 93 days is the first long range.
    const bool longRange =
        DayMath::dayNumber(ask.end) - DayMath::dayNumber(ask.start) + 1 > keptBreakdownDays;
    const BreakdownTotals::Inputs inputs{
        cacheFolder, breakdownDays(store, breakdowns, cacheFolder, ask, longRange), {}};
    const BreakdownTotals::Metric split{ask.metric.columns, ask.metric.reportName, ask.snapshot()};
    const auto days = ask.includeDaily ? BreakdownTotals::Days::listed : BreakdownTotals::Days::counted;
    // Of the sales days only those laid over the stored breakdown count, and only those outside the
    // months the sales file's month sums give whole need their splits: they are read for those days
    // alone (and kept for the next call over the same days).
    const bool anySalesSourced =
        !SalesMetricsFile::salesSourcedDays(ask.metric.reportName, inputs.daily).isEmpty();
    // Month sums are looked up for one metric key. A split over several columns, or over a column
    // that is no DailyMetric, leaves the key empty and so goes without them.
    const auto key =
        ask.metric.columns.size() == 1 ? DailyMetric::fromRawValue(ask.metric.columns.first()) : std::nullopt;
    // A month's sum can't be taken apart into days and can't stand in for a point-in-time reading,
    // so snapshots and calls that want daily rows skip it. Null means that there are no month
    // sums, and it is handed on as such to every step below.
    const auto sums = anySalesSourced && key && !ask.snapshot() && !ask.includeDaily
                          ? store.salesMonthSums(ask.app.id, *key, ask.dimension)
                          : nullptr;
    // Has to follow the month sums, since the months they cover whole need no splits of their own.
    // The result decides whether the sales file is read at all.
    const QSet<QString> splitDays =
        BreakdownTotals::splitDays(inputs, split, ask.dimension, sums.get(), ask.start, ask.end, days);
    // With no days to split, the sales file isn't touched. The reference below points either into
    // this file or at the empty map, so both locals must stay alive until the last use of the
    // sales days.
    const auto salesFile = splitDays.isEmpty() ? nullptr : store.salesFileWithSplits(ask.app.id, splitDays);
    const SalesMetricsFile::Days noDays;
    const SalesMetricsFile::Days& sales = salesFile ? salesFile->days : noDays;
    // The database's summaries answer most ranges from a few rows. Where they cannot, a long range
    // reads the whole stored history once and keeps it while the database is unchanged; a short one
    // is read on its own unless that history is kept already.
    if (auto summed =
            breakdowns.summed(inputs, sales, split, ask.dimension, ask.start, ask.end, days, sums.get()))
        return std::move(*summed);
    // The last argument tells the keeper whether this range justifies reading the whole history.
    // When it hands nothing back, the other overload of totals below is given no breakdown and
    // works from the cache folder in the inputs.
    const auto kept =
        breakdowns.read(inputs.cacheDir, ask.metric.reportName, ask.metric.columns, ask.dimension, longRange);
    // Both calls take the same inputs, sales days, split and month sums, and differ only in the
    // kept breakdown and its extent. A change to one argument list belongs in the other as well,
    // or long and short ranges would be counted by different rules.
    BreakdownKeeper::Outcome outcome =
        kept ? BreakdownTotals::totals(inputs, sales, split, ask.dimension, ask.start, ask.end,
                                       kept->breakdown.get(), kept->extent, days, sums.get())
             : BreakdownTotals::totals(inputs, sales, split, ask.dimension, ask.start, ask.end, days,
                                       sums.get());
    // The sales days alone make an answer, but over a store that could not be read it would count
    // the stored days as none. The read just made recorded whether it failed.
    const QString database = inputs.cacheDir.child(QLatin1String(BreakdownSource::databaseFileName)).path();
    // The log is shared and looked up by the database's path. A recorded failure replaces the
    // outcome even if totals came back with figures, so this check can't move above the reads.
    if (const auto failed = BreakdownSource::FailureLog::shared().last(database)) {
        // Only the availability is set here. The kind keeps its default, and that is what picks
        // the branch in addUnavailable.
        BreakdownTotals::Unavailable unreadable;
        unreadable.availability = *failed;
        outcome = unreadable;
    }
    return outcome;
}

// "available": false, with the reason in words an AI client can pass on.
void addUnavailable(QJsonObject& answer, const BreakdownTotals::Unavailable& missing,
                    const BreakdownAsk& ask) {
    using Kind = BreakdownTotals::Unavailable::Kind;
    const QString& report = ask.metric.reportName;
    answer.insert(QStringLiteral("available"), false);
    QString reason;
    switch (missing.kind) {
        case Kind::noStore:
            reason = noStoreReason(missing.availability, report);
            break;
        // Two situations share this kind: the report has no dimensions stored at all, or it has
        // some but not the one asked for. In the second case the reason names the dimensions that
        // would work.
        case Kind::noDimension:
            setExtent(answer, missing.extent);
            reason = missing.available.isEmpty()
                         ? QStringLiteral("No breakdown dimensions are stored for the ") + report +
                               QStringLiteral(" report, so ") + ask.metricName + QStringLiteral(" has no ") +
                               ask.dimension.rawValue() + QStringLiteral(" split in this app's stored data.")
                         : QStringLiteral("The stored ") + report + QStringLiteral(" analytics have no ") +
                               ask.dimension.reportColumns().join(QStringLiteral(" or ")) +
                               QStringLiteral(" values, so ") + ask.metricName + QStringLiteral(" has no ") +
                               ask.dimension.rawValue() + QStringLiteral(" split here. Available here: ") +
                               missing.available.join(QStringLiteral(", ")) + QStringLiteral(".");
            break;
        case Kind::noSnapshotReading:
            setExtent(answer, missing.extent);
            // Written here because an unavailable answer never reaches addCoverage, which adds the
            // kind to the others. The client needs it to understand why an additive metric might
            // have had a figure where this one has none.
            answer.insert(QStringLiteral("metricKind"), ask.kindName());
            reason = ask.metricName + QStringLiteral(" is a point-in-time count, and no day between ") +
                     ask.start + QStringLiteral(" and ") + ask.end +
                     QStringLiteral(
                         " carries a reading of it \u2014 so there is no figure here to split. That is "
                         "missing data, not a count of zero.");
            break;
        // Worded like a store that hasn't been written yet, so the client is told to ask again
        // after a refresh.
        case Kind::noBreakdown:
            reason = noStoreReason(BreakdownSource::Availability::noStoreYet, report);
            break;
    }
    answer.insert(QStringLiteral("reason"), reason);
}

// The stored extent, the reading's day, and the days the range covers and those it left out.
void addCoverage(QJsonObject& answer, const BreakdownTotals::Result& result, const BreakdownAsk& ask) {
    setExtent(answer, result.extent);
    answer.insert(QStringLiteral("metricKind"), ask.kindName());
    // The key is present only when the result names the day of its reading, so a client must not
    // expect it in each answer.
    if (result.asOf) answer.insert(QStringLiteral("asOf"), *result.asOf);
    answer.insert(QStringLiteral("available"), true);
    const auto covered = static_cast<qint64>(result.daysInRange);
    answer.insert(QStringLiteral("datesCoveredInRange"), covered);
    // The check also guards first() and last(), which must not be called on an empty list. In the
    // note, the metric and report names go in through one arg call, so a percent sign in the first
    // can't be mistaken for the place of the second.
    if (!result.uncollected.isEmpty())
        answer.insert(
            QStringLiteral("uncollected"),
            QJsonObject{
                {QStringLiteral("dateCount"), result.uncollected.size()},
                {QStringLiteral("first"), result.uncollected.first()},
                {QStringLiteral("last"), result.uncollected.last()},
                {QStringLiteral("note"),
                 QStringLiteral("%1 date(s) in this range were stored before %2 was collected for the "
                                "%3 report, so they are absent from the figures above rather than "
                                "counted as zero. The total covers %4 date(s); say so when quoting it.")
                     .arg(result.uncollected.size())
                     .arg(ask.metricName, ask.metric.reportName)
                     .arg(covered)}});
}

// The total, the `limit` largest categories with their shares and the rest summed up as "other";
// answers the categories listed.
QSet<QString> addRankedCategories(QJsonObject& answer, const BreakdownTotals::Categories& totals,
                                  const BreakdownAsk& ask) {
    // The total runs over all categories before any are cut, so the shares refer to the whole and
    // those listed may add up to less than 1.
    double total = 0;
    std::vector<std::pair<QString, double>> ranked;
    for (const auto& [category, value] : totals) {
        total += value;
        ranked.emplace_back(category, value);
    }
    // The map hands the categories over in ascending order, so a stable sort keeps ties that way.
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    answer.insert(QStringLiteral("total"), jsonNumber(total));
    QJsonArray categories;
    QSet<QString> returned;
    double otherValue = 0;
    qint64 otherCount = 0;
    for (std::size_t i = 0; i < ranked.size(); ++i) {
        const auto& [category, value] = ranked[i];
        // With a limit of 2 and the values 50, 30, 15 and 5, the first two are listed with shares
        // 0.5 and 0.3, and "other" holds 2 categories worth 20. The loop runs on past the limit
        // because it still has to add up that rest.
        if (static_cast<qint64>(i) >= ask.limit) {
            ++otherCount;
            otherValue += value;
            continue;
        }
        // Holds the stored category, not its display name, because addDaily looks up the stored
        // one.
        returned.insert(category);
        // The share is null when the total is zero or negative, which avoids a division by zero
        // and shares that would mean nothing.
        categories.append(QJsonObject{
            {QStringLiteral("category"), category},
            {QStringLiteral("name"), ask.dimension.displayValue(category)},
            {QStringLiteral("value"), jsonNumber(value)},
            {QStringLiteral("share"), total > 0 ? jsonNumber(value / total) : QJsonValue(QJsonValue::Null)}});
    }
    answer.insert(QStringLiteral("categories"), categories);
    // Left out when all categories fit, so its presence tells the client that the list was cut.
    if (otherCount > 0)
        answer.insert(QStringLiteral("other"),
                      QJsonObject{{QStringLiteral("categoryCount"), otherCount},
                                  {QStringLiteral("value"), jsonNumber(otherValue)}});
    return returned;
}

// The listed categories' non-zero values day by day, refused past the row limit.
void addDaily(QJsonObject& answer, const std::map<QString, BreakdownTotals::Categories>& inRange,
              const QSet<QString>& returned, const BreakdownAsk& ask) {
    QJsonArray entries;
    for (const auto& [date, values] : inRange)
        for (const auto& [category, value] : values) {
            // Zero values are dropped to save rows, so a listed category without a row on some day
            // had nothing to report in the result for it. Categories summed up in "other" are
            // dropped too, so the daily rows add up to the listed categories and not to the total.
            if (!returned.contains(category) || value == 0) continue;
            entries.append(QJsonObject{{QStringLiteral("date"), date},
                                       {QStringLiteral("category"), category},
                                       {QStringLiteral("name"), ask.dimension.displayValue(category)},
                                       {QStringLiteral("value"), jsonNumber(value)}});
        }
    // Exactly 1500 rows still pass. A range of 92 days with 20 categories can reach 1840 rows and
    // be refused, while 10 categories give at most 920, which is why the message suggests a lower
    // limit. The throw discards the whole answer, totals included.
    if (entries.size() > 1500)
        throw ToolError::badRequest(QStringLiteral("Per-day values for that range come to %1 rows, over the "
                                                   "1500-row limit. Narrow the range or lower `limit`.")
                                        .arg(entries.size()));
    answer.insert(QStringLiteral("daily"), entries);
}

}  // namespace

// Days without a record are skipped, not filled with nulls, so the row count can be smaller than
// the number of days in the range.
QJsonObject MCPQueries::dailyMetrics(const QJsonObject& arguments) {
    const TrackedApp app = resolveApp(arguments);
    const auto [start, end] = dateRange(arguments, QStringLiteral("start"), QStringLiteral("end"));

    const QStringList available = MCPToolCatalog::dailyColumnKeys();
    QStringList columns;
    const QJsonValue asked = arguments.value(QStringLiteral("columns"));
    if (asked.isArray()) {
        for (const QJsonValue& element : asked.toArray()) {
            // Elements that are empty or not text are passed over without an error, whereas an
            // unknown name is refused, since dropping it would leave the client waiting for a
            // column that never comes.
            if (!element.isString() || element.toString().isEmpty()) continue;
            const QString name = element.toString();
            if (!available.contains(name))
                throw ToolError::badRequest(QStringLiteral("Unknown column ") + quoted(name) +
                                            QStringLiteral(". Available: ") +
                                            available.join(QStringLiteral(", ")));
            if (!columns.contains(name)) columns.append(name);
        }
    }
    // Covers a missing argument, one that isn't an array, and an array with nothing usable in it:
    // each of them means all columns.
    if (columns.isEmpty()) columns = available;

    const QStringList days = DayMath::days(start, end);
    // Up to 3 columns allow 1200 days, 4 or more allow 400. The limit depends on the final column
    // list, so it can't be set before the defaults are filled in.
    const int limit = columns.size() < 4 ? 1200 : 400;
    // Counts the days asked for, not the rows found, and runs before the store is read, so an
    // oversized request costs no read.
    if (days.size() > limit)
        throw ToolError::badRequest(
            QStringLiteral("That range is %1 days, over the %2-row limit for %3 columns. Narrow "
                           "the range, name fewer columns, or use `aggregate` if you want the "
                           "period's totals rather than its shape.")
                .arg(days.size())
                .arg(limit)
                .arg(columns.size()));

    const DailyMetricsByDay daily = m_store.dailyMetrics(app.id, true);
    const QStringList& core = DailyMetrics::requiredKeys();
    QJsonArray rows;
    for (const QString& day : days) {
        const auto found = daily.find(day);
        if (found == daily.end()) continue;
        const DailyMetrics& record = found->second;
        QJsonObject row{{QStringLiteral("date"), day}};
        for (const QString& column : columns) {
            // Columns outside the required keys come from the record's optional values and skip
            // the test for pending reports below.
            if (!core.contains(column)) {
                row.insert(column, jsonNumber(record.optionalValue(column)));
                continue;
            }
            // A day whose value may still change (its report still pending) is no number yet.
            const bool settled = record.isSettled(column);
            // Null stands for "not known yet" and must not turn into 0, which a client would quote
            // as a real figure.
            row.insert(column, !record.hasReportData || !settled ? QJsonValue(QJsonValue::Null)
                                                                 : jsonNumber(record.value(column)));
        }
        rows.append(row);
    }
    QJsonObject answer{{QStringLiteral("start"), start},
                       {QStringLiteral("end"), end},
                       {QStringLiteral("columns"), QJsonArray::fromStringList(columns)},
                       {QStringLiteral("rowCount"), rows.size()},
                       {QStringLiteral("rows"), rows}};
    addApp(answer, app);
    return answer;
}

QJsonObject MCPQueries::aggregate(const QJsonObject& arguments) {
    const TrackedApp app = resolveApp(arguments);
    const auto [start, end] = dateRange(arguments, QStringLiteral("start"), QStringLiteral("end"));
    // The body gets the whole day map together with the two ends of the period, so choosing the
    // days is left to PeriodBody, just as in compare.
    QJsonObject answer = PeriodBody::make(m_store.dailyMetrics(app.id, true), start, end).jsonObject();
    addApp(answer, app);
    return answer;
}

QJsonObject MCPQueries::compare(const QJsonObject& arguments) {
    const TrackedApp app = resolveApp(arguments);
    const auto [aStart, aEnd] = dateRange(arguments, QStringLiteral("aStart"), QStringLiteral("aEnd"));
    const auto [bStart, bEnd] = dateRange(arguments, QStringLiteral("bStart"), QStringLiteral("bEnd"));
    // Read once for both periods, so the two bodies and their deltas rest on the same data even if
    // the agent writes in between. The ranges are checked one by one above; they may overlap or
    // differ in length.
    const DailyMetricsByDay daily = m_store.dailyMetrics(app.id, true);
    const PeriodBody a = PeriodBody::make(daily, aStart, aEnd);
    const PeriodBody b = PeriodBody::make(daily, bStart, bEnd);
    QJsonObject deltas;
    // The three calls fill the same object, each for its own kind of figure. Period a is passed
    // before b in all of them; swapping the two in one call would make its deltas disagree with
    // the rest.
    PeriodBody::periodDeltas(deltas, PeriodBody::DeltaKind::total, a.totals, b.totals);
    PeriodBody::periodDeltas(deltas, PeriodBody::DeltaKind::snapshot, a.snapshots, b.snapshots);
    PeriodBody::periodDeltas(deltas, PeriodBody::DeltaKind::rate, a.rates, b.rates);
    QJsonObject answer{{QStringLiteral("a"), a.jsonObject()},
                       {QStringLiteral("b"), b.jsonObject()},
                       {QStringLiteral("deltas"), deltas}};
    addApp(answer, app);
    return answer;
}

QJsonObject MCPQueries::breakdown(const QJsonObject& arguments) {
    const BreakdownAsk ask = breakdownAsk(arguments, resolveApp(arguments));
    // The request is echoed before anything is read, so an answer without figures still says what
    // it was about.
    QJsonObject answer{{QStringLiteral("dimension"), ask.dimension.rawValue()},
                       {QStringLiteral("metric"), ask.metricName},
                       {QStringLiteral("report"), ask.metric.reportName},
                       {QStringLiteral("start"), ask.start},
                       {QStringLiteral("end"), ask.end}};
    addApp(answer, ask.app);
    const BreakdownKeeper::Outcome outcome =
        readBreakdownTotals(m_store, *m_breakdowns, instanceCacheFolder(ask.app.id), ask);
    // Missing data is a normal answer with a reason, not a thrown error; only bad arguments are
    // thrown as bad requests here. Returning at this point also keeps the std::get below from
    // meeting the wrong alternative, which would throw.
    if (const auto* missing = std::get_if<BreakdownTotals::Unavailable>(&outcome)) {
        addUnavailable(answer, *missing, ask);
        return answer;
    }
    const auto& result = std::get<BreakdownTotals::Result>(outcome);
    addCoverage(answer, result, ask);
    // Has to run before the daily rows, which are limited to the categories it returns.
    const QSet<QString> returned = addRankedCategories(answer, result.totals, ask);
    if (ask.includeDaily) addDaily(answer, result.inRange, returned, ask);
    return answer;
}

}  // namespace orv::mcp
