/*
 * Keeps a report's breakdown figures added up by month, one stored body for each metric set,
 * dimension and month that has days. Work passes through the `breakdown_pending` table: refresh()
 * sums and encodes the months queued there and then empties it, and markOutdated() queues reports
 * whose kept keys or rules no longer match. months() decodes the stored bodies, but only for a
 * report with nothing pending and with current rules. For a change of rules to reach a report with
 * no pending days, markOutdated() has to run before refresh().
 */
#include "Services/Database/BreakdownSummaries.h"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>

#include "Model/Metrics/SummedBreakdown.h"
#include "Services/Database/AnalyticsStore.h"
#include "platform/ByteReader.h"
#include "platform/ByteWriter.h"

namespace orv {

namespace {

// More partials than a sum of doubles can need (the exponent range over the mantissa's width).
constexpr std::uint8_t mostPartials = 48;

// Sets of metrics the product adds up into one figure it splits.
const QList<QStringList>& addedUpMetrics() {
    static const QList<QStringList> sets = {
        {QStringLiteral("firstTimeDownloads"), QStringLiteral("redownloads")}};
    return sets;
}

// The joined text is both stored and compared, so the order of the names counts. keys() sorts
// them; a key passed to months() has to be sorted too.
QString metricsText(const QStringList& metrics) {
    return metrics.join(QLatin1Char(','));
}

// Whether the report's kept summaries are those of `keys` under the current rules.
bool keptAsNow(SQLiteDatabase& db, std::int64_t report, const QList<BreakdownSummaries::Key>& keys) {
    // The two sets must be equal, so a key too many fails as well as one missing. A single row
    // under other rules settles it at once.
    std::set<std::pair<QString, QString>> kept;
    SQLiteStatement select = db.prepare(
        QStringLiteral("SELECT metrics, dimension, rules FROM breakdown_summary WHERE report = ?"));
    select.bind({report});
    while (select.step()) {
        if (select.integer(2).value_or(0) != BreakdownSummaries::rules) return false;
        kept.emplace(select.text(0).value_or(QString()), select.text(1).value_or(QString()));
    }
    std::set<std::pair<QString, QString>> wanted;
    for (const BreakdownSummaries::Key& key : keys)
        wanted.emplace(metricsText(key.metrics), key.dimension.rawValue());
    return kept == wanted;
}

}  // namespace

// Pairs each metric set with each dimension. A report with the metrics firstTimeDownloads and
// redownloads and two dimensions has three sets, the two single ones and the pair, and so six
// keys.
QList<BreakdownSummaries::Key> BreakdownSummaries::keys(const ReportSpec& spec) {
    QStringList dimensions;
    for (BreakdownDimension dimension : spec.breakdownDimensions) dimensions.append(dimension.rawValue());
    dimensions.sort();
    QList<QStringList> sets;
    for (const QString& metric : spec.metricKeys) sets.append(QStringList{metric});
    for (const QStringList& added : addedUpMetrics())
        if (std::all_of(added.begin(), added.end(),
                        [&](const QString& metric) { return spec.metricKeys.contains(metric); }))
            sets.append(added);
    QList<Key> keys;
    for (QStringList metrics : sets) {
        metrics.sort();
        metrics.removeDuplicates();
        for (const QString& dimension : dimensions)
            keys.append({metrics, *BreakdownDimension::fromRawValue(dimension)});
    }
    return keys;
}

// Adds up the cells of covered days per category. A day that isn't covered stays in the day list
// with its flags but adds nothing to the sums.
BreakdownSummaries::Month BreakdownSummaries::month(const QString& name, const SummedBreakdown& days) {
    Month month;
    month.month = name;
    month.days.reserve(days.days.size());
    const std::size_t categories = std::size_t(days.categories.size());
    std::vector<ExactSum> sums(categories);
    // Tells a category whose cells add up to zero, such as 5 and -5, from one without a cell on a
    // covered day; only the latter is left out.
    std::vector<char> seen(categories, 0);
    for (const SummedBreakdown::Day& day : days.days) {
        month.days.push_back({days.date(day).toString(), day.covered, day.hasEntry});
        if (!day.covered) continue;
        for (std::uint32_t i = day.first; i < day.end; ++i) {
            const SummedBreakdown::Cell& cell = days.cells[i];
            sums[cell.category].add(cell.value);
            seen[cell.category] = 1;
        }
    }
    std::map<QString, std::size_t> byName;
    for (std::size_t i = 0; i < categories; ++i)
        if (seen[i]) byName.emplace(days.categories[qsizetype(i)], i);
    month.sums.reserve(byName.size());
    for (const auto& [category, i] : byName) month.sums.push_back({category, sums[i]});
    return month;
}

// Layout: day count, then date and flag byte per day; sum count, then category, number of partials
// and the partials per sum. decode() reads the same order. Bodies already stored are accepted as
// long as `rules` is unchanged, so a new layout needs a new `rules`.
QByteArray BreakdownSummaries::encode(const Month& month) {
    ByteWriter out;
    out.u32(std::uint32_t(month.days.size()));
    for (const Day& day : month.days) {
        out.text(day.date);
        // Bit 0 is covered, bit 1 hasEntry: a covered day without an entry gives 1, with one 3.
        // decode() refuses values above 3.
        out.u8(std::uint8_t((day.covered ? 1 : 0) | (day.hasEntry ? 2 : 0)));
    }
    out.u32(std::uint32_t(month.sums.size()));
    for (const Sum& sum : month.sums) {
        out.text(sum.category);
        const ExactSum::Partials partials = sum.sum.partials();
        out.u8(std::uint8_t(partials.size()));
        for (const double partial : partials) out.f64(partial);
    }
    return out.take();
}

std::optional<BreakdownSummaries::Month> BreakdownSummaries::decode(const QString& name,
                                                                    const QByteArray& bytes) {
    ByteReader in(bytes);
    Month month;
    month.month = name;
    const std::uint32_t dayCount = in.u32();
    // Each day takes at least five bytes: a count past that is damage, not a reason to allocate.
    if (qsizetype(dayCount) > in.remaining() / 5) return std::nullopt;
    month.days.reserve(dayCount);
    for (std::uint32_t i = 0; i < dayCount && in.ok(); ++i) {
        Day day;
        day.date = in.text();
        const std::uint8_t flags = in.u8();
        if (flags > 3 || monthOf(day.date) != name) return std::nullopt;
        // Dates must rise strictly, which refuses a repeated day as well as one out of order.
        if (!month.days.empty() && !(month.days.back().date < day.date)) return std::nullopt;
        day.covered = flags & 1;
        day.hasEntry = flags & 2;
        month.days.push_back(std::move(day));
    }
    const std::uint32_t sumCount = in.u32();
    if (qsizetype(sumCount) > in.remaining() / 5) return std::nullopt;
    month.sums.reserve(sumCount);
    for (std::uint32_t i = 0; i < sumCount && in.ok(); ++i) {
        Sum sum;
        sum.category = in.text();
        const std::uint8_t count = in.u8();
        // Checked before the loop because `partials` has room for 48 values; with a count of 49
        // the last would be written past its end.
        if (count > mostPartials) return std::nullopt;
        double partials[mostPartials];
        for (std::uint8_t j = 0; j < count; ++j) partials[j] = in.f64();
        sum.sum = ExactSum::fromPartials(partials, count);
        month.sums.push_back(std::move(sum));
    }
    // The loops stop on a failed read without returning, so a short body is caught here, as are
    // bytes left over.
    if (!in.ok() || !in.atEnd()) return std::nullopt;
    return month;
}

// Rebuilds the queued months and returns how many it went through, counted per report and only for
// reports with data. A queued day rebuilds just its own month, while day 0 stands for the whole
// report. A store without summaries or a read-only one is left alone and gives 0.
int BreakdownSummaries::refresh(AnalyticsStore& store) {
    SQLiteDatabase& db = store.database();
    if (!store.hasSummaries() || db.isReadOnly()) return 0;
    std::map<std::int64_t, std::set<std::int64_t>> pending;
    {
        SQLiteStatement select = db.prepare(QStringLiteral("SELECT report, day FROM breakdown_pending"));
        while (select.step())
            if (const auto report = select.integer(0)) pending[*report].insert(select.integer(1).value_or(0));
    }
    if (pending.empty()) return 0;
    // Every day text, and per month the last of them: a month's read runs from the month's text to
    // its last day, which takes in every day of the month and no other.
    std::unordered_map<std::int64_t, QString> dates;
    std::map<QString, QString> lastOfMonth;
    {
        SQLiteStatement select = db.prepare(QStringLiteral("SELECT id, date FROM day"));
        while (select.step()) {
            const auto id = select.integer(0);
            auto date = select.text(1);
            if (!id || !date) continue;
            QString& last = lastOfMonth[monthOf(*date)];
            if (last < *date) last = *date;
            dates.emplace(*id, std::move(*date));
        }
    }
    SQLiteStatement removeMonth =
        db.prepare(QStringLiteral("DELETE FROM breakdown_month WHERE report = ? AND month = ?"));
    SQLiteStatement insertMonth = db.prepare(QStringLiteral(
        "INSERT INTO breakdown_month (report, metrics, dimension, month, body) VALUES (?, ?, ?, ?, ?)"));
    int made = 0;
    for (const auto& [report, days] : pending) {
        SQLiteStatement nameRead = db.prepare(QStringLiteral("SELECT name FROM report WHERE id = ?"));
        nameRead.bind({report});
        const std::optional<QString> name = nameRead.step() ? nameRead.text(0) : std::nullopt;
        nameRead.finalize();
        const ReportSpec* spec = name ? ReportSpec::byName().value(*name) : nullptr;
        const QList<Key> keys = spec ? BreakdownSummaries::keys(*spec) : QList<Key>();
        // A change of keys or rules affects every month, so the queued days alone aren't enough
        // then. A report missing from the catalogue has no keys: summary rows it still has make
        // this true, and they are deleted without replacement.
        const bool whole = days.count(0) > 0 || !keptAsNow(db, report, keys);
        std::set<QString> months;
        if (whole) {
            db.prepare(QStringLiteral("DELETE FROM breakdown_month WHERE report = ?")).run({report});
            db.prepare(QStringLiteral("DELETE FROM breakdown_summary WHERE report = ?")).run({report});
            SQLiteStatement add = db.prepare(QStringLiteral(
                "INSERT INTO breakdown_summary (report, metrics, dimension, rules) VALUES (?, ?, ?, ?)"));
            for (const Key& key : keys)
                add.run({report, metricsText(key.metrics), key.dimension.rawValue(), rules});
            for (const auto& [month, last] : lastOfMonth) months.insert(month);
        } else {
            for (const std::int64_t day : days)
                if (const auto date = dates.find(day); date != dates.end())
                    months.insert(monthOf(date->second));
        }
        // Without data the old months are still deleted below, but none take their place.
        const bool hasData = name && !keys.isEmpty() && store.hasData(*name);
        for (const QString& month : months) {
            if (!whole) removeMonth.run({report, month});
            if (!hasData) continue;
            for (const Key& key : keys) {
                const std::optional<BreakdownFile> file = store.breakdownFile(
                    *name, month, lastOfMonth[month], QSet<QString>(key.metrics.begin(), key.metrics.end()),
                    key.dimension, true);
                if (!file) continue;
                const SummedBreakdown summed = SummedBreakdown::of(*file, key.dimension, key.metrics);
                // No row is stored for a month without days, so months() leaves it out rather than
                // returning an empty one.
                if (summed.days.empty()) continue;
                insertMonth.run({report, metricsText(key.metrics), key.dimension.rawValue(), month,
                                 SQLiteBinding::blob(encode(BreakdownSummaries::month(month, summed)))});
            }
            ++made;
        }
    }
    // Emptied only after the months are stored, since months() refuses a report as long as it has
    // a pending row.
    db.exec(QStringLiteral("DELETE FROM breakdown_pending"));
    return made;
}

// Queues day 0, the mark refresh() reads as the whole report, and rebuilds nothing itself. Reports
// that the catalogue lacks or that have no data are skipped. The result counts outdated reports,
// including those already queued.
int BreakdownSummaries::markOutdated(AnalyticsStore& store) {
    SQLiteDatabase& db = store.database();
    if (!store.hasSummaries() || db.isReadOnly()) return 0;
    std::vector<std::pair<std::int64_t, QString>> reports;
    {
        SQLiteStatement select = db.prepare(QStringLiteral("SELECT id, name FROM report"));
        while (select.step())
            if (const auto id = select.integer(0))
                reports.emplace_back(*id, select.text(1).value_or(QString()));
    }
    int marked = 0;
    for (const auto& [report, name] : reports) {
        const ReportSpec* spec = ReportSpec::byName().value(name);
        if (!spec || !store.hasData(name) || keptAsNow(db, report, keys(*spec))) continue;
        db.prepare(QStringLiteral("INSERT OR IGNORE INTO breakdown_pending VALUES (?, 0)")).run({report});
        ++marked;
    }
    return marked;
}

// Returns nothing when the summaries can't be used, and an empty list when they are current but
// hold no month in the range. Both bounds are included. One pending day closes the whole report,
// even for months it doesn't touch.
std::optional<std::vector<BreakdownSummaries::Month>> BreakdownSummaries::months(
    AnalyticsStore& store, const QString& report, const Key& key, const QString& fromMonth,
    const QString& throughMonth) {
    if (!store.hasSummaries()) return std::nullopt;
    SQLiteDatabase& db = store.database();
    const auto id = store.reportRowID(report);
    if (!id) return std::nullopt;
    if (db.queryInt(QStringLiteral("SELECT 1 FROM breakdown_pending WHERE report = ? LIMIT 1"), {*id}))
        return std::nullopt;
    const QString metrics = metricsText(key.metrics);
    // Also refuses a key with no summary row, which would otherwise look like one that has no
    // months.
    if (db.queryInt(
            QStringLiteral(
                "SELECT rules FROM breakdown_summary WHERE report = ? AND metrics = ? AND dimension = ?"),
            {*id, metrics, key.dimension.rawValue()}) != rules)
        return std::nullopt;
    SQLiteStatement select = db.prepare(QStringLiteral(
        "SELECT month, body FROM breakdown_month WHERE report = ? AND metrics = ? AND dimension = ?\n"
        "  AND month >= ? AND month <= ? ORDER BY month"));
    select.bind({*id, metrics, key.dimension.rawValue(), fromMonth, throughMonth});
    std::vector<Month> months;
    while (select.step()) {
        const auto name = select.text(0);
        const auto body = select.blob(1);
        // One unreadable month fails the whole call, because a gap in the list would read as a
        // month without data.
        if (!name || !body) return std::nullopt;
        auto month = decode(*name, *body);
        if (!month) return std::nullopt;
        months.push_back(std::move(*month));
    }
    return months;
}

}  // namespace orv
