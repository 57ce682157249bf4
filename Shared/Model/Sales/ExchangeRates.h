#pragma once
// The agent's daily exchange rates against the US dollar, "exchange-rates.json": for each day the
// rate service reported, the units of each currency that made one dollar, and the one unbroken span
// of days fetched so far. The sales mapping divides report amounts by these rates; the store
// (ExchangeRateStore) decides when to fetch the missing days.
//
// JSON: "byDate" {day: {currency: number}} required; "coveredFrom", "coveredThrough" (days),
// "fetchedAt", "lastAttemptAt" (ISO-8601, whole seconds, "Z") optional and left out when absent.
//
// A plain value; every operation is pure and safe on any thread.
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <map>
#include <optional>
#include <utility>

namespace orv {

namespace json {
class Object;
}

struct ExchangeRates {
    using Currencies = std::map<QString, double>;
    using ByDate = std::map<QString, Currencies>;

    ByDate byDate;
    std::optional<QString> coveredFrom;
    std::optional<QString> coveredThrough;
    std::optional<QDateTime> fetchedAt;
    std::optional<QDateTime> lastAttemptAt;

    bool operator==(const ExchangeRates&) const = default;

    // The span still to fetch so that the covered span reaches from...through: the whole wanted span
    // when it sticks out on both sides or nothing is covered yet, else the one side that sticks out
    // (ending or starting next to the covered span, so coverage stays one range). Absent when
    // nothing is missing or `through` comes before `from`.
    std::optional<std::pair<QString, QString>> missingSpan(const QString& from, const QString& through) const;

    // Takes in a fetched answer for from...through. Dates already stored keep their rates. The
    // covered span grows to `from`, but at the late end only as far as the latest day the answer
    // holds (never beyond `through`): a day the service has not published yet stays uncovered and is
    // asked for again later, instead of being converted with an older rate for good.
    void merge(const ByDate& fetched, const QString& from, const QString& through);

    // Units of `currency` per US dollar on `day`: 1 for "USD" (exactly); else the rate of the latest
    // date on or before the day that has a positive rate for it, else of the earliest later date
    // that has one; absent when no date has. `dates` are byDate's keys in ascending order (sortedDates),
    // built once by a caller that looks up many rates.
    std::optional<double> rate(const QString& currency, const QString& day, const QStringList& dates) const;
    QStringList sortedDates() const;

    static ExchangeRates fromJson(const json::Object& object);
    QJsonObject toJson() const;
};

}  // namespace orv
