/*
 * Keeps daily currency rates together with the one span of days known to be covered. missingSpan()
 * names the days to fetch, merge() takes in the answer and extends the span, and rate() looks up a
 * currency with the date list from sortedDates(). Days are compared as text throughout, so they
 * must be written in a form whose text order is their calendar order.
 */
#include "Model/Sales/ExchangeRates.h"

#include <algorithm>
#include <cmath>

#include "platform/DayMath.h"
#include "platform/JsonRecord.h"

namespace orv {

namespace {

QString shifted(const QString& day, qint64 by) {
    return DayMath::dayString(DayMath::dayNumber(day) + by);
}

}  // namespace

std::optional<std::pair<QString, QString>> ExchangeRates::missingSpan(const QString& from,
                                                                      const QString& through) const {
    if (through < from) return std::nullopt;
    if (!coveredFrom || !coveredThrough) return std::pair(from, through);
    const bool low = from < *coveredFrom;
    const bool high = *coveredThrough < through;
    if (low && high) return std::pair(from, through);
    // With 2024-01-10 to 2024-01-20 covered, a wish for 2024-01-01 to 2024-01-03 gives 2024-01-01
    // to 2024-01-09: the gap is fetched as well, so that coverage stays unbroken.
    if (low) return std::pair(from, shifted(*coveredFrom, -1));
    if (high) return std::pair(shifted(*coveredThrough, 1), through);
    return std::nullopt;
}

// The span should touch or overlap the covered one, as the answers of missingSpan() do; otherwise
// the days between would count as covered without having been fetched.
void ExchangeRates::merge(const ByDate& fetched, const QString& from, const QString& through) {
    std::optional<QString> latest;
    for (const auto& [date, currencies] : fetched) {
        // Keeps the stored rates when the date is already known.
        byDate.try_emplace(date, currencies);
        if (date <= through) latest = date;  // the map is ordered: the last one kept is the latest
    }
    const bool wasCovered = coveredFrom && coveredThrough;
    // A fetch on the early side ends next to the covered span, which is already known; only the late
    // end waits for the service to have the days.
    const std::optional<QString> reached =
        wasCovered && through < *coveredFrom ? std::optional<QString>(through) : latest;
    if (!wasCovered) {
        if (!reached || *reached < from) return;  // nothing of the span was learned
        coveredFrom = from;
        coveredThrough = *reached;
        return;
    }
    coveredFrom = std::min(from, *coveredFrom);
    // With coverage through 2024-01-10 and a fetch through 2024-01-15 whose latest day is
    // 2024-01-13, coverage ends at 2024-01-13 and the next missing span starts on 2024-01-14.
    if (reached) coveredThrough = std::max(*reached, *coveredThrough);
}

QStringList ExchangeRates::sortedDates() const {
    QStringList dates;
    dates.reserve(qsizetype(byDate.size()));
    for (const auto& entry : byDate) dates.append(entry.first);
    return dates;  // the map is ordered already
}

std::optional<double> ExchangeRates::rate(const QString& currency, const QString& day,
                                          const QStringList& dates) const {
    if (currency == QLatin1String("USD")) return 1.0;
    const auto positive = [&](const QString& date) -> std::optional<double> {
        const auto entry = byDate.find(date);
        if (entry == byDate.end()) return std::nullopt;
        const auto value = entry->second.find(currency);
        // Written as a negation so that NaN is refused along with zero and negative rates.
        if (value == entry->second.end() || !(value->second > 0)) return std::nullopt;
        return value->second;
    };
    // k is the index of the first date after the day, so an exact match lies at k - 1. For dates
    // 1, 3 and 5 and day 4, k is 2: the search tries 3, then 1, then 5.
    const qsizetype k = std::upper_bound(dates.cbegin(), dates.cend(), day) - dates.cbegin();
    for (qsizetype i = k - 1; i >= 0; --i)
        if (const auto value = positive(dates.at(i))) return value;
    for (qsizetype i = k; i < dates.size(); ++i)
        if (const auto value = positive(dates.at(i))) return value;
    return std::nullopt;
}

namespace {

constexpr json::RecordCodec exchangeRatesCodec{
    json::field("byDate", &ExchangeRates::byDate), json::field("coveredFrom", &ExchangeRates::coveredFrom),
    json::field("coveredThrough", &ExchangeRates::coveredThrough),
    json::dateField("fetchedAt", &ExchangeRates::fetchedAt, json::DateForm::iso8601),
    json::dateField("lastAttemptAt", &ExchangeRates::lastAttemptAt, json::DateForm::iso8601)};

}  // namespace

ExchangeRates ExchangeRates::fromJson(const json::Object& object) {
    return exchangeRatesCodec.decode(object);
}

QJsonObject ExchangeRates::toJson() const {
    return exchangeRatesCodec.encode(*this);
}

}  // namespace orv
